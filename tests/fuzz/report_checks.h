// Checks on the texts the engine hands back, made independently of the
// engine's own text helpers. A failed check prints and aborts (see fail()).
#pragma once

#include <cstddef>
#include <string>

namespace fuzzsupport {

// Shortest-form UTF-8 without surrogates or code points above U+10FFFF, and
// no control character (C0 but the line feed, DEL, C1).
bool cleanUtf8(const std::string& text);

// The longest first line of a report, without its line break: a 120-byte
// buffer holds it whole with the break and the NUL.
constexpr size_t kFirstLineBytes = 118;

// A report of Unlha: clean UTF-8 (names never reach a terminal raw), no
// bidirectional control shown raw, and a first line of at most
// kFirstLineBytes. `context` is printed with a failure.
void checkReport(const std::string& report, const std::string& context);

}  // namespace fuzzsupport
