// Checks on the texts that the library hands back.
#pragma once

#include <string>

#include "base/utf8.h"

namespace testsupport {

inline bool validUtf8(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t code;
    bool valid;
    pos += unlha::decodeUtf8(text, pos, code, valid);
    if (!valid) return false;
  }
  return true;
}

}  // namespace testsupport
