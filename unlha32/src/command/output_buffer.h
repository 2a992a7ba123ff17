// Puts a report into the caller's buffer: never a byte past `size`, always a
// final NUL, and a report that does not fit cut at a character boundary with
// a last line telling how many bytes were left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace unlha {

// The closing line of a cut report, for `omitted` bytes left out.
std::string omissionLine(uint64_t omitted);

// Writes `report` into output[0..size). Does nothing when size <= 0 or output
// is null.
void writeOutput(std::string_view report, char* output, int32_t size);

}  // namespace unlha
