// -lh4-, -lh5-, -lh6-, -lh7-: LZ77 with static Huffman blocks; also LHark's
// own -lh7-, the same blocks with other length and position symbols (see
// LharkCoding).
//
// A block is a 16-bit count of codes, the three code-length tables, then that
// many codes: a literal/length symbol c < 256 is a byte; otherwise a match of
// c - 253 bytes whose distance follows as a position symbol p and p - 1 plain
// bits (d = 2^(p-1) + bits; p = 0 and 1 stand for themselves), copying from
// d + 1 bytes back.
//
// Why it is fast: the bit state lives in registers (BitCursor); a second root
// table hands over one or two literals per lookup, and up to two such lookups
// share a refill; other symbols take the two-level tables (huffman_table.h);
// matches are copied in wide steps straight inside the output window
// (output_window.h), and output goes on in 256 KiB blocks.
//
// Why it is safe: every count and length of the tables passes SAFETY_CHECK;
// distances cannot reach past the window, because the largest position symbol
// gives exactly the window's size; every code produces output, and a block of
// no codes is refused, so decoding ends after at most originalSize bytes; an
// input that runs out is noticed at the next block or flush.
#if defined(__GNUC__) && !defined(__clang__)
// GCC would otherwise pack the cursor's two pointers into one vector register
// and unpack them on every step of the hot loop.
#pragma GCC optimize("no-tree-slp-vectorize")
#endif
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "base/safety_check.h"
#include "codec/bit_reader.h"
#include "codec/decoders.h"
#include "codec/huffman_table.h"
#include "codec/lh_constants.h"
#include "codec/match_copy.h"
#include "codec/output_window.h"

namespace lha {
namespace {

using lh::kCBit;
using lh::kMinMatch;
using lh::kNT;
using lh::kTBit;
using lh::kTSpecial;

// The two codings of lengths and distances. Standard: symbols 256..509 are
// the lengths 3..256, and position symbol p >= 2 is 2^(p-1) plus p - 1 bits.
// LHark's -lh7-: 33 length symbols, 256..263 the lengths 3..10 and then
// (4 + c mod 4) * 2^k plus k bits plus 3 with k = (c - 260) / 4, 288 the
// length 514; position symbol p >= 4 is (2 + p mod 2) * 2^k plus k bits with
// k = (p - 2) / 2, up to 32 symbols and a distance of 65,535.
struct StandardCoding {
  static constexpr unsigned kLiteralLengthSymbols = lh::kNC;
  static constexpr unsigned kMaxPositionSymbols = lh::kMaxNP;
  static size_t window(const MethodFacts& m) { return size_t{1} << (m.positionSymbols - 1); }
  template <typename Bits>
  [[gnu::always_inline]] static unsigned length(unsigned c, Bits&) {
    return c - 256 + kMinMatch;
  }
  template <typename Bits>
  [[gnu::always_inline]] static size_t distance(unsigned p, Bits& bits) {
    return p < 2 ? p : (size_t{1} << (p - 1)) + bits.take(p - 1);
  }
};

struct LharkCoding {
  static constexpr unsigned kLiteralLengthSymbols = kLharkLh7.literalLengthSymbols;
  static constexpr unsigned kMaxPositionSymbols = kLharkLh7.positionSymbols;
  static size_t window(const MethodFacts& m) { return size_t{1} << m.dictionaryBits; }
  template <typename Bits>
  [[gnu::always_inline]] static unsigned length(unsigned c, Bits& bits) {
    if (c < 264) return c - 256 + kMinMatch;
    if (c == kLiteralLengthSymbols - 1) return kLharkLh7.maxMatch;
    const unsigned k = (c - 260) / 4;
    return ((4 + c % 4) << k) + bits.take(k) + kMinMatch;
  }
  template <typename Bits>
  [[gnu::always_inline]] static size_t distance(unsigned p, Bits& bits) {
    if (p < 4) return p;
    const unsigned k = (p - 2) / 2;
    return (size_t{2 + p % 2} << k) + bits.take(k);
  }
};

// The literal/length code with a second root table for the hot loop, in
// which a literal's entry says so at once, and where the bits after one
// literal's code hold a whole second literal code, carries both: text is
// mostly literals of 5 to 8 bits, and a pair halves the dependent lookups.
//
// Fast entries (32 bits): a literal entry has kLiteral set, bits 0-4 the bits
// to consume for all it holds, kPair when it holds two, and the byte(s) in
// bits 16-31 (first byte low). Any other entry is the root entry as it is.
template <unsigned kNC>
class LiteralLengthTable : public HuffmanTable<12, kNC> {
 public:
  static constexpr unsigned kBits = 12;
  static constexpr uint32_t kLiteral = 1u << 5;
  static constexpr uint32_t kPair = 1u << 8;
  using Base = HuffmanTable<12, kNC>;

  void buildFast() {
    const unsigned bits = Base::rootBits();
    fastBits_ = bits;
    for (uint32_t i = 0; i < (1u << bits); ++i) {
      const uint32_t e1 = Base::rootEntry(i);
      const unsigned s1 = e1 >> 16;
      if ((e1 & Base::kSlow) || s1 >= 256) {
        fast_[i] = e1;
        continue;
      }
      const unsigned l1 = e1 & 0x1F;
      uint32_t entry = kLiteral | l1 | (s1 << 16);
      // The entry of the code that follows, as far as the index's remaining
      // bits show it: right when that code is no longer than they are.
      const uint32_t e2 = Base::rootEntry((i << l1) & ((1u << bits) - 1));
      const unsigned l2 = e2 & 0x1F;
      if (!(e2 & Base::kSlow) && (e2 >> 16) < 256 && l1 + l2 <= bits)
        entry = kLiteral | kPair | (l1 + l2) | (s1 << 16) | ((e2 >> 16) << 24);
      fast_[i] = entry;
    }
  }
  // The entry of the next fastBits() bits.
  template <typename Bits>
  [[gnu::always_inline]] uint32_t fastEntry(const Bits& b) const {
    return fast_[b.peek(fastBits_)];
  }

 private:
  unsigned fastBits_ = 1;
  std::array<uint32_t, 1u << kBits> fast_;  // the first 1 << fastBits_ are built
};

template <typename Coding>
class StaticHuffmanDecoder {
  static constexpr unsigned kNC = Coding::kLiteralLengthSymbols;
  static constexpr unsigned kMaxNP = Coding::kMaxPositionSymbols;
  using LiteralLength = LiteralLengthTable<kNC>;

 public:
  StaticHuffmanDecoder(const MethodFacts& method, Source& packed, uint64_t originalSize, Sink& sink)
      : np_(method.positionSymbols),
        pbit_(method.positionBits),
        bits_(packed),
        window_(Coding::window(method), ' ', originalSize, sink) {}

  uint16_t run() {
    while (!window_.done()) {
      decodeBlockOfOutput();
      SAFETY_CHECK(!bits_.overrun(), Truncated, "packed data ends early");
      window_.flush();
    }
    return window_.crc();
  }

 private:
  // Decodes until the window's output block is full or the member complete.
  void decodeBlockOfOutput() {
    uint8_t* out = window_.out;
    uint8_t* const stop = window_.blockEnd();
    BitCursor bits = bits_.cursor();
    unsigned codesLeft = codesLeft_;
    while (out < stop) {
      if (codesLeft < 2) [[unlikely]] {
        if (codesLeft == 0) {
          bits_.cursor() = bits;
          readBlockHeader();
          bits = bits_.cursor();
          codesLeft = codesLeft_;
          continue;
        }
        // The block's last code: no pair may reach past it.
        --codesLeft;
        bits_.refill(bits);
        out = decodeCode(literalLength_.decode(bits), bits, out);
        continue;
      }
      bits_.refill(bits);
      uint32_t e = literalLength_.fastEntry(bits);
      if (e & LiteralLength::kLiteral) {
        bits.consume(e & 0x1F);
        storeLiterals(out, e);
        unsigned n = 1 + ((e & LiteralLength::kPair) != 0);
        out += n;
        codesLeft -= n;
        if (codesLeft < 2) continue;
        // At least 44 bits are left, enough for one more literal entry
        // without a refill; a refill before anything else keeps the bits
        // this entry was looked up by (it only appends below them).
        e = literalLength_.fastEntry(bits);
        if (e & LiteralLength::kLiteral) {
          bits.consume(e & 0x1F);
          storeLiterals(out, e);
          n = 1 + ((e & LiteralLength::kPair) != 0);
          out += n;
          codesLeft -= n;
          continue;
        }
        bits_.refill(bits);
      }
      --codesLeft;
      out = decodeCode(literalLength_.finish(e, bits), bits, out);
    }
    bits_.cursor() = bits;
    codesLeft_ = codesLeft;
    window_.out = out;
  }

  // The one or two bytes of a literal entry, in one store: a later match that
  // reads them back is then forwarded one store, not two.
  [[gnu::always_inline]] static void storeLiterals(uint8_t* out, uint32_t e) {
    uint16_t bytes = static_cast<uint16_t>(e >> 16);
    if constexpr (std::endian::native == std::endian::big) bytes = static_cast<uint16_t>((bytes >> 8) | (bytes << 8));
    std::memcpy(out, &bytes, 2);
  }

  // A literal/length symbol c and, for a match, its distance.
  [[gnu::always_inline]] uint8_t* decodeCode(unsigned c, BitCursor& bits, uint8_t* out) {
    if (c < 256) {
      *out = static_cast<uint8_t>(c);
      return out + 1;
    }
    const unsigned length = Coding::length(c, bits);
    const size_t distance = Coding::distance(position_.decode(bits), bits);
    copyMatch(out, distance + 1, length);
    return out + length;
  }

  void readBlockHeader() {
    SAFETY_CHECK(!bits_.overrun(), Truncated, "packed data ends early");
    codesLeft_ = bits_.read(16);
    SAFETY_CHECK(codesLeft_ > 0, Corrupt, "block of no codes");
    readLengthTable(temporary_, kNT, kTBit, kTSpecial);
    readLiteralLengthTable();
    readLengthTable(position_, np_, pbit_, 0);
  }

  // The temporary and the position table: 3-bit lengths, 7 continued in unary.
  template <typename Table>
  void readLengthTable(Table& table, unsigned symbols, unsigned countBits, unsigned special) {
    const unsigned n = bits_.read(countBits);
    if (n == 0) {
      const unsigned only = bits_.read(countBits);
      SAFETY_CHECK(only < symbols, Corrupt, "one-symbol table names no symbol");
      table.setSingle(only);
      return;
    }
    SAFETY_CHECK(n <= symbols, Corrupt, "code-length table too long");
    uint8_t lengths[std::max(kNT, kMaxNP)] = {};
    unsigned i = 0;
    while (i < n) {
      bits_.refill();
      unsigned length = bits_.take(3);
      if (length == 7) {
        while (bits_.take(1)) {
          ++length;
          SAFETY_CHECK(length <= kMaxHuffmanLength, Corrupt, "code length over 16");
          bits_.refill();
        }
      }
      lengths[i++] = static_cast<uint8_t>(length);
      if (i == special) {
        const unsigned zeros = bits_.read(2);
        SAFETY_CHECK(i + zeros <= symbols, Corrupt, "zero run past the table");
        i += zeros;
      }
    }
    table.build(lengths, symbols);
  }

  // The root width for the literal/length table of a block of `codes`
  // codes: filling the root and its pair table costs two writes per entry,
  // a code longer than the root one more lookup; a root of about half as
  // many entries as the block has codes is where the two balance.
  static unsigned rootBitsFor(unsigned codes) {
    return std::clamp(static_cast<unsigned>(std::bit_width(codes)) - 1, 6u, LiteralLength::kBits);
  }

  void readLiteralLengthTable() {
    const unsigned n = bits_.read(kCBit);
    if (n == 0) {
      const unsigned only = bits_.read(kCBit);
      SAFETY_CHECK(only < kNC, Corrupt, "one-symbol table names no symbol");
      literalLength_.setSingle(only);
      literalLength_.buildFast();
      return;
    }
    SAFETY_CHECK(n <= kNC, Corrupt, "literal/length table too long");
    uint8_t lengths[kNC];
    uint16_t used[kNC];
    unsigned usedCount = 0;
    unsigned i = 0;
    while (i < n) {
      bits_.refill();
      const unsigned c = temporary_.decode(bits_);
      if (c > 2) {
        used[usedCount++] = static_cast<uint16_t>(i);
        lengths[i++] = static_cast<uint8_t>(c - 2);
        continue;
      }
      const unsigned zeros = c == 0 ? 1 : c == 1 ? bits_.take(4) + 3 : bits_.take(kCBit) + 20;
      SAFETY_CHECK(i + zeros <= kNC, Corrupt, "zero run past the table");
      i += zeros;
    }
    literalLength_.build(lengths, used, usedCount, rootBitsFor(codesLeft_));
    literalLength_.buildFast();
  }

  const unsigned np_;
  const unsigned pbit_;
  BitReader bits_;
  OutputWindow window_;
  unsigned codesLeft_ = 0;
  LiteralLength literalLength_;
  HuffmanTable<8, kMaxNP> position_;
  HuffmanTable<8, kNT> temporary_;
};

}  // namespace

uint16_t decodeStaticHuffman(const MethodFacts& method, Source& packed, uint64_t originalSize, Sink& out) {
  if (method.literalLengthSymbols == kLharkLh7.literalLengthSymbols)
    return std::make_unique<StaticHuffmanDecoder<LharkCoding>>(method, packed, originalSize, out)->run();
  return std::make_unique<StaticHuffmanDecoder<StandardCoding>>(method, packed, originalSize, out)->run();
}

}  // namespace lha
