// decodeMember(): the method name chooses the decoder (see decoder.h).
#include "codec/decoder.h"

#include <string>

#include "base/error.h"
#include "codec/decoders.h"

namespace lha {
namespace {

enum class Family { Stored, StaticHuffman, AdaptiveHuffman, Lzs, Lz5, None };

struct MethodInfo {
  Family family = Family::None;
  unsigned positionSymbols = 0;
  unsigned positionBits = 0;
};

MethodInfo lookup(std::string_view method) {
  if (method == "-lh0-" || method == "-lz4-") return {Family::Stored};
  if (method == "-lh1-") return {Family::AdaptiveHuffman};
  if (method == "-lh4-" || method == "-lh5-") return {Family::StaticHuffman, 14, 4};
  if (method == "-lh6-") return {Family::StaticHuffman, 16, 5};
  if (method == "-lh7-") return {Family::StaticHuffman, 17, 5};
  if (method == "-lzs-") return {Family::Lzs};
  if (method == "-lz5-") return {Family::Lz5};
  return {};
}

}  // namespace

bool canDecodeMethod(std::string_view method) { return lookup(method).family != Family::None; }

uint16_t decodeMember(std::string_view method, Source& packed, uint64_t originalSize, Sink& out) {
  const MethodInfo info = lookup(method);
  switch (info.family) {
    case Family::Stored:
      return decodeStored(packed, originalSize, out);
    case Family::StaticHuffman:
      return decodeStaticHuffman(info.positionSymbols, info.positionBits, packed, originalSize, out);
    case Family::AdaptiveHuffman:
      return decodeAdaptiveHuffman(packed, originalSize, out);
    case Family::Lzs:
      return decodeLzs(packed, originalSize, out);
    case Family::Lz5:
      return decodeLz5(packed, originalSize, out);
    case Family::None:
      break;
  }
  throw Error(ErrorKind::UnknownMethod, "method " + std::string(method) + " is not supported");
}

}  // namespace lha
