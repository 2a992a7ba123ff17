// decodeMember(): the method's family chooses the decoder (see decoder.h).
#include "codec/decoder.h"

#include <string>

#include "base/error.h"
#include "codec/decoders.h"

namespace lha {
namespace {

// Folds two cases into one null result, a name with no row and a row of the Directory family, so
// callers need a single test. The null check has to come first because the family is read through
// the pointer.
const MethodFacts* decodable(const MethodFacts* facts) {
  return facts && facts->family != MethodFamily::Directory ? facts : nullptr;
}

}  // namespace

bool canDecodeMethod(std::string_view method) { return decodable(findMethod(method)) != nullptr; }

uint16_t decodeMember(const MethodFacts& method, Source& packed, uint64_t originalSize, Sink& out) {
  switch (method.family) {
    case MethodFamily::Stored: return decodeStored(packed, originalSize, out);
    // The one family that needs the row itself, since its decoder takes the position table and the
    // length coding from it.
    case MethodFamily::StaticHuffman: return decodeStaticHuffman(method, packed, originalSize, out);
    case MethodFamily::AdaptiveHuffman: return decodeAdaptiveHuffman(packed, originalSize, out);
    case MethodFamily::Lzs: return decodeLzs(packed, originalSize, out);
    case MethodFamily::Lz5: return decodeLz5(packed, originalSize, out);
    case MethodFamily::Pmarc1: return decodePmarc1(packed, originalSize, out);
    case MethodFamily::Pmarc2: return decodePmarc2(packed, originalSize, out);
    // Leaves the switch for the throw below. A caller passing a row directly can get here, as this
    // overload does not go through decodable().
    case MethodFamily::Directory: break;
  }
  throw Error(ErrorKind::UnknownMethod, "method " + std::string(method.name) + " is not supported");
}

uint16_t decodeMember(std::string_view method, Source& packed, uint64_t originalSize, Sink& out) {
  const MethodFacts* facts = decodable(findMethod(method));
  // Must precede the dereference below. The message uses the caller's spelling because there is no
  // row to take a name from.
  if (!facts) throw Error(ErrorKind::UnknownMethod, "method " + std::string(method) + " is not supported");
  return decodeMember(*facts, packed, originalSize, out);
}

}  // namespace lha
