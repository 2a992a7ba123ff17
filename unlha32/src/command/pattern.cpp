// Matching is the usual greedy scan with one backtrack point (the last "*"),
// linear in practice and at worst the product of the two lengths. Both sides
// are folded to lower case first; bytes that are not UTF-8 become units of
// their own above the code point range, so they only match themselves or "?".
#include "command/pattern.h"

#include "base/utf8.h"
#include "command/case_fold.h"

namespace unlha {

namespace {

constexpr char32_t kAnyRun = 0xFFFFFFFF;
constexpr char32_t kAnyOne = 0xFFFFFFFE;
constexpr char32_t kRawByte = 0x110000;

std::vector<char32_t> foldedUnits(std::string_view text, bool wildcards) {
  std::vector<char32_t> units;
  units.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t code;
    bool valid;
    const size_t length = decodeUtf8(text, pos, code, valid);
    if (!valid)
      units.push_back(kRawByte + static_cast<unsigned char>(text[pos]));
    else if (wildcards && code == '*')
      units.push_back(kAnyRun);
    else if (wildcards && code == '?')
      units.push_back(kAnyOne);
    else
      units.push_back(foldCase(code));
    pos += length;
  }
  return units;
}

}  // namespace

bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

Pattern::Pattern(std::string_view text) : text_(text), units_(foldedUnits(text, true)) {
  everything_ = text == "*" || text == "*.*";
}

bool Pattern::matches(std::string_view name) const {
  if (everything_) return true;
  const std::vector<char32_t> subject = foldedUnits(name, false);
  size_t p = 0, s = 0;
  size_t starP = std::string::npos, starS = 0;
  while (s < subject.size()) {
    if (p < units_.size() && units_[p] == kAnyRun) {
      starP = p++;
      starS = s;
    } else if (p < units_.size() && (units_[p] == kAnyOne || units_[p] == subject[s])) {
      ++p, ++s;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      s = ++starS;
    } else {
      return false;
    }
  }
  while (p < units_.size() && units_[p] == kAnyRun) ++p;
  return p == units_.size();
}

}  // namespace unlha
