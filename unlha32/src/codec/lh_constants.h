// Constants of the static-Huffman block format shared by -lh4- to -lh7-.
//
// A block is: a 16-bit code count, three code-length tables (temporary,
// literal/length, position), then the codes, all read most significant bit
// first. The literal/length alphabet holds the 256 bytes and the match
// lengths 3..256 (symbol = length + 253); a position symbol p stands for the
// distance values 2^(p-1) .. 2^p - 1, whose low p - 1 bits follow the code.
#pragma once

#include <bit>
#include <cstdint>

namespace lha::lh {

inline constexpr unsigned kMinMatch = 3;
inline constexpr unsigned kMaxMatch = 256;

inline constexpr unsigned kNumLiterals = 256;
inline constexpr unsigned kNC = kNumLiterals + kMaxMatch - kMinMatch + 1;  // 510
inline constexpr unsigned kCBit = 9;                                       // width of the literal/length table's count
// The temporary table's symbols: 0 is one zero length, 1 and 2 are runs of
// zero lengths (4 and CBIT more bits), and 3..18 are the lengths 1..16.
inline constexpr unsigned kNT = 19;
inline constexpr unsigned kTBit = 5;
inline constexpr unsigned kTSpecial = 3;  // after this many temporary lengths, a 2-bit zero run follows
inline constexpr unsigned kMaxCodeLength = 16;
inline constexpr unsigned kMaxBlockCodes = 65535;  // the count field is 16 bits

// Largest number of position symbols of the methods the encoder writes
// (-lh7-).
inline constexpr unsigned kMaxNP = 17;

// The method-dependent part: NP position symbols, counted in PBIT bits (the
// method table, format/methods.h, has them per method).
struct PositionTable {
  unsigned np;
  unsigned pbit;
};

// Symbol of a match length 3..256.
constexpr unsigned lengthSymbol(unsigned length) { return length - kMinMatch + kNumLiterals; }

// A match's distance is stored as d = distance - 1. Its position symbol is the
// bit width of d: 0 for d = 0, 1 for d = 1, p for 2^(p-1) <= d < 2^p; below
// the leading 1 bit, p - 1 bits of d follow the code verbatim.
constexpr unsigned positionSymbol(uint32_t d) { return static_cast<unsigned>(std::bit_width(d)); }
constexpr unsigned positionExtraBits(unsigned p) { return p > 1 ? p - 1 : 0; }

}  // namespace lha::lh
