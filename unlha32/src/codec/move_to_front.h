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
// furthest of them moves. Each output byte is thus looked at once, and each
// literal costs about its index.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace lha {

class MoveToFront {
 public:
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

  // Moves the bytes [from, to), output since the list was last used, to the
  // front as if each had been moved in turn.
  [[gnu::always_inline]] void catchUp(const uint8_t* from, const uint8_t* to) {
    if (from != to) moveToFront(from, to);
  }

  // The byte at index k (0..255), moved to the front.
  uint8_t take(unsigned k) {
    uint8_t* const list = list_.data();
    const uint8_t b = list[k];
    // Entries 0..k-1 move up by one: eight at a time from the top (each
    // step reads below what the one before wrote), then one at a time.
    unsigned i = k;
    for (; i >= 8; i -= 8) {
      uint64_t eight;
      std::memcpy(&eight, list + i - 8, 8);
      std::memcpy(list + i - 7, &eight, 8);
    }
    for (; i > 0; --i) list[i] = list[i - 1];
    list[0] = b;
    return b;
  }

 private:
  [[gnu::noinline]] void moveToFront(const uint8_t* from, const uint8_t* to) {
    if (++stamp_ == 0) {
      seen_.fill(0);
      stamp_ = 1;
    }
    // The distinct values, latest first. Without branches: a value already
    // seen is written and then overwritten by the next.
    uint8_t next[256 + 1];
    unsigned distinct = 0;
    for (const uint8_t* p = to; p != from && distinct < 256;) {
      const uint8_t b = *--p;
      const unsigned fresh = seen_[b] != stamp_;
      seen_[b] = stamp_;
      next[distinct] = b;
      distinct += fresh;
    }
    // Then the old list without them, up to where the last of them stood;
    // from there on nothing moves.
    unsigned write = distinct;
    unsigned end = 0;
    for (unsigned found = 0; found < distinct; ++end) {
      const uint8_t b = list_[end];
      const unsigned member = seen_[b] == stamp_;
      next[write] = b;
      write += 1 - member;
      found += member;
    }
    std::memcpy(list_.data(), next, end);
  }

  std::array<uint8_t, 256> list_;
  std::array<uint32_t, 256> seen_{};  // == stamp_: seen in the current catchUp()
  uint32_t stamp_ = 0;
};

}  // namespace lha
