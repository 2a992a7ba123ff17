// The listing for programs (`l -f1`): one line per member, its fields
// separated by tabs, every text escaped so that it holds no tab, no line
// break and no byte that is not UTF-8. docs/listing-format.md describes it.
//
// clang-format off
//   unlha-listing	1
//   member	docs/a.txt	file		18092	6542	-lh5-	1A2B	2024-05-01T03:00:00Z	U	2	100644	20	
//   total	1	18092	6542
// clang-format on
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command/byte_total.h"
#include "format/member.h"

namespace unlha {

// The version in the first line; it grows only when a field changes its
// meaning (new fields are added at the end of a line, and readers skip them).
constexpr int kListingFieldsVersion = 1;

class ListingFields {
 public:
  // "unlha-listing\t1\n"
  std::string header() const;
  // The member's line, ending in "\n"; adds it to the totals.
  std::string member(const lha::Member& member);
  // "total\t<count>\t<original>\t<packed>\n"
  std::string totals() const;

 private:
  uint64_t count_ = 0;
  ByteSum original_ = 0;
  ByteSum packed_ = 0;
};

// A text as one field: "\\" for a backslash, "\t", "\n" and "\r", "\xHH" for
// every other byte below 0x20, DEL, the bytes of C1 controls and bytes that
// are not UTF-8. Every other character as it is. Reversible: each escape
// stands for exactly one byte.
std::string escapeField(std::string_view text);

// A name, link target or comment as its field: escapeField, and where the
// escapes make a text longer than kShownTextBytes longer still, that text
// cut to kShownTextBytes in its middle with kCutMark where the middle was,
// so that the listing grows no faster than the archive. A text that needs
// no escapes stays whole however long.
std::string listedText(std::string_view text);

// What stands where a field was cut: an escape that escapeField never
// writes, so that a reader tells a cut field.
inline constexpr std::string_view kCutMark = "\\…";

// Where a field holds kCutMark read as an escape (not "\\\\" before "…"):
// where it was cut; npos when it was not.
size_t findCutMark(std::string_view field);

// The stored text of a field: escapeField undone. An escape it does not know
// (a lone "\\" at the end, "\\q") stands for its characters as written.
std::string unescapeField(std::string_view field);

// Unix seconds as UTC in ISO 8601, "2024-05-01T03:00:00Z".
std::string isoTimeText(int64_t seconds);

}  // namespace unlha
