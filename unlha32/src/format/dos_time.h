// MS-DOS date and time (local time, 2-second steps) and Windows FILETIME
// (100 ns since 1601, UTC), converted to and from Unix seconds.
#pragma once

#include <cstdint>

namespace lha {

// time in the low word, date in the high word, as the headers hold them.
int64_t dosTimeToUnix(uint32_t dosDateTime);
uint32_t unixToDosTime(int64_t unixSeconds);

int64_t fileTimeToUnix(uint64_t fileTime);

}  // namespace lha
