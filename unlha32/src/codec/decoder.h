// Decoding one member's packed data by its method. The archive reader calls
// this per member; tests of the encoder call it to check what they produced.
//
// `packed` yields exactly the member's packed bytes and then reports the end
// (read() == 0); the decoder never asks it to rewind. Exactly `originalSize`
// bytes go to `out`, in large blocks. The result is the CRC-16 of those bytes;
// comparing it with the header's CRC is the caller's business.
//
// Errors: Error(UnknownMethod) for a method not listed below, Error(Corrupt)
// for a stream that makes no sense, Error(Truncated) when the packed bytes end
// before `originalSize` bytes were produced. Memory is bounded by the method's
// window and fixed buffers, whatever the sizes say.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/stream.h"
#include "format/methods.h"

namespace lha {

// "-lh0-", "-lz4-", "-pm0-" (stored), "-lh1-", "-lh4-", "-lh5-", "-lh6-",
// "-lh7-", "-lzs-", "-lz5-", "-pm1-", "-pm2-". ("-lhd-" has no data and is
// the reader's business.)
bool canDecodeMethod(std::string_view method);

// By the method's row (memberMethod() tells LHark's -lh7- apart).
uint16_t decodeMember(const MethodFacts& method, Source& packed, uint64_t originalSize, Sink& out);
// By the method's standard name.
uint16_t decodeMember(std::string_view method, Source& packed, uint64_t originalSize, Sink& out);

}  // namespace lha
