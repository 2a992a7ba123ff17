// Near-optimal parsing: the cheapest codes for a stretch of input under
// given symbol costs, as the best mode uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/block_writer.h"
#include "codec/tree_match_finder.h"

namespace lha {

struct NearOptimalTuning {
  unsigned depth;       // match-finder tree nodes looked at per position
  unsigned niceLength;  // a match this long ends the search, and the positions it covers are not searched
};

class NearOptimalParser {
 public:
  NearOptimalParser(unsigned dictionaryBits, const NearOptimalTuning& tuning);

  // Estimated bits of each symbol, in 1/16 bit.
  struct CostModel {
    uint32_t symbol[lh::kNC + 3];   // 3 more: the parse reads lengths four at a time
    uint32_t position[lh::kMaxNP];  // the position symbol and its extra bits
  };
  static constexpr unsigned kCostScale = 16;

  // Searches every position of data[start, end) and keeps what it found
  // for the parses that follow. data[0, start) is the history (at most one
  // dictionary); MatchFinder::kPadding (8) readable bytes must follow
  // data[end - 1].
  void findMatches(const uint8_t* data, uint32_t start, uint32_t end);

  // The cheapest codes for the searched stretch: positions below
  // regionEnds[0] (counted from start) are priced by costs[0], then up to
  // regionEnds[1] by costs[1], and so on; the last end is end - start.
  size_t parse(const uint32_t* regionEnds, const CostModel* costs, size_t regions, LzCode* out);

 private:
  NearOptimalTuning tuning_;
  TreeMatchFinder finder_;
  const uint8_t* data_ = nullptr;
  uint32_t start_ = 0, end_ = 0;

  // Per position: where its matches start in matches_ (one extra entry at
  // the end), and the step the chosen path takes from it.
  std::vector<uint32_t> matchIndex_;
  std::vector<TreeMatchFinder::Match> matches_;
  std::vector<uint32_t> pathCost_;
  std::vector<uint16_t> stepLength_;    // 1 = literal
  std::vector<uint16_t> stepDistance_;  // distance - 1 of a match step
};

}  // namespace lha
