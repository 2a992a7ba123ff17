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

// Appends one block holding codes[0, count) (1 <= count <= 65535): its
// count, the three tables, and the codes.
void writeBlock(const lh::PositionTable& table, const LzCode* codes, unsigned count, BitWriter& out);

// The same, with the block's symbol counts already at hand (as the block
// planner has them): symbolFreq of the lh::kNC literal/length symbols,
// positionFreq of the table.np position symbols.
void writeBlock(const lh::PositionTable& table, const LzCode* codes, unsigned count, const uint32_t* symbolFreq,
                const uint32_t* positionFreq, BitWriter& out);

}  // namespace lha
