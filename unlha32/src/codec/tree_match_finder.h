// Binary-tree match finder, for the best mode's exhaustive search.
//
// The positions that share a 4-byte hash form a binary search tree ordered
// by the bytes that follow them, newest at the root. A search walks from the
// root towards where the new position belongs, and every candidate that can
// share a long prefix with it lies on that walk: for each length, the first
// node met that matches at least that far is the nearest such position. The
// walk also re-links the tree with the new position as its root. So a search
// finds the nearest match of every length in a few dozen steps where a hash
// chain would take thousands.
#pragma once

#include <cstdint>
#include <vector>

namespace lha {

class TreeMatchFinder {
 public:
  struct Match {
    uint16_t length;
    uint16_t distanceValue;  // distance - 1
  };
  // The most matches find() reports for a given depth.
  static constexpr unsigned maxMatches(unsigned depth) { return depth + 1; }

  // depth: tree nodes looked at per position at most.
  TreeMatchFinder(unsigned dictionaryBits, unsigned depth);

  // Starts on data[0, size); 8 readable bytes must follow data[size - 1].
  void reset(const uint8_t* data, uint32_t size);

  // Adds the positions [from, to) without reporting their matches.
  void insert(uint32_t from, uint32_t to);

  // Adds `pos` and reports, by increasing length, each match there that is
  // longer than every nearer one, of at most `maxLength` (>= 3) bytes. A
  // 3-byte match is looked for only at the nearest position with those 3
  // bytes. Returns their number.
  unsigned find(uint32_t pos, unsigned maxLength, Match* out);

 private:
  template <bool kReport>
  unsigned walk(uint32_t pos, unsigned maxLength, Match* out);

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  const unsigned depth_;
  const uint32_t maxDistance_;
  std::vector<int32_t> head4_;    // root of each 4-byte hash's tree, -1 for none
  std::vector<int32_t> head3_;    // newest position of each 3-byte hash
  std::vector<int32_t> smaller_;  // per position: its subtree of smaller continuations
  std::vector<int32_t> greater_;  // and of greater ones
};

}  // namespace lha
