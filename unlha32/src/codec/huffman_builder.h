// Length-limited Huffman codes for the compressor's tables.
#pragma once

#include <cstdint>

namespace lha {

// Computes code lengths for the symbols 0..n-1 (n <= 512) from their
// frequencies: a Huffman code whose longest code has at most maxLength bits,
// complete whenever two or more symbols occur. Unused symbols get length 0.
// A lone used symbol also gets length 0: the caller decides how to write
// such a table. Returns the number of used symbols.
unsigned buildCodeLengths(const uint32_t* freq, unsigned n, unsigned maxLength, uint8_t* lengths);

// Assigns canonical codes: shorter codes first, and within one length in
// symbol order, each code counted from the most significant bit.
void assignCanonicalCodes(const uint8_t* lengths, unsigned n, uint16_t* codes);

}  // namespace lha
