// Which parser each method gets, and how hard it works.
//
// Every method's default is lazy matching, several times faster than
// near-optimal parsing. -lh6- and -lh7- search deeper: their larger windows
// hold many more candidate matches, and the deeper search keeps them
// smaller than the classic LHA tool's output at a fraction of its time.
// The best mode does not parse here: it chooses its codes and blocks
// together (best_coder.h).
#include "codec/lz_parser.h"

#include "codec/lazy_parser.h"

namespace lha {

std::unique_ptr<LzParser> makeParser(unsigned dictionaryBits) {
  if (dictionaryBits <= 13) return std::make_unique<LazyParser>(dictionaryBits, LazyTuning{40, 24, 192, 48, 1024});
  return std::make_unique<LazyParser>(dictionaryBits, LazyTuning{64, 32, 256, 64, 1024});
}

}  // namespace lha
