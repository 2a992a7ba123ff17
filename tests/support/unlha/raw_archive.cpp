/*
 * Builds LHA archives in memory at header levels 0, 1 and 2, without checking names or sizes, so
 * that tests can store what they like. Levels 1 and 2 share partsOf(), which turns a member into a
 * method, a file name and a list of extended headers; each level then lays these out and fills in
 * its own sizes and checksum. Level 0 keeps the path in one field and has its own member writer,
 * which also serves data packed elsewhere. Each archive ends with a zero byte where the next
 * header would start.
 */
#include "unlha/raw_archive.h"

#include "format/crc16.h"

namespace testsupport {

namespace {

// Low byte first, as in all number fields here; higher bits are cut off.
void put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

uint16_t crcOf(const std::string& bytes) {
  return lha::crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The size field is not included, because levels 1 and 2 put it in different places. Both count
// its two bytes: a permission header is 3 bytes here and is announced as 5.
std::string extended(uint8_t type, const std::string& data) {
  std::string header;
  header += static_cast<char>(type);
  header += data;
  return header;
}

// What levels 1 and 2 store of a member: the name split into folder (0xFF
// separated) and file, the method, the mode and the extended headers after
// the name.
struct Parts {
  std::string folder, file, method;
  bool stored = false;
  std::vector<std::string> extensions;  // each: type and data
  bool fileNameHeader = false;          // an extension of type 0x01 is given
};

Parts partsOf(const RawMember& m) {
  Parts p;
  const bool link = !m.linkTarget.empty();
  p.stored = !link && !m.directory;
  p.method = p.stored ? "-lh0-" : "-lhd-";
  p.file = m.name;
  const size_t slash = m.name.rfind('/');
  if (slash != std::string::npos) {
    p.folder = m.name.substr(0, slash + 1);
    p.file = m.name.substr(slash + 1);
  }
  // A folder has no file part: "a/b" becomes folder "a/b/" and an empty file name, while a file
  // "a/b" splits into "a/" and "b".
  if (m.directory) {
    p.folder = m.name + "/";
    p.file.clear();
  }
  // Only the folder is converted, so slashes in a link's target stay as they are.
  for (char& c : p.folder)
    if (c == '/') c = '\xFF';
  if (link) p.file += "|" + m.linkTarget;
  uint16_t mode = m.mode;
  if (link) mode = 0120777;
  // A mode without the folder type, such as the default 0100644, is replaced whole; one that has
  // it keeps its permissions.
  if (m.directory && (mode & 0170000) != 040000) mode = 040755;
  if (!p.folder.empty()) p.extensions.push_back(extended(0x02, p.folder));
  std::string perm;
  put16(perm, mode);
  p.extensions.push_back(extended(0x50, perm));
  for (const auto& [type, data] : m.extensions) {
    p.extensions.push_back(extended(type, data));
    p.fileNameHeader = p.fileNameHeader || type == 0x01;
  }
  return p;
}

}  // namespace

std::string rawLevel2Archive(const std::vector<RawMember>& members) {
  std::string archive;
  for (const RawMember& m : members) {
    Parts p = partsOf(m);
    std::vector<std::string> ext;
    ext.push_back(extended(0x00, std::string(2, '\0')));  // header CRC, patched below
    if (!p.fileNameHeader) ext.push_back(extended(0x01, p.file));
    ext.insert(ext.end(), p.extensions.begin(), p.extensions.end());

    std::string header;
    header += std::string(2, '\0');  // total size, patched below
    header += p.method;
    put32(header, p.stored ? static_cast<uint32_t>(m.data.size()) : 0);
    put32(header, p.stored ? static_cast<uint32_t>(m.data.size()) : 0);
    put32(header, m.mtime);
    header += '\x20';
    header += '\x02';
    put16(header, p.stored ? crcOf(m.data) : 0);
    header += m.osId;
    size_t crcAt = 0;
    for (size_t i = 0; i < ext.size(); ++i) {
      put16(header, static_cast<uint32_t>(ext[i].size() + 2));
      // The CRC value starts after the type byte. The fixed fields take 24 bytes and the size
      // field two more, so this is offset 27.
      if (i == 0) crcAt = header.size() + 1;
      header += ext[i];
    }
    put16(header, 0);
    // The first header byte is the low half of the size, and a zero there would read as the end
    // marker. A header of 256 bytes grows to 257 and starts with 1.
    if ((header.size() & 0xFF) == 0) header += '\0';
    header[0] = static_cast<char>(header.size() & 0xFF);
    header[1] = static_cast<char>((header.size() >> 8) & 0xFF);
    // The CRC covers the whole header with the sizes filled in and its own field still zero, so it
    // has to be computed last and patched in after.
    const uint16_t headerCrc = crcOf(header);
    header[crcAt] = static_cast<char>(headerCrc & 0xFF);
    header[crcAt + 1] = static_cast<char>(headerCrc >> 8);
    archive += header;
    if (p.stored) archive += m.data;
  }
  archive += '\0';
  return archive;
}

std::string rawLevel1Archive(const std::vector<RawMember>& members) {
  std::string archive;
  for (const RawMember& m : members) {
    const Parts p = partsOf(m);
    const std::string file = p.fileNameHeader ? std::string() : p.file;
    std::string extensions;  // each followed by the next one's size
    for (size_t i = 0; i < p.extensions.size(); ++i) {
      extensions += p.extensions[i];
      // The chain runs one step ahead: each header is followed by the size of the next, and 0 ends
      // it. The first size stands in the base header.
      put16(extensions, i + 1 < p.extensions.size() ? static_cast<uint32_t>(p.extensions[i + 1].size() + 2) : 0);
    }
    std::string body;  // from offset 2
    body += p.method;
    // At level 1 this field counts the extended headers along with the data. Five bytes of data
    // with just a permission header give 5 + 5 = 10, while the original size stays 5.
    put32(body, static_cast<uint32_t>((p.stored ? m.data.size() : 0) + extensions.size()));
    put32(body, p.stored ? static_cast<uint32_t>(m.data.size()) : 0);
    put32(body, (uint32_t{0x5121} << 16) | 0x6000);
    body += '\x20';
    body += '\x01';
    body += static_cast<char>(file.size());
    body += file;
    put16(body, p.stored ? crcOf(m.data) : 0);
    body += m.osId;
    put16(body, p.extensions.empty() ? 0 : static_cast<uint32_t>(p.extensions[0].size() + 2));
    // The checksum is the sum of the base header's bytes modulo 256, without the size and checksum
    // bytes before them or the extended headers after.
    uint8_t sum = 0;
    for (char c : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    // The size is a single byte. The fixed fields take 25 bytes of the body, so a file name can
    // have at most 230.
    archive += std::string(1, static_cast<char>(body.size())) + static_cast<char>(sum) + body + extensions;
    if (p.stored) archive += m.data;
  }
  archive += '\0';
  return archive;
}

namespace {

// One level-0 member: `packed` under `method`, with the size and CRC of
// `original`.
std::string level0Member(const std::string& method, const std::string& name, const std::string& packed,
                         const std::string& original, const std::string& area = {}) {
  std::string body;  // from offset 2
  body += method;
  put32(body, static_cast<uint32_t>(packed.size()));
  put32(body, static_cast<uint32_t>(original.size()));
  put32(body, (uint32_t{0x5121} << 16) | 0x6000);  // 2020-09-01 12:00:00
  body += '\x20';
  body += '\x00';
  // The size byte below limits the name too: with 22 fixed bytes it can have 233 bytes, or 221
  // beside the 12-byte Unix area.
  body += static_cast<char>(name.size());
  body += name;
  put16(body, crcOf(original));
  body += area;
  uint8_t sum = 0;
  for (char c : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return std::string(1, static_cast<char>(body.size())) + static_cast<char>(sum) + body + packed;
}

}  // namespace

std::string rawPackedArchive(const std::string& method, const std::string& name, const std::string& packed,
                             const std::string& original) {
  return level0Member(method, name, packed, original) + std::string(1, '\0');
}

std::string rawLevel0Archive(const std::vector<RawMember>& members) {
  std::string archive;
  for (const RawMember& m : members) {
    std::string area;
    if (m.unixArea) {
      const bool link = !m.linkTarget.empty();
      area += 'U';
      area += '\0';
      put32(area, m.mtime);
      // Links and folders get fixed modes here; only a file's own mode is used.
      put16(area, link ? 0120777 : m.directory ? 040755 : m.mode);
      put32(area, 0);  // uid, gid
    }
    const std::string name = m.linkTarget.empty() ? m.name : m.name + "|" + m.linkTarget;
    archive += level0Member(m.directory || !m.linkTarget.empty() ? "-lhd-" : "-lh0-", name, m.data, m.data, area);
  }
  archive += '\0';
  return archive;
}

}  // namespace testsupport
