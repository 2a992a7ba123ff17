// decodeMember(): the method's family chooses the decoder (see decoder.h).
#include "codec/decoder.h"

#include <string>

#include "base/error.h"
#include "codec/decoders.h"
#include "format/methods.h"

namespace lha {
namespace {

const MethodFacts* decodable(std::string_view method) {
  const MethodFacts* facts = findMethod(method);
  return facts && facts->family != MethodFamily::Directory ? facts : nullptr;
}

}  // namespace

bool canDecodeMethod(std::string_view method) { return decodable(method) != nullptr; }

uint16_t decodeMember(std::string_view method, Source& packed, uint64_t originalSize, Sink& out) {
  const MethodFacts* facts = decodable(method);
  if (!facts) throw Error(ErrorKind::UnknownMethod, "method " + std::string(method) + " is not supported");
  switch (facts->family) {
    case MethodFamily::Stored:
      return decodeStored(packed, originalSize, out);
    case MethodFamily::StaticHuffman:
      return decodeStaticHuffman(*facts, packed, originalSize, out);
    case MethodFamily::AdaptiveHuffman:
      return decodeAdaptiveHuffman(packed, originalSize, out);
    case MethodFamily::Lzs:
      return decodeLzs(packed, originalSize, out);
    case MethodFamily::Lz5:
      return decodeLz5(packed, originalSize, out);
    case MethodFamily::Directory:
    case MethodFamily::Pmarc1:
    case MethodFamily::Pmarc2:
      break;
  }
  throw Error(ErrorKind::UnknownMethod, "method " + std::string(method) + " is not supported");
}

}  // namespace lha
