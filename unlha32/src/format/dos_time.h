// MS-DOS date and time (local time, 2-second steps) and Windows FILETIME
// (100 ns since 1601, UTC), converted to and from Unix seconds.
#pragma once

#include <cstdint>

namespace lha {

// time in the low word, date in the high word, as the headers hold them.
int64_t dosTimeToUnix(uint32_t dosDateTime);
uint32_t unixToDosTime(int64_t unixSeconds);

int64_t fileTimeToUnix(uint64_t fileTime);
// Clamped to the FILETIME range (1601 to about 60056).
uint64_t unixToFileTime(int64_t unixSeconds);

// The 32-bit Unix time fields of every header level are read unsigned: they
// hold 1970-01-01 to 2106-02-07. Times outside are clamped to that range.
inline constexpr int64_t kUnix32Last = 0xFFFFFFFF;
inline bool fitsUnix32(int64_t unixSeconds) { return unixSeconds >= 0 && unixSeconds <= kUnix32Last; }
uint32_t clampToUnix32(int64_t unixSeconds);

// True when a header of `level` holds the time exactly: level 2 keeps a
// time outside the 32-bit range in its Windows-times header, levels 0 and 1
// clamp it.
bool headerHoldsTime(int level, int64_t unixSeconds);

}  // namespace lha
