// Which parser each method gets, and how hard it works.
//
// -lh5- is the default method, chosen for speed: it takes lazy matching,
// several times faster than near-optimal parsing (which would pack it about
// 1 % smaller). -lh6- and -lh7- are chosen for size, and their larger
// windows hold many more candidate matches, which near-optimal parsing
// turns into a 2 to 3 % smaller archive. The best mode gives every method
// near-optimal parsing with a deeper search, no shortcut below a full-length
// match, and a second pass over the costs the first produced.
#include "codec/lz_parser.h"

#include "codec/lazy_parser.h"
#include "codec/near_optimal_parser.h"

namespace lha {

std::unique_ptr<LzParser> makeParser(unsigned dictionaryBits, bool best) {
  if (best) return std::make_unique<NearOptimalParser>(dictionaryBits, NearOptimalTuning{64, 256, 2});
  if (dictionaryBits <= 13) return std::make_unique<LazyParser>(dictionaryBits, LazyTuning{40, 24, 192, 48, 1024});
  return std::make_unique<NearOptimalParser>(dictionaryBits, NearOptimalTuning{24, 96, 1});
}

}  // namespace lha
