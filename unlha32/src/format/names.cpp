// Name encodings (see names.h). The byte encodings go through glibc's iconv,
// which the engine relies on already, as it relies on glibc for the rest of
// the system interface; it knows every code page that LHA tools wrote.
// Converters are opened once per thread: iconv_open is slow, and a converter
// keeps state between calls, so it must not be shared by threads.
#include "format/names.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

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

  // Converts all of `in`; false when a sequence has no form in the target,
  // or is no sequence of the source (or the converter is missing).
  bool convert(std::string_view in, std::string& out) {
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
      if (errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// The byte encodings a name may be read in: the ones a caller can choose,
// and the Atari ST character set, which only the rule picks.
enum class Charset { Utf8, Cp932, EucJp, Latin1, Cp437, AtariSt };

const char* iconvName(Charset c) {
  switch (c) {
    case Charset::Cp932: return "CP932";
    case Charset::EucJp: return "EUC-JP";
    case Charset::Latin1: return "ISO-8859-1";
    case Charset::Cp437:
    case Charset::AtariSt: return "IBM437";
    case Charset::Utf8: break;
  }
  return "UTF-8";
}

constexpr size_t kCharsets = 6;

// One converter per charset, direction and thread, opened when first used.
Converter& converter(Charset c, bool toUtf8) {
  thread_local std::array<std::unique_ptr<Converter>, 2 * kCharsets> converters;
  std::unique_ptr<Converter>& slot = converters[static_cast<size_t>(c) * 2 + (toUtf8 ? 1 : 0)];
  if (!slot)
    slot = toUtf8 ? std::make_unique<Converter>("UTF-8", iconvName(c))
                  : std::make_unique<Converter>(iconvName(c), "UTF-8");
  return *slot;
}

bool decode(Charset c, std::string_view in, std::string& out) {
  if (c == Charset::Utf8) {
    if (!isValidUtf8(in)) return false;
    out.assign(in);
    return true;
  }
  if (!converter(c, true).convert(in, out)) return false;
  // The Atari ST set agrees with code page 437 in its accented letters
  // (0x80 to 0xA5) but for 0x9E, its sharp s.
  if (c == Charset::AtariSt)
    for (size_t at = 0; (at = out.find("\xE2\x82\xA7", at)) != std::string::npos;) out.replace(at, 3, "\xC3\x9F");
  return true;
}

Charset charsetOf(NameEncoding e) {
  switch (e) {
    case NameEncoding::Cp932: return Charset::Cp932;
    case NameEncoding::EucJp: return Charset::EucJp;
    case NameEncoding::Latin1: return Charset::Latin1;
    case NameEncoding::Cp437: return Charset::Cp437;
    case NameEncoding::Utf8:
    case NameEncoding::Auto: break;
  }
  return Charset::Utf8;
}

// The encodings that a header's OS ID allows, most likely first.
std::vector<Charset> candidates(char osId, NameEncoding chosen) {
  if (chosen != NameEncoding::Auto) return {charsetOf(chosen)};
  switch (osId) {
    case 'U': return {Charset::Utf8, Charset::Cp932};
    case 'A': return {Charset::Latin1};
    case 'a': return {Charset::AtariSt};
    default: return {Charset::Cp932, Charset::Cp437};
  }
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::optional<NameEncoding> nameEncodingNamed(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != '-' && c != '_') t += lower(c);
  if (t == "cp932" || t == "sjis" || t == "shiftjis" || t == "windows31j") return NameEncoding::Cp932;
  if (t == "eucjp") return NameEncoding::EucJp;
  if (t == "utf8") return NameEncoding::Utf8;
  if (t == "iso88591" || t == "latin1") return NameEncoding::Latin1;
  if (t == "cp437" || t == "ibm437") return NameEncoding::Cp437;
  if (t == "auto") return NameEncoding::Auto;
  return std::nullopt;
}

bool isValidUtf8(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    char32_t code;
    bool valid;
    pos += unlha::decodeUtf8(s, pos, code, valid);
    if (!valid) return false;
  }
  return true;
}

DecodedName decodeNameParts(const std::vector<std::string>& stored, char osId, NameEncoding chosen) {
  DecodedName name;
  name.parts.resize(stored.size());
  for (Charset c : candidates(osId, chosen)) {
    bool all = true;
    for (size_t i = 0; i < stored.size() && all; ++i) all = decode(c, stored[i], name.parts[i]);
    if (all) return name;
  }
  name.parts = stored;
  name.decoded = false;
  return name;
}

std::optional<std::string> utf16NameToUtf8(std::string_view utf16) {
  if (utf16.empty() || utf16.size() % 2 != 0) return std::nullopt;
  const auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<uint8_t>(utf16[2 * i]) | (static_cast<uint8_t>(utf16[2 * i + 1]) << 8));
  };
  const size_t units = utf16.size() / 2;
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    if (u == 0xFFFF) {
      out += '/';
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return std::nullopt;
      const char16_t low = unit(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      unlha::appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      unlha::appendUtf8(out, u);
    }
  }
  return out;
}

std::string utf8ToUtf16Name(std::string_view utf8) {
  std::string out;
  const auto put = [&](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t code;
    bool valid;
    pos += unlha::decodeUtf8(utf8, pos, code, valid);
    if (code == '/') {
      put(0xFFFF);
    } else if (code >= 0x10000) {
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put(code);
    }
  }
  return out;
}

namespace {

// One part in code page 932, when a Unix header's reader gets the same name
// back: the bytes must not pass for UTF-8 (unless they are the UTF-8 bytes,
// as for ASCII), and they must convert back to this very text.
std::optional<std::string> readableCp932(const std::string& part) {
  std::string bytes;
  if (!converter(Charset::Cp932, false).convert(part, bytes)) return std::nullopt;
  if (bytes == part) return bytes;
  std::string back;
  if (isValidUtf8(bytes) || !decode(Charset::Cp932, bytes, back) || back != part) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::vector<std::string>> encodeNameParts(const std::vector<std::string>& parts, NameEncoding chosen) {
  const bool utf8 = std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return isValidUtf8(p); });
  if (chosen == NameEncoding::Utf8) return utf8 ? std::optional(parts) : std::nullopt;
  std::vector<std::string> out(parts.size());
  if (chosen != NameEncoding::Auto) {
    if (!utf8) return std::nullopt;
    for (size_t i = 0; i < parts.size(); ++i)
      if (!converter(charsetOf(chosen), false).convert(parts[i], out[i])) return std::nullopt;
    return out;
  }
  // One encoding for the whole name: a reader decides by all its parts.
  if (!utf8) return parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto bytes = readableCp932(parts[i]);
    if (!bytes) return parts;
    out[i] = *bytes;
  }
  return out;
}

std::string nameFromUtf8(std::string_view utf8) {
  return encodeNameParts({std::string(utf8)}, NameEncoding::Auto)->front();
}

}  // namespace lha
