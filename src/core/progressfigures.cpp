/*
 * Turns byte counts and elapsed time into the texts of a progress display. progressFigures limits
 * the counts, then uses bytesText for the amounts and the speed and durationText for the time
 * left; nothing is kept between calls.
 */
#include "core/progressfigures.h"

#include <cmath>

namespace core {

namespace {
// The pace is told once it has been measured over this long: the first
// moments (opening files, filling buffers) say little about the rest.
constexpr double kMeasuredAfter = 1.0;
}  // namespace

QString bytesText(uint64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 バイト").arg(bytes);
  static const char16_t* const kUnits[] = {u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // The bound keeps `unit` inside kUnits; the largest uint64_t ends as "16.0 EB".
  while (value >= 1024 && unit < 5) {
    value /= 1024;
    ++unit;
  }
  // One decimal, cut rather than rounded, so that 1023.99 KB is no "1024.0 KB".
  const double tenths = std::floor(value * 10) / 10;
  return QStringLiteral("%1 %2").arg(tenths, 0, 'f', 1).arg(QString::fromUtf16(kUnits[unit]));
}

QString durationText(uint64_t seconds) {
  if (seconds < 60) return QStringLiteral("%1 秒").arg(seconds);
  if (seconds < 3600) {
    const uint64_t rest = seconds % 60;
    return rest == 0 ? QStringLiteral("%1 分").arg(seconds / 60)
                     : QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(rest);
  }
  // Seconds round up to minutes, and a full 60 carries into the hours: 7199 gives (3599 + 59) / 60
  // = 60, so "2 時間".
  const uint64_t minutes = (seconds % 3600 + 59) / 60;
  const uint64_t hours = seconds / 3600 + minutes / 60;
  return minutes % 60 == 0 ? QStringLiteral("%1 時間").arg(hours)
                           : QStringLiteral("%1 時間 %2 分").arg(hours).arg(minutes % 60);
}

ProgressFigures progressFigures(uint64_t done, uint64_t total, double seconds, uint64_t doneAtStart) {
  ProgressFigures figures;
  if (total == 0) return figures;
  // Keeps the percentage at 100 or below and the unsigned `total - done` from wrapping.
  if (done > total) done = total;
  figures.percent = static_cast<int>(static_cast<long double>(done) * 100 / total);
  figures.amounts = QStringLiteral("%1%（%2 / %3）").arg(figures.percent).arg(bytesText(done), bytesText(total));
  const uint64_t measured = done > doneAtStart ? done - doneAtStart : 0;
  // Also keeps a zero rate out of the division below.
  if (seconds < kMeasuredAfter || measured == 0) {
    figures.pace = QStringLiteral("残り時間を計っています…");
    return figures;
  }
  // Bytes done before the clock started do not count: 3000 of 10000 done, 1000 of them at the
  // start, after 2 seconds give 1000 bytes a second and 7 seconds left.
  const double rate = static_cast<double>(measured) / seconds;
  const auto left = static_cast<uint64_t>(std::ceil(static_cast<double>(total - done) / rate));
  figures.pace = QStringLiteral("毎秒 %1、残り 約 %2").arg(bytesText(static_cast<uint64_t>(rate)), durationText(left));
  return figures;
}

}  // namespace core
