// The compression methods, one row each: what the header's five characters
// stand for. The reader, the writer, the encoder and the decoders take their
// windows, match lengths and position tables from here, so a fact about a
// method is written once.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/header_constants.h"

namespace lha {

enum class MethodFamily {
  Directory,        // -lhd-: no data
  Stored,           // -lh0-, -lz4-, -pm0-
  AdaptiveHuffman,  // -lh1-
  StaticHuffman,    // -lh4- .. -lh7-, LHark's -lh7-
  Lzs,              // -lzs-
  Lz5,              // -lz5-
  Pmarc1,           // -pm1-
  Pmarc2,           // -pm2-
};

struct MethodFacts {
  std::string_view name;  // as stored, "-lh5-"
  MethodFamily family;
  unsigned dictionaryBits;  // the window is 2^dictionaryBits bytes; 0 for no window
  unsigned minMatch;        // shortest and longest match (0 without matches)
  unsigned maxMatch;
  unsigned positionSymbols;       // static Huffman: NP, the position table's size
  unsigned positionBits;          // static Huffman: PBIT, the width of its count
  unsigned literalLengthSymbols;  // static Huffman: NC, literals and length symbols
  bool writable;                  // the archive writer packs with it
};

inline constexpr std::string_view kDirectoryMethod = "-lhd-";
inline constexpr std::string_view kStoredMethod = "-lh0-";

// The standard meaning of each method name.
inline constexpr MethodFacts kMethods[] = {
    {"-lhd-", MethodFamily::Directory, 0, 0, 0, 0, 0, 0, false},
    {"-lh0-", MethodFamily::Stored, 0, 0, 0, 0, 0, 0, true},
    {"-lz4-", MethodFamily::Stored, 0, 0, 0, 0, 0, 0, false},
    {"-pm0-", MethodFamily::Stored, 0, 0, 0, 0, 0, 0, false},
    {"-lh1-", MethodFamily::AdaptiveHuffman, 12, 3, 60, 0, 0, 0, false},
    {"-lh4-", MethodFamily::StaticHuffman, 12, 3, 256, 14, 4, 510, false},
    {"-lh5-", MethodFamily::StaticHuffman, 13, 3, 256, 14, 4, 510, true},
    {"-lh6-", MethodFamily::StaticHuffman, 15, 3, 256, 16, 5, 510, true},
    {"-lh7-", MethodFamily::StaticHuffman, 16, 3, 256, 17, 5, 510, true},
    {"-lzs-", MethodFamily::Lzs, 11, 2, 17, 0, 0, 0, false},
    {"-lz5-", MethodFamily::Lz5, 12, 3, 18, 0, 0, 0, false},
    {"-pm1-", MethodFamily::Pmarc1, 14, 2, 244, 0, 0, 0, false},
    {"-pm2-", MethodFamily::Pmarc2, 13, 2, 256, 0, 0, 0, false},
};

// LHark's -lh7-: static-Huffman blocks with a 64 KiB window, 289 literal and
// length symbols (lengths up to 514) and 32 position symbols counted in 6
// bits. Its headers say "-lh7-" like the standard method's.
inline constexpr MethodFacts kLharkLh7 = {"-lh7-", MethodFamily::StaticHuffman, 16, 3, 514, 32, 6, 289, false};

// PMarc's names "-pm?-": "-pm0-", "-pm1-", "-pm2-" are its methods, and
// "-pms-" marks the code of its self-extractor.
constexpr bool isPmarcMethod(std::string_view name) { return name.size() == 5 && name.substr(0, 3) == "-pm"; }

// The row of `name`, or nullptr for a method the engine does not know.
constexpr const MethodFacts* findMethod(std::string_view name) {
  for (const MethodFacts& m : kMethods)
    if (m.name == name) return &m;
  return nullptr;
}

// What a member's method name means in its header: LHark's level-1
// headers with OS ID ' ' use "-lh7-" for their own method; every other name
// means what kMethods says. nullptr for an unknown method.
constexpr const MethodFacts* memberMethod(std::string_view name, int headerLevel, char osId) {
  if (name == kLharkLh7.name && headerLevel == 1 && osId == os::kLhark) return &kLharkLh7;
  return findMethod(name);
}

// The static-Huffman method with a window of 2^dictionaryBits bytes
// (12, 13, 15 or 16), or nullptr.
constexpr const MethodFacts* staticHuffmanMethod(unsigned dictionaryBits) {
  for (const MethodFacts& m : kMethods)
    if (m.family == MethodFamily::StaticHuffman && m.dictionaryBits == dictionaryBits) return &m;
  return nullptr;
}

}  // namespace lha
