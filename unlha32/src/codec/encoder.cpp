// Placeholder: reports that nothing shrank, so the writer stores every member.
#include "codec/encoder.h"

namespace lha {

EncodeResult encodeLh(int, Source&, Sink&, uint64_t) {
  EncodeResult result;
  result.shrank = false;
  return result;
}

}  // namespace lha
