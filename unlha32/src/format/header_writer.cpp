// Writing member headers of levels 0, 1 and 2 (layouts in header_reader.cpp).
//
// Every header says OS ID 'U' and stores the Unix permission and time: level
// 0 in the Unix part after the CRC, level 1 in extended headers 0x50 and
// 0x54, level 2 in 0x50 and its own time field (and, for a time that field
// cannot hold, in the Windows times 0x41). The 32-bit time fields are
// clamped to their range. The legacy name fields go through
// encodeNameParts() (by default code page 932 where it holds the name, else
// its own bytes); at levels 1 and 2 a name beyond ASCII is written a second
// time in the UTF-16 headers 0x44/0x45, so that a reader that knows those
// headers gets the exact name whatever it makes of the legacy bytes
// (libarchive takes legacy names for UTF-8 and fails on code page 932 ones:
// docs/names.md).
// A symbolic link is a "-lhd-" entry named "name|target" with its link mode.
#include <algorithm>
#include <string>

#include "base/safety_check.h"
#include "format/crc16.h"
#include "format/dos_time.h"
#include "format/endian.h"
#include "format/header.h"
#include "format/header_constants.h"
#include "format/methods.h"
#include "format/names.h"

namespace lha {
namespace {

constexpr uint16_t kDefaultFileMode = kModeFile | 0644;
constexpr uint16_t kDefaultDirectoryMode = kModeDirectory | 0755;
constexpr uint16_t kLinkMode = kModeSymlink | 0777;

struct SplitPath {
  std::string directory;  // stored form: components each followed by 0xFF
  std::string name;       // stored form of the last component (with "|target" for a link)
  // The same in UTF-16LE (folders each followed by the unit 0xFFFF); empty
  // for an ASCII name, and for one that is not UTF-8.
  std::string utf16Directory;
  std::string utf16Name;
};

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The legacy bytes of a name's parts; throws when the chosen encoding cannot
// hold them.
std::vector<std::string> legacyName(const std::vector<std::string>& parts, NameEncoding names) {
  std::optional<std::vector<std::string>> bytes = encodeNameParts(parts, names);
  SAFETY_CHECK(bytes.has_value(), Unsupported, "name cannot be written in the chosen encoding");
  return std::move(*bytes);
}

SplitPath splitPath(const Member& m, NameEncoding names) {
  SplitPath s;
  std::string path = m.path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (m.kind == MemberKind::Directory) {
    // A directory is all directory part.
    dir = path;
    last.clear();
  }
  if (m.kind == MemberKind::Symlink) {
    // "name|target" is split at its last "/" like any path, as Unix LHAs
    // do: readers join the directory and name parts before they look for "|".
    std::string full = last + "|" + m.linkTarget;
    const size_t cut = full.rfind('/');
    if (cut != std::string::npos) {
      dir += (dir.empty() ? "" : "/") + full.substr(0, cut);
      full.erase(0, cut + 1);
    }
    last = full;
  }
  std::vector<std::string> parts;  // the folders, then the name
  std::string folders;             // UTF-8, each followed by "/"
  size_t begin = 0;
  while (begin < dir.size()) {
    size_t end = dir.find('/', begin);
    if (end == std::string::npos) end = dir.size();
    if (end > begin) {
      parts.push_back(dir.substr(begin, end - begin));
      folders += parts.back() + "/";
    }
    begin = end + 1;
  }
  parts.push_back(last);
  parts = legacyName(parts, names);
  s.name = parts.back();
  parts.pop_back();
  for (const std::string& folder : parts) s.directory += folder + kPathSeparator;
  if (!isAscii(folders + last) && isValidUtf8(folders + last)) {
    s.utf16Name = utf8ToUtf16Name(last);
    s.utf16Directory = utf8ToUtf16Name(folders);
  }
  return s;
}

uint16_t modeOf(const Member& m) {
  if (m.kind == MemberKind::Symlink) return kLinkMode;
  const uint16_t type = m.kind == MemberKind::Directory ? kModeDirectory : kModeFile;
  if (m.unixMode) return static_cast<uint16_t>((*m.unixMode & 07777) | type);
  return m.kind == MemberKind::Directory ? kDefaultDirectoryMode : kDefaultFileMode;
}

std::string methodOf(const Member& m) {
  if (m.kind != MemberKind::File) return std::string(kDirectoryMethod);
  return m.method.size() == 5 ? m.method : std::string(kStoredMethod);
}

void putMethod(std::vector<uint8_t>& b, const Member& m) {
  const std::string method = methodOf(m);
  b.insert(b.end(), method.begin(), method.end());
}

void putExtension(std::vector<uint8_t>& b, uint8_t type, const std::string& body) {
  // The size of this header went into the previous one's last two bytes.
  const size_t size = 1 + body.size() + 2;
  store16(&b[b.size() - 2], static_cast<uint16_t>(size));
  put8(b, type);
  b.insert(b.end(), body.begin(), body.end());
  put16(b, 0);
}

void putUtf16Names(std::vector<uint8_t>& b, const SplitPath& s) {
  if (!s.utf16Name.empty()) putExtension(b, extension::kUtf16Name, s.utf16Name);
  if (!s.utf16Directory.empty()) putExtension(b, extension::kUtf16Directory, s.utf16Directory);
}

std::string bytes16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string bytes32(uint32_t v) { return bytes16(static_cast<uint16_t>(v)) + bytes16(static_cast<uint16_t>(v >> 16)); }
std::string bytes64(uint64_t v) { return bytes32(static_cast<uint32_t>(v)) + bytes32(static_cast<uint32_t>(v >> 32)); }

uint8_t checksum(const std::vector<uint8_t>& b) {
  uint8_t sum = 0;
  for (size_t i = 2; i < b.size(); ++i) sum = static_cast<uint8_t>(sum + b[i]);
  return sum;
}

std::vector<uint8_t> level0(const Member& m, NameEncoding names) {
  // One name field: the path with MS-DOS separators; a link's target after
  // "|" as it stands.
  std::string path = m.path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::replace(path.begin(), path.end(), '/', '\\');
  if (m.kind == MemberKind::Symlink) path += "|" + m.linkTarget;
  if (m.kind == MemberKind::Directory) path += '\\';  // readers expect a directory's name to end so
  path = legacyName({path}, names).front();
  SAFETY_CHECK(path.size() <= 221, Unsupported, "name too long for a level 0 header");
  std::vector<uint8_t> b;
  put16(b, 0);  // size and checksum, set below
  putMethod(b, m);
  put32(b, static_cast<uint32_t>(m.packedSize));
  put32(b, static_cast<uint32_t>(m.originalSize));
  put32(b, unixToDosTime(m.mtime));
  put8(b, m.kind == MemberKind::Directory ? kDosDirectory : kDosArchive);
  put8(b, 0);
  put8(b, static_cast<uint8_t>(path.size()));
  b.insert(b.end(), path.begin(), path.end());
  put16(b, m.crc);
  put8(b, os::kUnix);
  put8(b, 0);
  put32(b, clampToUnix32(m.mtime));
  put16(b, modeOf(m));
  put16(b, 0);  // uid and gid: ownership is not recorded
  put16(b, 0);
  b[0] = static_cast<uint8_t>(b.size() - 2);
  b[1] = checksum(b);
  return b;
}

std::vector<uint8_t> level1(const Member& m, const SplitPath& s) {
  // A name too long for the base header's length byte moves to a file-name
  // extended header.
  const bool nameInBase = s.name.size() <= 200;
  std::vector<uint8_t> b;
  put16(b, 0);
  putMethod(b, m);
  put32(b, 0);  // skip size, set below
  put32(b, static_cast<uint32_t>(m.originalSize));
  put32(b, unixToDosTime(m.mtime));
  put8(b, kDosArchive);
  put8(b, 1);
  put8(b, static_cast<uint8_t>(nameInBase ? s.name.size() : 0));
  if (nameInBase) b.insert(b.end(), s.name.begin(), s.name.end());
  put16(b, m.crc);
  put8(b, os::kUnix);
  put16(b, 0);
  const size_t baseSize = b.size();
  if (!nameInBase) putExtension(b, extension::kFileName, s.name);
  if (!s.directory.empty()) putExtension(b, extension::kDirectory, s.directory);
  putUtf16Names(b, s);
  putExtension(b, extension::kUnixMode, bytes16(modeOf(m)));
  putExtension(b, extension::kUnixTime, bytes32(clampToUnix32(m.mtime)));
  const uint64_t extensions = b.size() - baseSize;
  store32(&b[7], static_cast<uint32_t>(m.packedSize + extensions));
  b[0] = static_cast<uint8_t>(baseSize - 2);
  uint8_t sum = 0;
  for (size_t i = 2; i < baseSize; ++i) sum = static_cast<uint8_t>(sum + b[i]);
  b[1] = sum;
  return b;
}

// pad: the common header carries one byte more than the CRC.
std::vector<uint8_t> level2(const Member& m, const SplitPath& s, bool sizes64, bool pad = false) {
  std::vector<uint8_t> b;
  put16(b, 0);  // total size, set below
  putMethod(b, m);
  put32(b, static_cast<uint32_t>(m.packedSize));
  put32(b, static_cast<uint32_t>(m.originalSize));
  put32(b, clampToUnix32(m.mtime));
  put8(b, kDosArchive);
  put8(b, 2);
  put16(b, m.crc);
  put8(b, os::kUnix);
  put16(b, 0);
  putExtension(b, extension::kCommon, pad ? bytes16(0) + '\0' : bytes16(0));  // the header's CRC, set below
  const size_t crcAt = 27;
  putExtension(b, extension::kFileName, s.name);
  if (!s.directory.empty()) putExtension(b, extension::kDirectory, s.directory);
  putUtf16Names(b, s);
  putExtension(b, extension::kUnixMode, bytes16(modeOf(m)));
  if (sizes64) putExtension(b, extension::kSizes64, bytes64(m.packedSize) + bytes64(m.originalSize));
  if (!fitsUnix32(m.mtime)) {
    // Before 1970 or after 2106: the time field holds the nearest end of its
    // range, the Windows times (creation, last write, last access) the time.
    const std::string fileTime = bytes64(unixToFileTime(m.mtime));
    putExtension(b, extension::kWindowsTimes, fileTime + fileTime + fileTime);
  }
  // A total whose low byte is 0 would read as the end marker. The byte that
  // avoids it goes inside the common header rather than after the last
  // extended header, so that readers which walk the extended headers and
  // readers which trust the total agree on where the data starts.
  if ((b.size() & 0xFF) == 0 && !pad) return level2(m, s, sizes64, true);
  SAFETY_CHECK(b.size() <= 0xFFFF, Unsupported, "name too long for a header");
  store16(&b[0], static_cast<uint16_t>(b.size()));
  store16(&b[crcAt], crc16(b.data(), b.size()));
  return b;
}

}  // namespace

std::vector<uint8_t> buildHeader(const Member& member, int level, bool sizes64, NameEncoding names) {
  switch (level) {
    case 0:
      SAFETY_CHECK(!sizes64, Unsupported, "a level 0 header cannot hold sizes of 4 GiB or more");
      return level0(member, names);
    case 1:
      // Level 1 readers take the sizes from the base header only.
      SAFETY_CHECK(!sizes64, Unsupported, "a level 1 header cannot hold sizes of 4 GiB or more");
      return level1(member, splitPath(member, names));
    case 2: return level2(member, splitPath(member, names), sizes64);
  }
  throw Error(ErrorKind::Unsupported, "header level " + std::to_string(level) + " cannot be written");
}

}  // namespace lha
