// MacBinary I wrappers, which the Macintosh LHA stores as a member's data in
// its "Mac" mode: a 128-byte header, the data fork, zeros to a multiple of
// 128, then the resource fork padded the same way. The member's size and
// CRC-16 cover the whole stream; extraction gives the fork a user expects.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lha {

inline constexpr size_t kMacBinaryHeader = 128;

struct MacBinaryFork {
  uint64_t offset;  // in the stream
  uint64_t length;
};

// The fork to extract when `head`, the first 128 bytes of a stream of
// `streamSize` bytes, is a MacBinary I header written for a file named
// `fileName` (UTF-8, no folder part): the data fork, or the resource fork
// when the data fork is empty. Nothing when the bytes are anything else: the
// checks (zero bytes where MacBinary I has them and later versions do not,
// the member's own name, sizes that add up to the stream's, a time after
// 1970) keep ordinary files, including MacBinary II and III files, whole.
// Only members whose OS ID is 'm' (levels 1 to 3) are ever asked.
std::optional<MacBinaryFork> macBinaryFork(const uint8_t* head, uint64_t streamSize, std::string_view fileName);

}  // namespace lha
