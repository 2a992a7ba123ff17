// Archives written byte by byte, for what no well-behaved writer produces:
// absolute names, "..", links out of the folder, control characters in
// names. Members are stored (-lh0-) or are links and folders (-lhd-).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RawMember {
  std::string name;        // the stored path, "/" separated; for level 0 as it stands in the header
  std::string data;        // a file's content
  std::string linkTarget;  // non-empty: a symbolic link
  bool directory = false;
  uint16_t mode = 0100644;  // stored at level 2 (links get 0120777, folders 040755 unless set)
  uint32_t mtime = 1600000000;
  char osId = 'U';        // levels 1 and 2
  bool unixArea = false;  // level 0: the Unix area ('U', time, mode) after the CRC
  // Written after the name and permission headers (levels 1 and 2), e.g. the
  // UTF-16 names {0x44, "..."}; type 0x01 here replaces the file name header.
  std::vector<std::pair<uint8_t, std::string>> extensions;
};

inline RawMember rawFile(std::string name, std::string data) {
  RawMember m;
  m.name = std::move(name);
  m.data = std::move(data);
  return m;
}

inline RawMember rawLink(std::string name, std::string target) {
  RawMember m;
  m.name = std::move(name);
  m.linkTarget = std::move(target);
  return m;
}

// A level-2 archive (headers of each member's OS ID with the name split into
// folder and file extended headers, Unix permission header) ending with the
// end marker.
std::string rawLevel2Archive(const std::vector<RawMember>& members);

// A level-1 archive: the file name in the base header (empty when an
// extension of type 0x01 is given), the folder in a 0x02 header, the
// permission in 0x50; the OS ID and extensions of each member.
std::string rawLevel1Archive(const std::vector<RawMember>& members);

// A level-0 archive: the name field holds `name` exactly (no translation of
// separators), no extension area.
std::string rawLevel0Archive(const std::vector<RawMember>& members);

// A level-0 archive of one member whose data was packed elsewhere: `packed`
// under `method` ("-pm1-"), with the size and CRC of `original`.
std::string rawPackedArchive(const std::string& method, const std::string& name, const std::string& packed,
                             const std::string& original);

}  // namespace testsupport
