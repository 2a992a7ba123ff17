// Hash-chain match finder for the LZ77 stage of -lh5- to -lh7-.
//
// Works on one flat buffer: positions are offsets into it, and a match may
// reach back at most (1 << dictionaryBits) - 1 bytes. Every position that
// a later match may start from must be inserted once, in increasing order,
// either by find() or by insert().
#pragma once

#include <cstdint>
#include <vector>

namespace lha {

class MatchFinder {
 public:
  // Bytes after the buffer's end that must be readable (and should be zero):
  // hashing a position near the end reads a few bytes past it.
  static constexpr unsigned kPadding = 8;

  explicit MatchFinder(unsigned dictionaryBits);

  // Forgets all history and starts on `data`, whose bytes up to `end` are
  // valid (followed by kPadding readable bytes).
  void reset(const uint8_t* data);

  // Adds the positions [from, to) to the history without searching.
  void insert(uint32_t from, uint32_t to);

  // Inserts `pos` and returns the length of the longest match found there
  // that is longer than `shorterThan` (0 when none), at most `maxLength`
  // (>= 3) bytes; `*distance` receives its distance. Looks at no more than
  // `depth` candidates of the 4-byte hash chain and stops early at a match
  // of `niceLength`.
  unsigned find(uint32_t pos, unsigned maxLength, unsigned shorterThan, unsigned depth, unsigned niceLength,
                uint32_t* distance);

 private:
  const uint8_t* data_ = nullptr;
  unsigned hash4Bits_;
  int32_t maxDistance_;
  uint32_t windowMask_;
  std::vector<int32_t> head4_;  // newest position of each 4-byte hash
  std::vector<int32_t> head3_;  // newest position of each 3-byte hash (no chain)
  std::vector<int32_t> prev_;   // chain link of each position in the window
};

}  // namespace lha
