// Lazy matching over the hash-chain match finder: the fast parser.
#pragma once

#include "codec/lz_parser.h"
#include "codec/match_finder.h"

namespace lha {

// How hard the lazy parser looks for matches.
struct LazyTuning {
  unsigned depth;        // hash-chain candidates per search
  unsigned goodLength;   // a match this long is searched past with depth / 4 only
  unsigned niceLength;   // a match this long ends the search
  unsigned maxLazy;      // a match this long is taken without looking one byte further
  uint32_t threeByteReach;  // the farthest 3-byte match taken (0: none)
};

class LazyParser final : public LzParser {
 public:
  LazyParser(unsigned dictionaryBits, const LazyTuning& tuning);
  size_t parse(const uint8_t* data, uint32_t start, uint32_t end, LzCode* out) override;

 private:
  LazyTuning tuning_;
  MatchFinder finder_;
};

}  // namespace lha
