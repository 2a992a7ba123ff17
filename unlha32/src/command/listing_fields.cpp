/*
 * Writes an archive's members as tab-separated lines and converts texts to and from the escaped
 * form of those fields. ListingFields::member adds to the sums that totals prints and nothing
 * resets them, so one object serves one listing, with totals called last. Names, link targets and
 * comments go through listedText, which may cut them. A reader has to call findCutMark on the raw
 * field before unescapeField, because a stored backslash before "…" unescapes to the same
 * characters as the mark.
 */
#include "command/listing_fields.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "base/utf8.h"
#include "command/display_text.h"
#include "command/message.h"

namespace unlha {

namespace {

// These words are part of the format, so they stay English. With no default label, a compiler's
// switch warning can point out a newly added kind.
const char* kindText(lha::MemberKind kind) {
  switch (kind) {
    case lha::MemberKind::Directory: return "folder";
    case lha::MemberKind::Symlink: return "link";
    case lha::MemberKind::File: break;
  }
  return "file";
}

}  // namespace

std::string unescapeField(std::string_view field) {
  const auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(field.size());
  for (size_t pos = 0; pos < field.size(); ++pos) {
    if (field[pos] != '\\' || pos + 1 == field.size()) {
      out += field[pos];
      continue;
    }
    const char next = field[pos + 1];
    // Both characters of a pair are consumed together, so an escaped backslash followed by "n"
    // gives a backslash and an "n", not a line feed.
    const char* plain = next == '\\' ? "\\" : next == 't' ? "\t" : next == 'n' ? "\n" : next == 'r' ? "\r" : nullptr;
    if (plain != nullptr) {
      out += plain;
      ++pos;
    } else if (next == 'x' && pos + 3 < field.size() && hexDigit(field[pos + 2]) >= 0 &&
               hexDigit(field[pos + 3]) >= 0) {
      out += static_cast<char>(hexDigit(field[pos + 2]) * 16 + hexDigit(field[pos + 3]));
      // Three here and one from the loop pass the whole escape: "\x1B" gives 1 * 16 + 11 = 27.
      pos += 3;
    } else {
      // Only the backslash is copied; the next round takes the character after it as ordinary
      // text.
      out += field[pos];
    }
  }
  return out;
}

std::string escapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte == '\\')
        out += "\\\\";
      else if (byte == '\t')
        out += "\\t";
      else if (byte == '\n')
        out += "\\n";
      else if (byte == '\r')
        out += "\\r";
      else if (byte < 0x20 || byte == 0x7F)
        appendHex(out, byte);
      else
        out += static_cast<char>(byte);
      ++pos;
      continue;
    }
    char32_t code = 0;
    bool valid = true;
    const size_t length = decodeUtf8(text, pos, code, valid);
    // A byte that is not UTF-8, and the C1 controls (U+0080 to U+009F), byte
    // by byte.
    if (!valid || code < 0xA0) {
      // U+0085, stored as C2 85, becomes "\xC2\x85", which unescapeField turns back into the same
      // two bytes.
      for (size_t i = 0; i < length; ++i) appendHex(out, static_cast<unsigned char>(text[pos + i]));
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

std::string listedText(std::string_view text) {
  std::string field = escapeField(text);
  // Every escape is longer than what it replaces, so an unchanged size means nothing was escaped.
  // A plain text of 5000 bytes stays whole, while one with a single tab grows to 5001 and is cut.
  if (field.size() <= kShownTextBytes || field.size() <= text.size()) return field;
  return cutMiddle(field, kShownTextBytes, kCutMark);
}

size_t findCutMark(std::string_view field) {
  // Stepping two bytes past each backslash keeps the second half of an escaped backslash from
  // being taken for the start of a mark.
  for (size_t pos = field.find('\\'); pos != std::string_view::npos; pos = field.find('\\', pos + 2))
    if (field.compare(pos, kCutMark.size(), kCutMark) == 0) return pos;
  return std::string_view::npos;
}

std::string isoTimeText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // A time that gmtime_r cannot convert leaves the field empty.
  if (gmtime_r(&t, &parts) == nullptr) return "";
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

std::string ListingFields::header() const { return "unlha-listing\t" + std::to_string(kListingFieldsVersion) + "\n"; }

std::string ListingFields::member(const lha::Member& member) {
  ++count_;
  original_ += member.originalSize;
  packed_ += member.packedSize;

  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", member.crc);
  char attributes[8];
  std::snprintf(attributes, sizeof attributes, "%02X", member.dosAttribute);
  // Stays empty when the member has no Unix mode, which a reader can tell from a mode of 0.
  std::string mode;
  if (member.unixMode) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%o", static_cast<unsigned>(*member.unixMode));
    mode = buffer;
  }
  // The id is one raw byte from the archive, so it is escaped like any text; a tab there would
  // otherwise shift the later fields.
  const std::string os = member.osId == '\0' ? std::string() : escapeField(std::string_view(&member.osId, 1));
  // Readers find fields by position, so a missing value is an empty string, not left out: a file's
  // line has two tabs in a row where a link's target would be.
  const std::string fields[] = {
      "member",
      listedText(member.path),
      kindText(member.kind),
      member.kind == lha::MemberKind::Symlink ? listedText(member.linkTarget) : std::string(),
      std::to_string(member.originalSize),
      std::to_string(member.packedSize),
      escapeField(member.method),
      crc,
      isoTimeText(member.mtime),
      os,
      std::to_string(member.headerLevel),
      mode,
      attributes,
      listedText(member.comment),
  };
  std::string line = fields[0];
  for (size_t i = 1; i < std::size(fields); ++i) line += '\t' + fields[i];
  return line + "\n";
}

std::string ListingFields::totals() const {
  return "total\t" + std::to_string(count_) + "\t" + decimalText(original_) + "\t" + decimalText(packed_) + "\n";
}

}  // namespace unlha
