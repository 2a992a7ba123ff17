// Member headers of levels 0 to 3: parsing (header_reader.cpp) and, for levels
// 0 to 2, writing (header_writer.cpp). The field layouts are described there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "format/member.h"
#include "format/names.h"

namespace lha {

// Reads up to `size` bytes at `offset` of the archive; returns how many it got
// (fewer only at the end of the file).
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* data, size_t size)>;

// The largest header accepted: far above what any writer produces (level 2
// headers cannot exceed 64 KiB), and it bounds what a size field can make us
// allocate.
inline constexpr uint64_t kMaxHeaderSize = 1u << 20;

// Parses the header at `offset`. Returns nothing at the end marker (a 0 byte)
// or at the end of the file. Fills headerOffset, dataOffset and every field
// the header holds; Member::path is UTF-8 with "/" separators (or the stored
// bytes, when the name decodes in no encoding that `names` allows).
// Throws Error(Corrupt) or Error(Truncated) with a cause.
std::optional<Member> parseHeader(const ReadAt& read, uint64_t offset, NameEncoding names = NameEncoding::Auto);

// True when bytes look like the start of a header: a method "-???-" at offset
// 2 and a level of 0 to 3.
bool looksLikeHeader(const uint8_t* bytes, size_t size);

// The bytes of a header for `member` at `level` (0, 1 or 2). sizes64 adds the
// 64-bit size header (level 2 only; the older levels refuse it). The length
// depends only on the path, the link target, the kind, the level, sizes64
// and whether the time fits 32 bits (format/dos_time.h), so a header written before
// the data can be rewritten in place afterwards with the final sizes and CRC.
// `names` is the encoding of the legacy name fields (see names.h).
// Throws Error(Unsupported) when the level, or the encoding, cannot hold the
// member's name.
std::vector<uint8_t> buildHeader(const Member& member, int level, bool sizes64,
                                 NameEncoding names = NameEncoding::Auto);

}  // namespace lha
