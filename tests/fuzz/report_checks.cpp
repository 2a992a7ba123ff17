/*
 * Tests the text of reports and listings, and passes each broken rule to fail together with the
 * caller's context. checkReport works line by line: records of the listing for programs have their
 * tabs replaced, other lines are held to a length and may not show bidirectional controls, and
 * both kinds then go through cleanUtf8. checkListing bounds a listing by the archive's size,
 * splits its member records into fields and returns their names, so that a caller can use them to
 * choose members again. No state is kept between calls.
 */
#include "report_checks.h"

#include <algorithm>
#include <string_view>

#include "scratch_tree.h"

namespace fuzzsupport {

bool cleanUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // Newline is the one control let through. A tab fails, which is why checkReport replaces the
      // tabs of records first.
      if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
      ++i;
      continue;
    }
    size_t length;
    char32_t code;
    if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07;
    } else {
      return false;
    }
    // Comes before the continuation bytes are read, so a sequence cut off by the end of the text
    // fails without reading past it.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length, to refuse characters written longer than needed: C0 80 decodes to 0,
    // below the 0x80 that two bytes must reach.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x80 && code < 0xA0) return false;  // C1 controls
    i += length;
  }
  return true;
}

namespace {

// The bidirectional controls, which reorder what a name shows, as UTF-8:
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069.
bool holdsBidiControl(const std::string& text) {
  // Adding to i instead of subtracting from size() keeps texts shorter than three bytes from
  // wrapping round.
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '\xE2') continue;
    const auto second = static_cast<unsigned char>(text[i + 1]), third = static_cast<unsigned char>(text[i + 2]);
    if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) return true;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return true;
  }
  return false;
}

bool isRecord(std::string_view line) {
  // The tab is part of each prefix, so an ordinary line that starts with "total " is not taken for
  // a record.
  for (const std::string_view kind : {"unlha-listing\t", "member\t", "total\t"})
    if (line.substr(0, kind.size()) == kind) return true;
  return false;
}

}  // namespace

void checkReport(const std::string& report, const std::string& context) {
  const size_t firstLine = report.find('\n');
  if ((firstLine == std::string::npos ? report.size() : firstLine) > kFirstLineBytes)
    fail("report's first line is longer than " + std::to_string(kFirstLineBytes) + " bytes", context);
  for (size_t begin = 0; begin < report.size();) {
    // Without a further newline, find gives npos and min turns it into the size, so the last line
    // is checked too.
    const size_t end = std::min(report.find('\n', begin), report.size());
    std::string line = report.substr(begin, end - begin);
    begin = end + 1;
    // The records of the listing for programs separate their fields by tabs
    // and hold every character but the controls as it is, for programs.
    if (isRecord(line)) {
      std::replace(line.begin(), line.end(), '\t', ' ');
    } else {
      if (line.size() > kLongestLineBytes)
        fail("a report line of " + std::to_string(line.size()) + " bytes", context.substr(0, 2000));
      if (holdsBidiControl(line)) fail("report shows a bidirectional control raw", context);
    }
    if (!cleanUtf8(line)) fail("report is not clean UTF-8", context);
  }
}

std::vector<std::string> checkListing(const std::string& listing, size_t archiveBytes, const std::string& context) {
  // The fixed 4096 leaves room for headings and totals when the archive is tiny or empty.
  if (listing.size() > kListingGrowth * archiveBytes + 4096)
    fail("a listing of " + std::to_string(listing.size()) + " bytes for an archive of " + std::to_string(archiveBytes),
         context);
  std::vector<std::string> names;
  for (size_t begin = 0; begin < listing.size();) {
    const size_t end = std::min(listing.find('\n', begin), listing.size());
    const std::string_view line = std::string_view(listing).substr(begin, end - begin);
    begin = end + 1;
    if (line.substr(0, 7) != "member\t") continue;
    std::vector<std::string_view> fields;
    // Empty fields are kept, so n tabs give n + 1 fields and the positions used below hold.
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    // Has to precede the loop below, which reads field 13.
    if (fields.size() < 14) fail("a member record of " + std::to_string(fields.size()) + " fields", context);
    // Long text passes if it holds no backslash, the sign of an escape.
    for (const size_t text : {size_t{1}, size_t{3}, size_t{13}})
      if (fields[text].size() > kShownTextBytes && fields[text].find('\\') != std::string_view::npos)
        fail("field " + std::to_string(text) + " of " + std::to_string(fields[text].size()) + " bytes holds escapes",
             context.substr(0, 2000));
    names.emplace_back(fields[1]);
  }
  return names;
}

}  // namespace fuzzsupport
