// The LZ77 stage of the compressor: turns a stretch of input into literal
// and match codes, to be grouped into static-Huffman blocks afterwards.
//
// The stretch lies in a flat buffer behind up to one dictionary of the bytes
// that precede it in the stream. Matches may reach into that history, so
// stretches parsed independently (in parallel) join into one stream that
// loses nothing at the joins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/block_writer.h"

namespace lha {

class LzParser {
 public:
  virtual ~LzParser() = default;
  // Writes the codes of data[start, end) to `out`, which has room for
  // end - start of them (there is never more than one per byte), and
  // returns their number. data[0, start) is the history (at most one
  // dictionary); MatchFinder::kPadding readable bytes must follow
  // data[end - 1].
  virtual size_t parse(const uint8_t* data, uint32_t start, uint32_t end, LzCode* out) = 0;
};

// The parser of a method (dictionaryBits 12, 13, 15 or 16), tuned for it.
std::unique_ptr<LzParser> makeParser(unsigned dictionaryBits);

}  // namespace lha
