// Writes one static-Huffman block (-lh4- to -lh7-) from the parser's codes.
#pragma once

#include <cstdint>

#include "codec/bit_writer.h"
#include "codec/lh_constants.h"

namespace lha {

// One code of a block: a literal/length symbol in the low 9 bits and, for a
// match, its distance minus one above them.
using LzCode = uint32_t;

constexpr LzCode literalCode(uint8_t byte) { return byte; }
constexpr LzCode matchCode(unsigned length, uint32_t distance) {
  return lh::lengthSymbol(length) | (distance - 1) << 9;
}
constexpr unsigned codeSymbol(LzCode c) { return c & 0x1FF; }
constexpr uint32_t codeDistanceValue(LzCode c) { return c >> 9; }
// Bytes of input a code stands for.
constexpr unsigned codeLength(LzCode c) {
  return codeSymbol(c) < lh::kNumLiterals ? 1 : codeSymbol(c) - lh::kNumLiterals + lh::kMinMatch;
}

// The code tables of one block, made from its symbol counts: what the block
// costs and how it is written.
class BlockCode {
 public:
  // symbolFreq: the lh::kNC literal/length symbols; positionFreq: the
  // table.np position symbols. tightTables: choose the cheapest way to write
  // the runs of unused symbols in the literal/length table (a little more
  // work per block) instead of the fixed one.
  BlockCode(const lh::PositionTable& table, const uint32_t* symbolFreq, const uint32_t* positionFreq,
            bool tightTables = false);

  // Bits of the whole block: count, tables, codes and extra position bits.
  uint64_t bits() const { return bits_; }
  // Bits of the count and the tables alone.
  unsigned headerBits() const { return headerBits_; }
  // Code lengths (0 for a symbol the block does not use).
  const uint8_t* symbolLengths() const { return cLen_; }
  const uint8_t* positionLengths() const { return pLen_; }

  // Appends the block holding codes[0, count), whose symbols are the counts
  // given to the constructor.
  void write(const LzCode* codes, unsigned count, BitWriter& out) const;

  // A run of unused symbols in the literal/length table, in the temporary
  // code: symbol 0 (one), 1 (3..18, 4 bits) or 2 (20.., CBIT bits); and
  // the length k of a used symbol as symbol k + 2.
  struct TItem {
    uint8_t symbol;
    uint16_t extra;
  };

 private:
  void writeHeader(unsigned count, const uint16_t* tCode, BitWriter& out) const;

  lh::PositionTable table_;
  uint8_t cLen_[lh::kNC];
  uint8_t pLen_[lh::kMaxNP];
  uint8_t tLen_[lh::kNT];
  TItem items_[lh::kNC];
  unsigned itemCount_ = 0;
  unsigned cCount_ = 0;
  unsigned pUsed_ = 0;
  unsigned pOnly_ = 0;  // the lone position symbol when pUsed_ <= 1
  unsigned headerBits_ = 0;
  uint64_t bits_ = 0;
};

// Appends one block holding codes[0, count) (1 <= count <= 65535): its
// count, the three tables, and the codes.
void writeBlock(const lh::PositionTable& table, const LzCode* codes, unsigned count, BitWriter& out);

// The same, with the block's symbol counts already at hand (as the block
// planner has them): symbolFreq of the lh::kNC literal/length symbols,
// positionFreq of the table.np position symbols.
void writeBlock(const lh::PositionTable& table, const LzCode* codes, unsigned count, const uint32_t* symbolFreq,
                const uint32_t* positionFreq, BitWriter& out);

}  // namespace lha
