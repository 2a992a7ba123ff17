// Checks on the texts the engine hands back, made independently of the
// engine's own text helpers. A failed check prints and aborts (see fail()).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fuzzsupport {

// Shortest-form UTF-8 without surrogates or code points above U+10FFFF, and
// no control character (C0 but the line feed, DEL, C1).
bool cleanUtf8(const std::string& text);

// The longest first line of a report, without its line break: a 120-byte
// buffer holds it whole with the break and the NUL.
constexpr size_t kFirstLineBytes = 118;

// A name or comment is shown in at most this many bytes, however long its
// escapes make it; a line of a report (but a record of the listing for
// programs, which holds a plain name whole) has room for one and its words.
constexpr size_t kShownTextBytes = 4096;
constexpr size_t kLongestLineBytes = kShownTextBytes + 512;

// A report of Unlha: clean UTF-8 (names never reach a terminal raw; tabs
// only between the fields of the records of `l -f1`), a first line of at
// most kFirstLineBytes, and in every line but those records no
// bidirectional control shown raw and at most kLongestLineBytes. `context`
// is printed with a failure.
void checkReport(const std::string& report, const std::string& context);

// The whole listing of `l` or `l -f1` of an archive of `archiveBytes`: no
// larger than kListingGrowth times the archive (and a little), however the
// headers are made; in the records of `l -f1` a name, link target or comment
// longer than kShownTextBytes holds no escape (escapes make a text longer,
// and then it is cut). Returns the names of the member records.
constexpr size_t kListingGrowth = 10;
std::vector<std::string> checkListing(const std::string& listing, size_t archiveBytes, const std::string& context);

}  // namespace fuzzsupport
