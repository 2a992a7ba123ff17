// Parsing member headers of levels 0 to 3 (all integers little-endian).
//
//   off  level 0/1                         level 2/3
//   0    header size H (bytes from 2)      total header size (2 bytes); level 3: 4, the word size
//   1    checksum of those H bytes         (high byte of the size)
//   2    method "-lh5-"                    method
//   7    packed size (level 1: skip size)  packed size
//   11   original size                     original size
//   15   MS-DOS time and date (local)      Unix time (UTC)
//   19   MS-DOS attribute                  reserved / attribute
//   20   level                             level
//   21   name length N, name, CRC-16      CRC-16 (2), OS ID (1), first extended header's size
//        level 0: optional Unix part       (2 bytes; level 3: total size (4) at 24, first size (4) at 28)
//        level 1: OS ID, first extended
//        header's size (last 2 of H)
//
// Extended headers: type (1 byte), data, size of the next one (2 bytes; 4 at
// level 3; 0 ends the list). At level 1 they follow the base header and are
// counted in the skip size; at levels 2 and 3 they lie inside the header.
//
// Safety: the whole header is read into a buffer bounded by kMaxHeaderSize
// before any field is looked at, and every offset into it goes through
// SAFETY_CHECK, so no size field can move a read outside the header or make
// an allocation larger than that bound.
#include <algorithm>
#include <cstring>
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

// What the extended headers say, before it is merged into the member.
struct Extensions {
  std::optional<std::string> fileName;
  std::optional<std::string> directory;  // raw bytes, 0xFF separated
  std::optional<uint16_t> headerCrc;
  size_t headerCrcOffset = 0;
  std::optional<uint16_t> dosAttribute;
  std::optional<uint16_t> unixMode;
  std::optional<int64_t> unixTime;
  std::optional<int64_t> windowsTime;
  std::optional<uint64_t> packedSize64;
  std::optional<uint64_t> originalSize64;
  std::optional<std::string> comment;
  std::optional<std::string> note;       // the Amiga file note
  std::optional<std::string> utf16Name;  // UTF-16LE, unchecked
  std::optional<std::string> utf16Directory;
};

void readExtension(Extensions& ext, const uint8_t* data, size_t size, size_t offsetInHeader) {
  const uint8_t type = data[0];
  const uint8_t* body = data + 1;
  const size_t length = size;  // bytes of the body (after the type)
  const std::string text(reinterpret_cast<const char*>(body), length);
  switch (type) {
    case extension::kCommon:
      if (length >= 2) {
        ext.headerCrc = load16(body);
        ext.headerCrcOffset = offsetInHeader + 1;
      }
      break;
    case extension::kFileName: ext.fileName = text; break;
    case extension::kDirectory: ext.directory = text; break;
    case extension::kComment: ext.comment = text; break;
    case extension::kAmigaNote: ext.note = text; break;
    case extension::kUtf16Name: ext.utf16Name = text; break;
    case extension::kUtf16Directory: ext.utf16Directory = text; break;
    case extension::kDosAttribute:
      if (length >= 2) ext.dosAttribute = load16(body);
      break;
    case extension::kWindowsTimes:
      if (length >= 16) ext.windowsTime = fileTimeToUnix(load64(body + 8));  // last write
      break;
    case extension::kSizes64:
      if (length >= 16) {
        ext.packedSize64 = load64(body);
        ext.originalSize64 = load64(body + 8);
      }
      break;
    case extension::kUnixMode:
      if (length >= 2) ext.unixMode = load16(body);
      break;
    case extension::kUnixTime:
      if (length >= 4) ext.unixTime = load32(body);
      break;
    default:  // owners and anything unknown: skipped by size
      break;
  }
}

// Walks the extended headers that start at `start` of header (levels 2 and
// 3), reading each one into `ext`; returns where the chain ends.
// None may run past the bytes fetched.
size_t walkInnerExtensions(Extensions& ext, const std::vector<uint8_t>& header, size_t start, uint64_t firstSize,
                           size_t sizeWidth) {
  size_t at = start;
  uint64_t size = firstSize;
  while (size != 0) {
    SAFETY_CHECK(size >= 1 + sizeWidth, Corrupt, "extended header too small");
    SAFETY_CHECK(at <= header.size() && size <= header.size() - at, Corrupt, "extended header runs past the header");
    readExtension(ext, &header[at], static_cast<size_t>(size - 1 - sizeWidth), at);
    const uint8_t* next = &header[at + size - sizeWidth];
    at += static_cast<size_t>(size);
    size = sizeWidth == 2 ? load16(next) : load32(next);
  }
  return at;
}

// The level-0 area after the CRC, as far as its writer can be told: the Unix
// LHAs' 'U' part, the OS-9/68K tool's 16 bytes starting with 'K', and the
// OS-9 (6809) tool's 22 or more bytes, whose OS-9 attribute byte 0xCC and
// twice-stored time mark them.
char levelZeroAreaOs(const uint8_t* area, size_t size) {
  if (size >= 12 && area[0] == os::kUnix) return os::kUnix;
  if (size == 16 && area[0] == os::kOs9_68k) return os::kOs9_68k;
  if (size >= 22 && area[9] == 0xCC && area[1] == area[17] && area[2] == area[18]) return os::kOs9;
  return os::kNone;
}

// Only these OS IDs stand for systems whose tools stored names in capitals.
bool storesCapitals(char osId) {
  return osId == os::kNone || osId == os::kMsDos || osId == os::kOs2 || osId == os::kAtari;
}

class Parser {
 public:
  Parser(const ReadAt& read, uint64_t offset, NameEncoding names) : read_(read), offset_(offset), names_(names) {}

  std::optional<Member> parse() {
    uint8_t first[2];
    const size_t got = read_(offset_, first, 2);
    if (got == 0 || first[0] == 0) return std::nullopt;  // end of file or end marker
    if (first[0] == kCpmEndOfFile && onlyCpmPaddingFollows()) return std::nullopt;
    SAFETY_CHECK(got == 2, Truncated, "header cut short");
    // The level sits at offset 20 for every level; it decides how big the
    // header is.
    fetch(header_, 0, 22);
    member_.headerOffset = offset_;
    member_.method.assign(reinterpret_cast<const char*>(&header_[2]), 5);
    SAFETY_CHECK(looksLikeHeader(header_.data(), header_.size()), Corrupt, "not a member header");
    member_.headerLevel = header_[20];
    switch (member_.headerLevel) {
      case 0:
      case 1: parseLevel01(); break;
      case 2:
      case 3: parseLevel23(); break;
    }
    finishNames();
    return member_;
  }

 private:
  // PMarc pads its archives to whole 128-byte CP/M records with 0x1A; one
  // without the end marker then ends in that padding.
  bool onlyCpmPaddingFollows() {
    uint8_t rest[kCpmRecord];
    const size_t n = read_(offset_, rest, sizeof rest);
    return n < sizeof rest && std::all_of(rest, rest + n, [](uint8_t b) { return b == kCpmEndOfFile; });
  }

  // Reads header bytes [from, to) of this member into `into` (resized to `to`).
  void fetch(std::vector<uint8_t>& into, uint64_t from, uint64_t to) {
    SAFETY_CHECK(to <= kMaxHeaderSize, Corrupt, "header too large");
    into.resize(static_cast<size_t>(to));
    const size_t want = static_cast<size_t>(to - from);
    SAFETY_CHECK(read_(offset_ + from, into.data() + from, want) == want, Truncated, "header cut short");
  }

  void parseLevel01() {
    const size_t h = header_[0];
    const size_t baseSize = h + 2;
    SAFETY_CHECK(baseSize >= 24, Corrupt, "header too small");
    fetch(header_, 22, baseSize);
    uint8_t sum = 0;
    for (size_t i = 2; i < baseSize; ++i) sum = static_cast<uint8_t>(sum + header_[i]);
    SAFETY_CHECK(sum == header_[1], Corrupt, "header checksum mismatch");

    const size_t nameLength = header_[21];
    SAFETY_CHECK(22 + nameLength + 2 <= baseSize, Corrupt, "name runs past the header");
    name_.assign(reinterpret_cast<const char*>(&header_[22]), nameLength);
    // Amiga tools append the file's note after a 0 byte.
    const size_t nul = name_.find('\0');
    if (nul != std::string::npos) {
      comment_ = name_.substr(nul + 1);
      name_.resize(nul);
    }
    member_.crc = load16(&header_[22 + nameLength]);
    member_.mtime = dosTimeToUnix(load32(&header_[15]));
    member_.dosAttribute = header_[19];
    member_.originalSize = load32(&header_[11]);
    const uint64_t sizeField = load32(&header_[7]);
    size_t rest = 24 + nameLength;  // first byte after the CRC

    if (member_.headerLevel == 0) {
      member_.packedSize = sizeField;
      member_.dataOffset = offset_ + baseSize;
      const uint8_t* area = &header_[rest];
      const size_t areaSize = baseSize - rest;
      if (isPmarcMethod(member_.method)) {
        // PMarc keeps the member's comment there, raw text.
        member_.osId = os::kNone;
        if (areaSize > 0) comment_.assign(reinterpret_cast<const char*>(area), areaSize);
        return;
      }
      member_.osId = levelZeroAreaOs(area, areaSize);
      // Unix LHAs append 'U', a version byte, mtime (4), mode (2), uid, gid.
      if (member_.osId == os::kUnix) {
        member_.mtime = load32(area + 2);
        member_.unixMode = load16(area + 6);
      }
      return;
    }

    SAFETY_CHECK(baseSize >= rest + 3, Corrupt, "level 1 header too small");
    member_.osId = static_cast<char>(header_[rest]);
    // The extended headers follow the base header; each names the next one's
    // size in its last two bytes.
    uint64_t extensionsSize = 0;
    uint64_t size = load16(&header_[baseSize - 2]);
    std::vector<uint8_t> ext;
    while (size != 0) {
      SAFETY_CHECK(size >= 3, Corrupt, "extended header too small");
      SAFETY_CHECK(extensionsSize + size <= kMaxHeaderSize, Corrupt, "extended headers too large");
      ext.resize(static_cast<size_t>(size));
      SAFETY_CHECK(read_(offset_ + baseSize + extensionsSize, ext.data(), ext.size()) == ext.size(), Truncated,
                   "extended header cut short");
      readExtension(extensions_, ext.data(), ext.size() - 3, 0);
      extensionsSize += size;
      size = load16(&ext[ext.size() - 2]);
    }
    if (extensions_.packedSize64) {
      member_.packedSize = *extensions_.packedSize64;
    } else {
      SAFETY_CHECK(extensionsSize <= sizeField, Corrupt, "extended headers larger than the skip size");
      member_.packedSize = sizeField - extensionsSize;
    }
    member_.dataOffset = offset_ + baseSize + extensionsSize;
    applyExtensions(false);
  }

  void parseLevel23() {
    uint64_t total;
    uint64_t firstSize;
    size_t start;
    size_t sizeWidth;
    if (member_.headerLevel == 2) {
      fetch(header_, 22, 26);
      total = load16(&header_[0]);
      firstSize = load16(&header_[24]);
      start = 26;
      sizeWidth = 2;
    } else {
      fetch(header_, 22, 32);
      SAFETY_CHECK(load16(&header_[0]) == 4, Corrupt, "level 3 header with a word size other than 4");
      total = load32(&header_[24]);
      firstSize = load32(&header_[28]);
      start = 32;
      sizeWidth = 4;
    }
    SAFETY_CHECK(total >= start, Corrupt, "header too small");
    total = headerLengthByChain(total, start, firstSize, sizeWidth);

    member_.crc = load16(&header_[21]);
    member_.osId = static_cast<char>(header_[23]);
    member_.mtime = load32(&header_[15]);
    member_.dosAttribute = header_[19];
    member_.packedSize = load32(&header_[7]);
    member_.originalSize = load32(&header_[11]);
    member_.dataOffset = offset_ + total;

    if (extensions_.headerCrc) {
      std::vector<uint8_t> copy = header_;
      store16(&copy[extensions_.headerCrcOffset], 0);
      SAFETY_CHECK(crc16(copy.data(), copy.size()) == *extensions_.headerCrc, Corrupt, "header CRC mismatch");
    }
    if (extensions_.packedSize64) member_.packedSize = *extensions_.packedSize64;
    applyExtensions(true);
  }

  // Fetches the header and works out its true length from where the chain
  // of extended headers ends. Writers pad a header whose size would have a
  // low byte of 0 by one byte after the chain; the OS-9/68K LHA writes a
  // level-2 size 2 short (counted from offset 2, as at level 0), so there
  // the chain may end 2 bytes past the size. Any other end is corruption.
  uint64_t headerLengthByChain(uint64_t size, size_t start, uint64_t firstSize, size_t sizeWidth) {
    const bool twoShort = sizeWidth == 2 && static_cast<char>(header_[23]) == os::kOs9_68k;
    fetch(header_, start, size);
    if (twoShort) {
      // Two bytes more where the file has them; a shorter header_ just
      // makes a chain that needs them run past it.
      header_.resize(static_cast<size_t>(size + 2));
      const size_t got = read_(offset_ + size, &header_[static_cast<size_t>(size)], 2);
      header_.resize(static_cast<size_t>(size + got));
    }
    // The walk that finds the chain's end also reads the extended headers:
    // each one's data is copied out, so cutting header_ afterwards loses none.
    const size_t end = walkInnerExtensions(extensions_, header_, start, firstSize, sizeWidth);
    if (end == size || end + 1 == size) {
      header_.resize(static_cast<size_t>(size));
      return size;
    }
    SAFETY_CHECK(twoShort && end == size + 2, Corrupt, "extended headers end inside the header");
    return size + 2;
  }

  void applyExtensions(bool unixTimeInBase) {
    const Extensions& e = extensions_;
    if (e.originalSize64) member_.originalSize = *e.originalSize64;
    if (e.dosAttribute) member_.dosAttribute = static_cast<uint8_t>(*e.dosAttribute);
    if (e.unixMode) member_.unixMode = *e.unixMode;
    if (e.unixTime)
      member_.mtime = *e.unixTime;
    else if (e.windowsTime && (!unixTimeInBase || !fitsUnix32(*e.windowsTime)))
      member_.mtime = *e.windowsTime;  // level 2/3: where the 32-bit field could not hold it
    if (e.fileName) name_ = *e.fileName;
    if (e.directory) directory_ = *e.directory;
    if (e.comment)
      comment_ = *e.comment;
    else if (e.note)
      comment_ = *e.note;
  }

  // Joins the directory and the name, decodes them to UTF-8 (docs/names.md)
  // and works out the member's kind.
  void finishNames() {
    // The legacy fields: the folders of a 0x02 header, then the name field.
    // Level 0 and 1 name fields may separate folders with 0xFF as well (the
    // Unix LHA writes them so); 0xFF is no byte of a Shift-JIS character.
    std::vector<std::string> stored;
    if (directory_) {
      const std::string& d = *directory_;
      for (size_t begin = 0; begin < d.size();) {
        size_t end = d.find(kPathSeparator, begin);
        if (end == std::string::npos) end = d.size();
        if (end > begin) stored.push_back(d.substr(begin, end - begin));
        begin = end + 1;
      }
    }
    if (member_.headerLevel <= 1) std::replace(name_.begin(), name_.end(), kPathSeparator, '\\');
    stored.push_back(name_);
    const DecodedName legacy = decodeNameParts(stored, member_.osId, names_);
    std::string name = legacy.parts.back();
    std::vector<std::string> folders(legacy.parts.begin(), legacy.parts.end() - 1);
    // The UTF-16 headers hold the exact name; each one that is valid
    // replaces its legacy counterpart.
    bool exact = false;
    if (extensions_.utf16Directory)
      if (const auto d = utf16NameToUtf8(*extensions_.utf16Directory)) {
        folders.assign(1, *d);
        exact = true;
      }
    if (extensions_.utf16Name)
      if (const auto n = utf16NameToUtf8(*extensions_.utf16Name)) {
        name = *n;
        exact = true;
      }
    std::string path;
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      if (!path.empty() && path.back() != '/') path += '/';
      path += folder;
    }
    if (!name.empty()) {
      if (!path.empty() && path.back() != '/') path += '/';
      path += name;
    }
    // A link is "name|target"; the target may reach into the directory part.
    const bool isLink = member_.unixMode && (*member_.unixMode & kModeTypeMask) == kModeSymlink;
    if (isLink) {
      const size_t bar = path.find('|');
      if (bar != std::string::npos) {
        member_.linkTarget = path.substr(bar + 1);
        path.resize(bar);
      }
      member_.kind = MemberKind::Symlink;
    } else if (member_.method == kDirectoryMethod) {
      member_.kind = MemberKind::Directory;
    } else if (member_.headerLevel == 0 && (member_.dosAttribute & kDosDirectory)) {
      // OS/2's LH/2 keeps a folder's extended attributes as a level-0
      // member of the folder's name with the folder bit: it stands for the
      // folder, and later members go inside it.
      member_.kind = MemberKind::Directory;
    }
    // Either separator, in the name and in a link's target alike; a
    // directory's name may end with one.
    for (std::string* text : {&path, &member_.linkTarget})
      for (char& c : *text)
        if (c == '\\') c = '/';
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // MS-DOS, OS/2 and Atari tools stored names in capitals; a path without
    // a single small letter from such an archive is shown in small letters,
    // as Unix tools do. Every other system kept the case it was given, and
    // so did a UTF-16 name; bytes that decode to nothing stay as they are.
    if (storesCapitals(member_.osId) && legacy.decoded && !exact &&
        std::none_of(path.begin(), path.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      for (char& c : path)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // An empty path is left for the reader to report: the header's sizes
    // still lead to the next member.
    member_.path = std::move(path);
    if (!comment_.empty()) member_.comment = decodeNameParts({comment_}, member_.osId, names_).parts[0];
  }

  const ReadAt& read_;
  const uint64_t offset_;
  const NameEncoding names_;
  std::vector<uint8_t> header_;
  Member member_;
  Extensions extensions_;
  std::string name_;
  std::optional<std::string> directory_;
  std::string comment_;
};

}  // namespace

bool looksLikeHeader(const uint8_t* b, size_t size) {
  auto methodChar = [](uint8_t c) { return c > 0x20 && c < 0x7F; };
  return size >= 22 && b[2] == '-' && methodChar(b[3]) && methodChar(b[4]) && methodChar(b[5]) && b[6] == '-' &&
         b[20] <= 3;
}

std::optional<Member> parseHeader(const ReadAt& read, uint64_t offset, NameEncoding names) {
  return Parser(read, offset, names).parse();
}

}  // namespace lha
