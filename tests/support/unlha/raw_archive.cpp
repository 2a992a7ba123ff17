#include "unlha/raw_archive.h"

#include "format/crc16.h"

namespace testsupport {

namespace {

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

std::string extended(uint8_t type, const std::string& data) {
  std::string header;
  header += static_cast<char>(type);
  header += data;
  return header;
}

}  // namespace

std::string rawLevel2Archive(const std::vector<RawMember>& members) {
  std::string archive;
  for (const RawMember& m : members) {
    const bool link = !m.linkTarget.empty();
    const bool stored = !link && !m.directory;
    std::string folder, file = m.name;
    const size_t slash = m.name.rfind('/');
    if (slash != std::string::npos) {
      folder = m.name.substr(0, slash + 1);
      file = m.name.substr(slash + 1);
    }
    if (m.directory) {
      folder = m.name + "/";
      file.clear();
    }
    for (char& c : folder)
      if (c == '/') c = '\xFF';
    if (link) file += "|" + m.linkTarget;
    uint16_t mode = m.mode;
    if (link) mode = 0120777;
    if (m.directory && (mode & 0170000) != 040000) mode = 040755;

    std::vector<std::string> ext;
    ext.push_back(extended(0x00, std::string(2, '\0')));  // header CRC, patched below
    ext.push_back(extended(0x01, file));
    if (!folder.empty()) ext.push_back(extended(0x02, folder));
    std::string perm;
    put16(perm, mode);
    ext.push_back(extended(0x50, perm));

    std::string header;
    header += std::string(2, '\0');  // total size, patched below
    header += stored ? "-lh0-" : "-lhd-";
    put32(header, stored ? static_cast<uint32_t>(m.data.size()) : 0);
    put32(header, stored ? static_cast<uint32_t>(m.data.size()) : 0);
    put32(header, m.mtime);
    header += '\x20';
    header += '\x02';
    put16(header, stored ? crcOf(m.data) : 0);
    header += 'U';
    size_t crcAt = 0;
    for (size_t i = 0; i < ext.size(); ++i) {
      put16(header, static_cast<uint32_t>(ext[i].size() + 2));
      if (i == 0) crcAt = header.size() + 1;
      header += ext[i];
    }
    put16(header, 0);
    if ((header.size() & 0xFF) == 0) header += '\0';
    header[0] = static_cast<char>(header.size() & 0xFF);
    header[1] = static_cast<char>((header.size() >> 8) & 0xFF);
    const uint16_t headerCrc = crcOf(header);
    header[crcAt] = static_cast<char>(headerCrc & 0xFF);
    header[crcAt + 1] = static_cast<char>(headerCrc >> 8);
    archive += header;
    if (stored) archive += m.data;
  }
  archive += '\0';
  return archive;
}

namespace {

// One level-0 member: `packed` under `method`, with the size and CRC of
// `original`. At level 1 the OS ID 'U' and an empty list of extended headers
// follow the CRC.
std::string level0Member(const std::string& method, const std::string& name, const std::string& packed,
                         const std::string& original, int level = 0) {
  std::string body;  // from offset 2
  body += method;
  put32(body, static_cast<uint32_t>(packed.size()));
  put32(body, static_cast<uint32_t>(original.size()));
  put32(body, (uint32_t{0x5121} << 16) | 0x6000);  // 2020-09-01 12:00:00
  body += '\x20';
  body += static_cast<char>(level);
  body += static_cast<char>(name.size());
  body += name;
  put16(body, crcOf(original));
  if (level == 1) {
    body += 'U';
    put16(body, 0);
  }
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
  for (const RawMember& m : members) archive += level0Member(m.directory ? "-lhd-" : "-lh0-", m.name, m.data, m.data);
  archive += '\0';
  return archive;
}

std::string rawLevel1Archive(const std::vector<RawMember>& members) {
  std::string archive;
  for (const RawMember& m : members)
    archive += level0Member(m.directory ? "-lhd-" : "-lh0-", m.name, m.data, m.data, 1);
  archive += '\0';
  return archive;
}

}  // namespace testsupport
