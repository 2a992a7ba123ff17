// Wildcard patterns of the command language: "*" any run of characters, "?"
// exactly one character, every other character itself ignoring letter case.
// "*.*" and "*" match every name, with or without a dot.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unlha {

// True when the text holds "*" or "?".
bool hasWildcard(std::string_view text);

class Pattern {
 public:
  explicit Pattern(std::string_view text);

  bool matches(std::string_view name) const;
  bool matchesEverything() const { return everything_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::vector<char32_t> units_;  // folded characters; kAnyRun, kAnyOne for the wildcards
  bool everything_ = false;
};

}  // namespace unlha
