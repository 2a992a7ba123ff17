// The decoders behind decodeMember(), one per method family. Each decodes
// exactly `originalSize` bytes and returns their CRC-16 (see decoder.h).
#pragma once

#include <cstdint>

#include "base/stream.h"
#include "format/methods.h"

namespace lha {

// -lh4- .. -lh7- and LHark's -lh7-: the method's row gives the position
// table and the coding of lengths and distances.
uint16_t decodeStaticHuffman(const MethodFacts& method, Source& packed, uint64_t originalSize, Sink& out);
// -lh1-.
uint16_t decodeAdaptiveHuffman(Source& packed, uint64_t originalSize, Sink& out);
// -lzs- and -lz5-.
uint16_t decodeLzs(Source& packed, uint64_t originalSize, Sink& out);
uint16_t decodeLz5(Source& packed, uint64_t originalSize, Sink& out);
// -pm1-, -pm2- (PMarc).
uint16_t decodePmarc1(Source& packed, uint64_t originalSize, Sink& out);
uint16_t decodePmarc2(Source& packed, uint64_t originalSize, Sink& out);
// -lh0-, -lz4-, -pm0-.
uint16_t decodeStored(Source& packed, uint64_t originalSize, Sink& out);

}  // namespace lha
