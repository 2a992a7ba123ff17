// Case folding by ranges: the alphabets that have letter case are laid out in
// Unicode either as two parallel blocks (capital block, small block at a fixed
// distance) or as alternating pairs (capital at an even or odd code point, its
// small letter right after). Both shapes are a table row each.
#include "command/case_fold.h"

#include "base/utf8.h"

namespace unlha {

namespace {

// A block of capitals [first, last] whose small letters lie `delta` higher.
struct Shift {
  char32_t first, last;
  int32_t delta;
};

constexpr Shift kShifts[] = {
    {0x0041, 0x005A, 32},   {0x00C0, 0x00D6, 32}, {0x00D8, 0x00DE, 32}, {0x0388, 0x038A, 37}, {0x038E, 0x038F, 63},
    {0x0391, 0x03A1, 32},   {0x03A3, 0x03AB, 32}, {0x0400, 0x040F, 80}, {0x0410, 0x042F, 32}, {0x0531, 0x0556, 48},
    {0x10A0, 0x10C5, 7264}, {0x2160, 0x216F, 16}, {0x24B6, 0x24CF, 26}, {0xFF21, 0xFF3A, 32},
};

// Alternating pairs within [first, last]: a capital on every code point of
// the given parity (0 even, 1 odd), its small letter one higher.
struct Pairs {
  char32_t first, last;
  int parity;
};

constexpr Pairs kPairs[] = {
    {0x0100, 0x012F, 0}, {0x0132, 0x0137, 0}, {0x0139, 0x0148, 1}, {0x014A, 0x0177, 0}, {0x0179, 0x017E, 1},
    {0x01CD, 0x01DC, 1}, {0x01DE, 0x01EF, 0}, {0x01F8, 0x021F, 0}, {0x0222, 0x0233, 0}, {0x0246, 0x024F, 0},
    {0x03D8, 0x03EF, 0}, {0x0460, 0x0481, 0}, {0x048A, 0x04BF, 0}, {0x04C1, 0x04CE, 1}, {0x04D0, 0x052F, 0},
    {0x1E00, 0x1E95, 0}, {0x1EA0, 0x1EFF, 0},
};

// Letters that fit neither shape.
struct Single {
  char32_t from, to;
};

constexpr Single kSingles[] = {
    {0x0130, 0x0069}, {0x0178, 0x00FF}, {0x01C4, 0x01C6}, {0x01C5, 0x01C6}, {0x01C7, 0x01C9},
    {0x01C8, 0x01C9}, {0x01CA, 0x01CC}, {0x01CB, 0x01CC}, {0x01F1, 0x01F3}, {0x01F2, 0x01F3},
    {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x03C2, 0x03C3}, {0x04C0, 0x04CF}, {0x1E9E, 0x00DF},
};

}  // namespace

char32_t foldCase(char32_t code) {
  if (code < 0x80) return (code >= 'A' && code <= 'Z') ? code + 32 : code;
  for (const Shift& s : kShifts)
    if (code >= s.first && code <= s.last) return static_cast<char32_t>(code + s.delta);
  for (const Pairs& p : kPairs)
    if (code >= p.first && code <= p.last && static_cast<int>(code & 1) == p.parity) return code + 1;
  for (const Single& s : kSingles)
    if (code == s.from) return s.to;
  return code;
}

std::string foldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {  // the common case, without decoding
      out += static_cast<char>((lead >= 'A' && lead <= 'Z') ? lead + 32 : lead);
      ++pos;
      continue;
    }
    char32_t code;
    bool valid;
    const size_t length = decodeUtf8(text, pos, code, valid);
    if (valid)
      appendUtf8(out, foldCase(code));
    else
      out += text[pos];
    pos += length;
  }
  return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return foldCase(a) == foldCase(b);
}

}  // namespace unlha
