// Which parser each method gets, and how hard it works.
//
// Every method's default is lazy matching, several times faster than
// near-optimal parsing. -lh6- and -lh7- search deeper: their larger windows
// hold many more candidate matches, and the deeper search keeps them
// smaller than the classic LHA tool's output at a fraction of its time.
// The best mode gives every method near-optimal parsing with a deeper
// search, no shortcut below a full-length match, and a second pass over the
// costs the first produced.
#include "codec/lz_parser.h"

#include "codec/lazy_parser.h"
#include "codec/near_optimal_parser.h"

namespace lha {

std::unique_ptr<LzParser> makeParser(unsigned dictionaryBits, bool best) {
  if (best) return std::make_unique<NearOptimalParser>(dictionaryBits, NearOptimalTuning{64, 256, 2});
  if (dictionaryBits <= 13) return std::make_unique<LazyParser>(dictionaryBits, LazyTuning{40, 24, 192, 48, 1024});
  return std::make_unique<LazyParser>(dictionaryBits, LazyTuning{64, 32, 256, 64, 1024});
}

}  // namespace lha
