// Decoding table of a canonical Huffman code (as the static-Huffman methods
// send them: shorter codes first, within a length in symbol order, lengths at
// most 16).
//
// Two levels: the next kRootBits bits index the root table; an entry holds the
// symbol and its code length. Codes longer than kRootBits send their root
// entry to a subtable indexed by the following bits. A lookup is therefore one
// load for nearly every symbol and two for the rest, and never a loop.
//
// Entry layout (32 bits):
//   bits 0-4   bits to consume (0-16; 0 for a one-symbol code)
//   bit 6      subtable link (root) or invalid (any level): the slow path
//   bit 7      invalid: no code of the stream has this bit pattern
//   bits 8-11  index width of the linked subtable
//   bits 16-31 symbol, or the subtable's offset
//
// Safety: build() refuses an oversubscribed set of lengths (a Kraft sum above
// one); an incomplete set is accepted, and reaching one of its unused bit
// patterns is Error(Corrupt) rather than a wrong symbol.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/safety_check.h"
#include "codec/bit_reader.h"

namespace lha {

inline constexpr unsigned kMaxHuffmanLength = 16;

template <unsigned kRootBits, unsigned kSymbols>
class HuffmanTable {
 public:
  // Every symbol costs 0 bits and is `symbol`.
  void setSingle(unsigned symbol) {
    rootBits_ = 1;
    entries_[0] = entries_[1] = static_cast<uint32_t>(symbol) << 16;
  }

  // lengths[i]: code length of symbol i, 0 = not used.
  void build(const uint8_t* lengths, unsigned count) {
    uint16_t used[kSymbols];
    unsigned n = 0;
    for (unsigned i = 0; i < count; ++i)
      if (lengths[i] != 0) used[n++] = static_cast<uint16_t>(i);
    build(lengths, used, n);
  }

  // The same, given the used symbols (those of nonzero length) in increasing
  // order: a table of 510 symbols of which a small member uses a few dozen
  // is then built in the time of a few dozen. `rootLimit` caps the root's
  // width below kRootBits, for a block of few codes: filling a wide root
  // would cost more than the second lookups of its longer codes.
  void build(const uint8_t* lengths, const uint16_t* used, unsigned usedCount, unsigned rootLimit = kRootBits) {
    unsigned perLength[kMaxHuffmanLength + 1] = {};
    for (unsigned k = 0; k < usedCount; ++k) perLength[lengths[used[k]]]++;
    uint32_t kraft = 0;
    unsigned maxLength = 0;
    for (unsigned l = 1; l <= kMaxHuffmanLength; ++l) {
      kraft += perLength[l] << (kMaxHuffmanLength - l);
      if (perLength[l]) maxLength = l;
    }
    SAFETY_CHECK(kraft <= (1u << kMaxHuffmanLength), Corrupt, "oversubscribed Huffman code");

    uint32_t nextCode[kMaxHuffmanLength + 2];
    uint32_t code = 0;
    for (unsigned l = 1; l <= kMaxHuffmanLength; ++l) {
      code = (code + perLength[l - 1]) << 1;
      nextCode[l] = code;
    }

    // The root is no wider than the longest code: a block of few symbols
    // (a small member's) fills a few dozen entries, not thousands. Nor is it
    // much narrower than that code: the subtables stay within the storage,
    // which has room for one subtable of 16 - kRootBits index bits per
    // symbol.
    const unsigned narrowest =
        maxLength > kMaxHuffmanLength - kRootBits ? maxLength - (kMaxHuffmanLength - kRootBits) : 1;
    const unsigned rootBits = std::clamp(std::min(rootLimit, maxLength), std::max(narrowest, 1u), kRootBits);
    rootBits_ = rootBits;
    for (unsigned i = 0; i < (1u << rootBits); ++i) entries_[i] = kSlow | kInvalid;
    const unsigned subBits = maxLength > rootBits ? maxLength - rootBits : 0;
    unsigned nextSubtable = 1u << kRootBits;

    for (unsigned k = 0; k < usedCount; ++k) {
      const unsigned symbol = used[k];
      const unsigned l = lengths[symbol];
      const uint32_t c = nextCode[l]++;
      if (l <= rootBits) {
        const unsigned shift = rootBits - l;
        const uint32_t e = (static_cast<uint32_t>(symbol) << 16) | l;
        for (uint32_t k = 0; k < (1u << shift); ++k) entries_[(c << shift) + k] = e;
        continue;
      }
      const unsigned extra = l - rootBits;
      const uint32_t prefix = c >> extra;
      if (entries_[prefix] & kInvalid) {
        // The Kraft check bounds the number of long-code prefixes by the
        // number of symbols, which the storage is sized for.
        for (uint32_t k = 0; k < (1u << subBits); ++k) entries_[nextSubtable + k] = kSlow | kInvalid;
        entries_[prefix] = (static_cast<uint32_t>(nextSubtable) << 16) | (subBits << 8) | kSlow;
        nextSubtable += 1u << subBits;
      }
      const uint32_t base = entries_[prefix] >> 16;
      const unsigned shift = subBits - extra;
      const uint32_t low = c & ((1u << extra) - 1);
      const uint32_t e = (static_cast<uint32_t>(symbol) << 16) | extra;
      for (uint32_t k = 0; k < (1u << shift); ++k) entries_[base + (low << shift) + k] = e;
    }
  }

  // Decodes one symbol from a BitReader or a BitCursor; the caller has
  // refilled it (16 bits needed).
  template <typename Bits>
  [[gnu::always_inline]] inline unsigned decode(Bits& bits) const {
    return finish(entries_[bits.peek(rootBits_)], bits);
  }

  // Bits that index the root (at most kRootBits).
  unsigned rootBits() const { return rootBits_; }

  // The two halves of decode(), for callers that look at the root entry
  // first (see the literal fast path of the static-Huffman decoder).
  uint32_t rootEntry(uint32_t index) const { return entries_[index]; }
  template <typename Bits>
  [[gnu::always_inline]] inline unsigned finish(uint32_t e, Bits& bits) const {
    if (e & kSlow) [[unlikely]] {
      SAFETY_CHECK(!(e & kInvalid), Corrupt, "bit pattern outside the Huffman code");
      bits.consume(rootBits_);
      e = entries_[(e >> 16) + bits.peek((e >> 8) & 0xF)];
      SAFETY_CHECK(!(e & kSlow), Corrupt, "bit pattern outside the Huffman code");
    }
    bits.consume(e & 0x1F);
    return e >> 16;
  }

  static constexpr uint32_t kSlow = 1u << 6;
  static constexpr uint32_t kInvalid = 1u << 7;

 private:
  // Not cleared: build() writes every root entry and every subtable it
  // links, and nothing else is read.
  unsigned rootBits_ = 1;
  std::array<uint32_t, (1u << kRootBits) + kSymbols*(1u << (kMaxHuffmanLength - kRootBits))> entries_;
};

}  // namespace lha
