// MS-DOS and Windows time stamps (see dos_time.h).
#include "format/dos_time.h"

#include <ctime>

namespace lha {

// A DOS stamp packs, from the low bit up, seconds halved (5 bits), minutes (6), hours (5), day
// (5), month (4) and years since 1980 (7). 0x00210000 is thus day 1, month 1, year 0: local
// midnight on 1980-01-01.
int64_t dosTimeToUnix(uint32_t v) {
  std::tm tm{};
  tm.tm_sec = static_cast<int>((v & 0x1F) * 2);
  tm.tm_min = static_cast<int>((v >> 5) & 0x3F);
  tm.tm_hour = static_cast<int>((v >> 11) & 0x1F);
  tm.tm_mday = static_cast<int>((v >> 16) & 0x1F);
  tm.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
  tm.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
  // -1 lets mktime decide from the local zone's rules whether daylight time applied; 0 would put
  // summer stamps an hour off.
  tm.tm_isdst = -1;
  // Fields out of range (day 0, month 0 or 13...) are normalised by mktime;
  // a stamp that still fails becomes the epoch.
  const std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

uint32_t unixToDosTime(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
  // Seven bits of year end at 2107.
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  const uint32_t date = (static_cast<uint32_t>(tm.tm_year - 80) << 9) | (static_cast<uint32_t>(tm.tm_mon + 1) << 5) |
                        static_cast<uint32_t>(tm.tm_mday);
  // Halving drops an odd second: 59 is stored as 29 and reads back as 58.
  const uint32_t time = (static_cast<uint32_t>(tm.tm_hour) << 11) | (static_cast<uint32_t>(tm.tm_min) << 5) |
                        static_cast<uint32_t>(tm.tm_sec / 2);
  return (date << 16) | time;
}

namespace {
constexpr int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970
constexpr uint64_t kFileTimeUnits = 10000000;      // of 100 ns in a second
// The last Unix second whose FILETIME fits 64 bits: 1844674407370 - 11644473600 = 1833029933770.
constexpr int64_t kFileTimeLast = static_cast<int64_t>(UINT64_MAX / kFileTimeUnits) - kEpochDifference;
}  // namespace

int64_t fileTimeToUnix(uint64_t fileTime) { return static_cast<int64_t>(fileTime / kFileTimeUnits) - kEpochDifference; }

uint64_t unixToFileTime(int64_t unixSeconds) {
  // Both limits are tested before the addition, so the sum can neither go negative nor overflow.
  if (unixSeconds <= -kEpochDifference) return 0;
  if (unixSeconds >= kFileTimeLast) return static_cast<uint64_t>(kFileTimeLast + kEpochDifference) * kFileTimeUnits;
  return static_cast<uint64_t>(unixSeconds + kEpochDifference) * kFileTimeUnits;
}

// Compared while still 64 bits wide; a bare cast would turn 0x100000000 into 0.
uint32_t clampToUnix32(int64_t unixSeconds) {
  if (unixSeconds < 0) return 0;
  if (unixSeconds > kUnix32Last) return static_cast<uint32_t>(kUnix32Last);
  return static_cast<uint32_t>(unixSeconds);
}

bool headerHoldsTime(int level, int64_t unixSeconds) {
  if (fitsUnix32(unixSeconds)) return true;
  return level >= 2 && unixSeconds >= -kEpochDifference && unixSeconds <= kFileTimeLast;
}

}  // namespace lha
