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

  // threeByteReach: the farthest distance a 3-byte match (from head3) is
  // reported at; 0 for none. A 3-byte match saves little over three
  // literals, and a far one, whose distance needs many extra bits, nothing.
  MatchFinder(unsigned dictionaryBits, uint32_t threeByteReach);

  // Forgets all history and starts on `data`, whose positions are below
  // `size`. Positions are searched only where `maxLength` bytes are valid,
  // and kPadding readable bytes must follow the last valid one.
  void reset(const uint8_t* data, uint32_t size);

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
  // The heads hold positions plus base_, which each reset() moves past
  // everything stored before by more than the window, so old entries read
  // as too far back and the tables need no clearing. base_ is a whole number
  // of windows, so a position and its stamp share their slot in prev_.
  int32_t base_ = 0;
  uint32_t size_ = 0;
  int32_t threeByteReach_;
  unsigned hash4Bits_;
  int32_t maxDistance_;
  uint32_t windowMask_;
  std::vector<int32_t> head4_;  // newest position of each 4-byte hash
  std::vector<int32_t> head3_;  // newest position of each 3-byte hash (no chain)
  std::vector<uint16_t> prev_;  // distance to the next older position of the chain, per window position
};

}  // namespace lha
