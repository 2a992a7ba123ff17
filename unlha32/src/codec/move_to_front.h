// The move-to-front list of PMarc's literals (-pm1-, -pm2-): a literal is an
// index into a list of the 256 byte values, most recently output first, and
// every byte output, literal or copied by a match, then moves to the front.
//
// Why it is fast: moving each copied byte on its own would cost its list
// position for every byte of every match. Instead the list is brought up to
// date only when a literal needs it, for all bytes output since, in one
// step: those bytes' distinct values, latest first, go to the front, and the
// rest of the list keeps its order behind them. Finding the distinct values
// is one backwards walk over the new bytes; only the list's prefix up to the
// furthest of them moves. Each output byte is thus looked at at most once
// (the window leaves out those that cannot change the list), and each
// literal costs about its index.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lha {

class MoveToFront {
 public:
  // Output bytes [from, to) that the list has not seen yet.
  struct Piece {
    const uint8_t* from;
    const uint8_t* to;
  };

  // 0x20..0x7F, 0x00..0x1F, 0xA0..0xDF, 0x80..0x9F, 0xE0..0xFF.
  MoveToFront() {
    unsigned i = 0;
    const auto run = [&](unsigned first, unsigned last) {
      for (unsigned b = first; b <= last; ++b) list_[i++] = static_cast<uint8_t>(b);
    };
    run(0x20, 0x7F);
    run(0x00, 0x1F);
    run(0xA0, 0xDF);
    run(0x80, 0x9F);
    run(0xE0, 0xFF);
  }

  // Moves the bytes [from, to) to the front as if each had been moved in turn.
  [[gnu::always_inline]] void catchUp(const uint8_t* from, const uint8_t* to) {
    if (from != to) {
      const Piece piece{from, to};
      catchUp(&piece, 1);
    }
  }
  // The same for the pieces' bytes, pieces[0] the earliest; none is empty.
  [[gnu::noinline]] void catchUp(const Piece* pieces, unsigned count) {
    // The distinct values, latest first. Without branches: a value already
    // seen is written and then overwritten by the next.
    uint8_t* const next = next_;
    uint8_t* const seen = seen_;
    unsigned distinct = 0;
    const auto walk = [&](uint8_t b) {
      next[distinct] = b;
      distinct += 1u - seen[b];
      seen[b] = 1;
    };
    for (unsigned i = count; i-- > 0;) {
      const uint8_t* const from = pieces[i].from;
      const uint8_t* p = pieces[i].to;
      for (; p - from >= 4; p -= 4) {
        walk(p[-1]);
        walk(p[-2]);
        walk(p[-3]);
        walk(p[-4]);
      }
      while (p != from) walk(*--p);
      if (distinct == 256) break;
    }
    // Then the old list without them, up to where the last of them stood;
    // from there on nothing moves. Four entries a step: the entries taken
    // past the last one found are copied to where they already are. Each
    // mark is cleared on the way, ready for the next time.
    unsigned write = distinct;
    unsigned found = 0;
    unsigned end = 0;
    const auto keep = [&](unsigned at) {
      const uint8_t b = list_[at];
      const unsigned member = seen[b];
      seen[b] = 0;
      next[write] = b;
      write += 1u - member;
      found += member;
    };
    while (found < distinct) {  // keep() counts what it finds
      keep(end);
      keep(end + 1);
      keep(end + 2);
      keep(end + 3);
      end += 4;
    }
    std::memcpy(next + end, list_ + end, 8);
    for (unsigned i = 0; i < end; i += 8) std::memcpy(list_ + i, next + i, 8);
  }

  // The byte at index k (0..255), moved to the front.
  uint8_t take(unsigned k) {
    uint8_t* const list = list_;
    const uint8_t b = list[k];
    if constexpr (std::endian::native == std::endian::little) {
      // Entries 0..k move up by one, eight at a time from the front: each
      // word is shifted by a byte and takes the previous word's top byte
      // (the first takes b); in the word holding entry k, only the bytes up
      // to it change. No step reads what an earlier one wrote.
      uint64_t carry = b;
      for (unsigned at = 0;; at += 8) {
        uint64_t word;
        std::memcpy(&word, list + at, 8);
        const uint64_t moved = word << 8 | carry;
        const unsigned last = k - at;  // entry k's place in this word, if below 8
        if (last < 7) {
          const uint64_t changed = ~uint64_t{0} >> (56 - 8 * last);
          const uint64_t merged = (moved & changed) | (word & ~changed);
          std::memcpy(list + at, &merged, 8);
          break;
        }
        std::memcpy(list + at, &moved, 8);
        if (last == 7) break;
        carry = word >> 56;
      }
    } else {
      for (unsigned i = k; i > 0; --i) list[i] = list[i - 1];
      list[0] = b;
    }
    return b;
  }

 private:
  static constexpr unsigned kSlack = 8;  // room for the word-wise copies past entry 255
  alignas(8) uint8_t list_[256 + kSlack] = {};
  alignas(8) uint8_t next_[256 + kSlack];  // the new list's front, while catching up
  uint8_t seen_[256] = {};                 // 1: among the distinct values, while catching up
};

}  // namespace lha
