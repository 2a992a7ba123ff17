// The best mode's coder of one segment: the parse and the block ends are
// chosen in turns, each from what the other produced.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/block_planner.h"
#include "codec/lz_parser.h"
#include "codec/near_optimal_parser.h"

namespace lha {

class BestCoder {
 public:
  BestCoder(unsigned dictionaryBits, const lh::PositionTable& table);

  // Appends the blocks of data[start, end) to `out`; the data is laid out
  // as LzParser::parse takes it.
  void code(const uint8_t* data, uint32_t start, uint32_t end, BitWriter& out);

 private:
  // Plans the blocks of codes_[0, count) and returns their exact size.
  uint64_t plan(size_t count);
  // Costs per block of that plan, for the next parse.
  void learnCosts();

  const lh::PositionTable table_;
  NearOptimalParser parser_;
  std::unique_ptr<LzParser> firstParser_;
  BlockPlanner planner_;
  std::vector<LzCode> codes_, bestCodes_;
  std::vector<uint32_t> regionEnds_;
  std::vector<NearOptimalParser::CostModel> costs_;
};

}  // namespace lha
