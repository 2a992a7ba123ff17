// Near-optimal parsing: the slower parser that packs tighter.
#pragma once

#include <vector>

#include "codec/lz_parser.h"
#include "codec/match_finder.h"

namespace lha {

struct NearOptimalTuning {
  unsigned depth;       // hash-chain candidates per position
  unsigned niceLength;  // a match this long ends the search, and the positions it covers are not searched
  unsigned passes;      // shortest-path passes per chunk, each with the costs the one before it produced
};

class NearOptimalParser final : public LzParser {
 public:
  NearOptimalParser(unsigned dictionaryBits, const NearOptimalTuning& tuning);
  size_t parse(const uint8_t* data, uint32_t start, uint32_t end, LzCode* out) override;

  // Estimated bits of each symbol, in 1/16 bit.
  struct CostModel {
    uint32_t symbol[lh::kNC];
    uint32_t position[lh::kMaxNP];  // the position symbol and its extra bits
  };

 private:
  void collectMatches(uint32_t from, uint32_t to, uint32_t end);
  void shortestPath(const uint8_t* data, uint32_t from, uint32_t to);
  void greedyPath(uint32_t from, uint32_t to);
  void learnCosts(const uint8_t* data, uint32_t from, uint32_t to);
  LzCode* emit(const uint8_t* data, uint32_t from, uint32_t to, LzCode* out) const;

  NearOptimalTuning tuning_;
  unsigned positionSymbols_;
  MatchFinder finder_;
  CostModel costs_;
  bool haveCosts_ = false;

  // Per chunk position: where its matches start in matches_ (one extra
  // entry at the end), and the step the chosen path takes from it.
  std::vector<uint32_t> matchIndex_;
  std::vector<MatchFinder::Match> matches_;
  std::vector<uint32_t> pathCost_;
  std::vector<uint16_t> stepLength_;    // 1 = literal
  std::vector<uint16_t> stepDistance_;  // distance - 1 of a match step
};

}  // namespace lha
