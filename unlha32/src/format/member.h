// What the engine knows about one archive member, read from or written into
// its header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lha {

enum class MemberKind { File, Directory, Symlink };

struct Member {
  std::string method;      // the five characters, e.g. "-lh5-"
  std::string path;        // UTF-8, "/" separated: directory part and name, as stored
  std::string linkTarget;  // Symlink only: the part after "|"
  MemberKind kind = MemberKind::File;
  uint64_t packedSize = 0;
  uint64_t originalSize = 0;
  int64_t mtime = 0;                 // Unix seconds, UTC (level 0/1 DOS times converted from local time)
  std::optional<uint16_t> unixMode;  // st_mode when the archive stores one
  uint8_t dosAttribute = 0x20;
  uint16_t crc = 0;  // CRC-16 of the original data
  int headerLevel = 2;
  char osId = 'U';            // '\0' for a level-0 header that names no system
  std::string comment;        // UTF-8: the member's comment where the archive holds one
  uint64_t headerOffset = 0;  // where this member's header starts in the archive file
  uint64_t dataOffset = 0;    // where its packed data starts
};

}  // namespace lha
