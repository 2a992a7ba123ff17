#include "report_checks.h"

#include "scratch_tree.h"

namespace fuzzsupport {

bool cleanUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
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
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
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
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '\xE2') continue;
    const auto second = static_cast<unsigned char>(text[i + 1]), third = static_cast<unsigned char>(text[i + 2]);
    if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) return true;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return true;
  }
  return false;
}

}  // namespace

void checkReport(const std::string& report, const std::string& context) {
  if (!cleanUtf8(report)) fail("report is not clean UTF-8", context);
  if (holdsBidiControl(report)) fail("report shows a bidirectional control raw", context);
  const size_t firstLine = report.find('\n');
  if ((firstLine == std::string::npos ? report.size() : firstLine) > kFirstLineBytes)
    fail("report's first line is longer than " + std::to_string(kFirstLineBytes) + " bytes", context);
}

}  // namespace fuzzsupport
