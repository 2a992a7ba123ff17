// Name encodings through glibc's iconv (see names.h). Converters are opened
// once per thread: iconv_open is slow, and a converter keeps state between
// calls, so it must not be shared by threads.
#include "format/names.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "base/utf8.h"

namespace lha {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; false when a sequence has no form in the target
  // (or the converter is missing). With `replace`, a bad input byte becomes
  // U+FFFD instead (for a UTF-8 target).
  bool convert(std::string_view in, std::string& out, bool replace) {
    out.clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[256];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      if (!replace) return false;
      out += "\xEF\xBF\xBD";
      ++src;
      --srcLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& fromCp932() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& toCp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    char32_t code;
    bool valid;
    pos += unlha::decodeUtf8(s, pos, code, valid);
    if (!valid) return false;
  }
  return true;
}

std::string nameToUtf8(std::string_view stored) {
  if (isValidUtf8(stored)) return std::string(stored);
  std::string out;
  fromCp932().convert(stored, out, true);
  return out;
}

std::string nameFromUtf8(std::string_view utf8) {
  std::string cp932;
  if (!toCp932().convert(utf8, cp932, false)) return std::string(utf8);
  // Code page 932 only when a reader gets the same name back: the bytes must
  // not pass for UTF-8 (unless they are the UTF-8 bytes, as for ASCII), and
  // they must convert back to this very text.
  if (cp932 == utf8) return cp932;
  if (isValidUtf8(cp932)) return std::string(utf8);
  std::string back;
  if (!fromCp932().convert(cp932, back, false) || back != utf8) return std::string(utf8);
  return cp932;
}

}  // namespace lha
