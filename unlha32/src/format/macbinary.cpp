// Recognising a MacBinary I header (see macbinary.h). Its fields are
// big-endian:
//
//   0x00 0 | 0x01 name length L (1..63) | 0x02 name, zero after L bytes
//   0x41 type, creator | 0x49 Finder flags | 0x4A 0 | 0x4B icon position,
//   window | 0x51 protected | 0x52 0 | 0x53 data fork length | 0x57 resource
//   fork length | 0x5B creation time | 0x5F modification time (seconds
//   since 1904) | 0x63..0x7F 0 (MacBinary II puts its fields there)
#include "format/macbinary.h"

#include <algorithm>
#include <string>

#include "format/header_constants.h"
#include "format/names.h"

namespace lha {
namespace {

constexpr size_t kNameField = 63;
constexpr uint32_t kSecondsFrom1904To1970 = 2082844800u;

uint32_t loadBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

bool isZero(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

}  // namespace

std::optional<MacBinaryFork> macBinaryFork(const uint8_t* head, uint64_t streamSize, std::string_view fileName) {
  if (streamSize < kMacBinaryHeader) return std::nullopt;
  if (head[0x00] != 0 || head[0x4A] != 0 || head[0x52] != 0 || !isZero(head + 0x63, head + kMacBinaryHeader))
    return std::nullopt;
  const size_t nameLength = head[0x01];
  if (nameLength == 0 || nameLength > kNameField || !isZero(head + 2 + nameLength, head + 2 + kNameField))
    return std::nullopt;
  const std::string name(reinterpret_cast<const char*>(head + 2), nameLength);
  if (decodeNameParts({name}, os::kMacintosh, NameEncoding::Auto).parts[0] != fileName) return std::nullopt;
  const uint64_t dataFork = loadBig32(head + 0x53);
  const uint64_t resourceFork = loadBig32(head + 0x57);
  const uint64_t unpadded = kMacBinaryHeader + dataFork + resourceFork;
  const uint64_t padded = (unpadded + kMacBinaryHeader - 1) / kMacBinaryHeader * kMacBinaryHeader;
  if (streamSize != padded) return std::nullopt;
  if (loadBig32(head + 0x5F) < kSecondsFrom1904To1970) return std::nullopt;
  return MacBinaryFork{kMacBinaryHeader, dataFork > 0 ? dataFork : resourceFork};
}

}  // namespace lha
