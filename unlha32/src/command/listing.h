// The table of contents that `l` reports: a header of Japanese column titles,
// one line per member, a totals line. Every line fits 80 display columns; a
// name too wide for its column gets lines of its own above the member's
// figures.
//
//     原サイズ  圧縮サイズ 圧縮率 日付       時刻     方式  CRC  名前
//   ---------- ---------- ------ ---------- -------- ----- ---- -------------------
//        18092       6542  36.2% 2024-05-01 12:00:00 -lh5- 1A2B gpl-2
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "command/byte_total.h"
#include "format/member.h"

namespace unlha {

constexpr int kListingColumns = 80;

// Unix seconds as local "YYYY-MM-DD HH:MM:SS", remembering the last hour
// looked up: localtime_r() takes a lock and reads the time zone's settings
// on every call, and the members of an archive mostly fall into few hours.
class LocalTimes {
 public:
  std::string text(int64_t seconds);

 private:
  bool lookUp(int64_t seconds, std::tm& parts);

  int64_t hourStart_ = INT64_MIN;
  bool linear_ = false;  // the hour's local times are its first one's plus the seconds
  std::tm first_{};      // the local time of the hour's first second
};

class Listing {
 public:
  // The column titles and the rule under them.
  std::string header() const;
  // The member's line(s), each ending in "\n"; adds it to the totals.
  std::string member(const lha::Member& member);
  // The rule and the totals line.
  std::string totals() const;

 private:
  uint64_t count_ = 0;
  ByteSum original_ = 0;
  ByteSum packed_ = 0;
  LocalTimes times_;
};

// Packed size as a percentage of the original, "36.2%"; "" when there is no
// original size to compare with.
std::string ratioText(ByteSum packed, ByteSum original);

// Unix seconds as local "YYYY-MM-DD HH:MM:SS".
std::string localTimeText(int64_t seconds);

}  // namespace unlha
