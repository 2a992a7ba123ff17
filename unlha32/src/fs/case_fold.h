// Letter case as a case-ignoring file system sees it, and the UTF-8 decoding
// that the name rules share.
//
// Names on Linux are bytes. Where they are valid UTF-8 we fold them character
// by character (one character to one character, as a lower-case mapping does);
// bytes that are not UTF-8 are compared as they stand. Nothing here allocates
// more than the folded copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace unlha {

// Decodes one UTF-8 character at text[pos]. Returns its length in bytes (1 to
// 4) and sets `code`; for a byte that does not start a valid, shortest-form
// character returns 1 and sets `valid` to false (code = the byte).
size_t decodeUtf8(std::string_view text, size_t pos, char32_t& code, bool& valid);

// Appends the UTF-8 form of `code`.
void appendUtf8(std::string& out, char32_t code);

// The lower-case form of one character (Latin, Greek, Cyrillic, Armenian,
// Georgian, full-width Latin and the Latin supplements); other characters map
// to themselves.
char32_t foldCase(char32_t code);

// The whole text with every character folded; invalid bytes kept as they are.
std::string foldCase(std::string_view text);

// True when the two names differ at most in letter case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace unlha
