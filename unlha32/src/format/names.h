// Member names: valid UTF-8 is taken as UTF-8, anything else as code page 932
// (Shift-JIS as Windows extends it). Writing, a name goes out in code page 932
// when every character has a form there that reads back as the same name, and
// in UTF-8 otherwise.
#pragma once

#include <string>
#include <string_view>

namespace lha {

bool isValidUtf8(std::string_view bytes);

// Bytes of a stored name to UTF-8. Bytes that are neither UTF-8 nor code page
// 932 come out as U+FFFD, so every name has some readable form.
std::string nameToUtf8(std::string_view stored);

// A UTF-8 name to the bytes to store.
std::string nameFromUtf8(std::string_view utf8);

}  // namespace lha
