// The figures the progress window shows beside the member and the bar: how
// far the work is, how much of it is done, how fast it goes and how long it
// will take yet. Pure formatting; the window keeps the clock.
#pragma once

#include <QString>
#include <cstdint>

namespace core {

// Bytes for people: "512 バイト", "1.5 KB", "12.0 MB", "3.2 GB" (1 KB is 1,024
// bytes).
QString bytesText(uint64_t bytes);

// A time still to wait, rounded up: "5 秒", "2 分 10 秒", "1 時間 5 分".
QString durationText(uint64_t seconds);

struct ProgressFigures {
  int percent = 0;  // 0 to 100, rounded down: 100 only when all is done
  QString amounts;  // "42%（1.2 MB / 3.0 MB）"
  QString pace;     // "毎秒 5.1 MB、残り 約 12 秒", or that it is still being measured
};

// `done` of `total` bytes (total > 0), `seconds` after the total became
// known, when `doneAtStart` bytes were already done.
ProgressFigures progressFigures(uint64_t done, uint64_t total, double seconds, uint64_t doneAtStart = 0);

}  // namespace core
