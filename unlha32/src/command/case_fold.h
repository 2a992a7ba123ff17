// Letter case folded for the matches that ignore it: patterns and the member
// names given in a command. Paths never go through here.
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

// The lower-case form of one character (Latin, Greek, Cyrillic, Armenian,
// Georgian, full-width Latin and the Latin supplements); other characters map
// to themselves.
char32_t foldCase(char32_t code);

// The whole text with every character folded; invalid bytes kept as they are.
std::string foldCase(std::string_view text);

// True when the two names differ at most in letter case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace unlha
