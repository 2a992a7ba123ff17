// Decoding and encoding UTF-8 one character at a time, shared by the name
// rules, the case folding and the display of names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unlha {

// Decodes one UTF-8 character at text[pos]. Returns its length in bytes (1 to
// 4) and sets `code`; for a byte that does not start a valid, shortest-form
// character returns 1 and sets `valid` to false (code = the byte).
size_t decodeUtf8(std::string_view text, size_t pos, char32_t& code, bool& valid);

// Appends the UTF-8 form of `code`.
void appendUtf8(std::string& out, char32_t code);

}  // namespace unlha
