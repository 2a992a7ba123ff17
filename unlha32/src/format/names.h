// Member names between their stored bytes and UTF-8 (docs/names.md has the
// whole rule).
//
// Reading: the UTF-16 headers give the name when they are valid. Otherwise the
// header's OS ID decides which encodings may hold the legacy name: Unix names
// are UTF-8, or code page 932 (Shift-JIS as Windows extends it) when they are
// not UTF-8; Amiga names ISO-8859-1; Atari names the Atari ST character set;
// every other system code page 932, or code page 437 when the bytes are not
// code page 932. A chosen encoding replaces that list. Bytes that decode in no
// encoding of the list are kept as they are: the name is then not UTF-8, and
// the listing shows those bytes as \xHH.
//
// Writing: code page 932 where it holds the name and reads back as the same
// name, otherwise the name's own bytes (UTF-8, or whatever the file system
// gave); the header writer adds the UTF-16 headers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lha {

// The encodings a caller may name for one call's names. Auto follows the rule
// above.
enum class NameEncoding { Auto, Cp932, EucJp, Utf8, Latin1, Cp437 };

// "cp932", "euc-jp", "utf-8", "iso-8859-1", "cp437" (and the aliases that
// docs/names.md lists), in any case; nothing for any other text.
std::optional<NameEncoding> nameEncodingNamed(std::string_view text);

bool isValidUtf8(std::string_view bytes);

// Decodes the stored parts of one header's name (folders and file name, a
// comment) to UTF-8, all in the same encoding: the first of the list for
// `osId` (or `chosen`) in which every part decodes. When none does, the parts
// come back as stored, and `decoded` is false.
struct DecodedName {
  std::vector<std::string> parts;
  bool decoded = true;
};
DecodedName decodeNameParts(const std::vector<std::string>& stored, char osId, NameEncoding chosen);

// A UTF-16LE name of the 0x44/0x45 headers to UTF-8; the code unit 0xFFFF
// becomes "/". Nothing when the data is empty, has an odd length or holds a
// surrogate without its partner.
std::optional<std::string> utf16NameToUtf8(std::string_view utf16le);

// The parts of one name (UTF-8, or raw bytes read from the file system) to
// their legacy stored form, all in one encoding. Auto: code page 932 when it
// holds every part and each reads back as it (see names.cpp), else the bytes
// as they are. A chosen encoding: the parts in it; nothing when it cannot
// hold one of them.
std::optional<std::vector<std::string>> encodeNameParts(const std::vector<std::string>& parts, NameEncoding chosen);

// A valid UTF-8 name to UTF-16LE; "/" becomes the separator 0xFFFF.
std::string utf8ToUtf16Name(std::string_view utf8);

// The legacy bytes of a one-part name by the default rule.
std::string nameFromUtf8(std::string_view utf8);

}  // namespace lha
