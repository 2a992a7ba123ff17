// Escaping and column counting for the reports. The width table follows the
// East Asian Width property's wide (W) and full-width (F) ranges; half-width
// katakana (U+FF61..U+FF9F) stay one column, as in the fonts the listing is
// made for.
#include "command/display_text.h"

#include "base/utf8.h"

namespace unlha {

namespace {

struct Range {
  char32_t first, last;
};

// The table keeps its columns lined up by hand.
// clang-format off
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF},
    {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};
// clang-format on

constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char32_t code) {
  for (const Range& r : ranges)
    if (code >= r.first && code <= r.last) return true;
  return false;
}

bool isControl(char32_t code) { return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F); }

// Format characters (General Category Cf): invisible, and some of them
// reorder the text around them. A right-to-left override turns
// "f<U+202E>txt.exe" into what reads as "fexe.txt", so none is shown raw.
constexpr Range kFormat[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// The line and paragraph separators (categories Zl, Zp) break a line where
// a reader or a text widget sees them, as a line feed does.
bool isSeparator(char32_t code) { return code == 0x2028 || code == 0x2029; }

bool isHidden(char32_t code) {
  return isControl(code) || (code >= 0xAD && (inRanges(kFormat, code) || isSeparator(code)));
}

// One display unit: a character, or the escape sequence that stands for it.
struct Unit {
  size_t begin, length;
  int width;
};

template <typename F>
void forEachUnit(std::string_view text, F&& visit) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t code;
    bool valid;
    const size_t length = decodeUtf8(text, pos, code, valid);
    visit(Unit{pos, length, valid ? characterWidth(code) : 1});
    pos += length;
  }
}

}  // namespace

namespace {

// True when every byte is printable ASCII, which escapeControls() keeps as
// it is: nearly every name and figure of a listing.
bool plainAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

}  // namespace

void appendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char escape[] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
  out.append(escape, sizeof escape);
}

std::string escapeControls(std::string_view text) {
  if (plainAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t code;
    bool valid;
    const size_t length = decodeUtf8(text, pos, code, valid);
    if (!valid) {
      appendHex(out, static_cast<unsigned char>(text[pos]));
    } else if (isHidden(code)) {
      for (size_t i = 0; i < length; ++i) appendHex(out, static_cast<unsigned char>(text[pos + i]));
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

int characterWidth(char32_t code) {
  if (code < 0x300) return 1;
  if (inRanges(kZero, code)) return 0;
  return inRanges(kWide, code) ? 2 : 1;
}

int displayWidth(std::string_view text) {
  int width = 0;
  for (size_t pos = 0; pos < text.size();) {
    // An ASCII byte is one column, whatever it is.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++width;
      ++pos;
      continue;
    }
    char32_t code;
    bool valid;
    const size_t length = decodeUtf8(text, pos, code, valid);
    width += valid ? characterWidth(code) : 1;
    pos += length;
  }
  return width;
}

std::vector<std::string> splitToColumns(std::string_view text, int columns) {
  std::vector<std::string> pieces(1);
  int used = 0;
  // An escape sequence "\xHH" is kept whole: it is four units of width one.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length = 0;
    int width = 0;
    if (text[pos] == '\\' && pos + 3 < text.size() && text[pos + 1] == 'x') {
      length = 4, width = 4;
    } else {
      forEachUnit(text.substr(pos, 4), [&](const Unit& unit) {
        if (length == 0) length = unit.length, width = unit.width;
      });
    }
    if (used + width > columns && used > 0) {
      pieces.emplace_back();
      used = 0;
    }
    pieces.back().append(text.substr(pos, length));
    used += width;
    pos += length;
  }
  return pieces;
}

std::string padRight(std::string_view text, int columns) {
  std::string out(text);
  const int width = displayWidth(text);
  if (width < columns) out.append(static_cast<size_t>(columns - width), ' ');
  return out;
}

std::string padLeft(std::string_view text, int columns) {
  const int width = displayWidth(text);
  std::string out;
  if (width < columns) out.assign(static_cast<size_t>(columns - width), ' ');
  out.append(text);
  return out;
}

}  // namespace unlha
