/*
 * Checks the texts shown while a job runs: byte amounts, durations, and the percent, amounts and
 * pace that progressFigures puts together from them. Elapsed seconds are passed in as an argument,
 * so no test has to wait for a clock.
 */
#include "core/progressfigures.h"

#include <gtest/gtest.h>

namespace {

// The decimal is cut, not rounded: one byte less than 1 MB is 1023.999 KB and reads 1023.9 KB,
// never 1024.0 KB.
TEST(ProgressFigures, BytesAreToldInTheirLargestWholeUnit) {
  // clang-format off
  const std::pair<uint64_t, const char16_t*> cases[] = {
      {0, u"0 バイト"},
      {1023, u"1023 バイト"},
      {1024, u"1.0 KB"},
      {1536, u"1.5 KB"},
      {1024 * 1024 - 1, u"1023.9 KB"},
      {1024 * 1024, u"1.0 MB"},
      {3'221'225'472, u"3.0 GB"},
      {UINT64_MAX, u"16.0 EB"},  // the top of the range, in a double
  };
  // clang-format on
  for (const auto& [bytes, text] : cases) EXPECT_EQ(core::bytesText(bytes), QString::fromUtf16(text)) << bytes;
}

// From one hour on, seconds are no longer told and the minutes go up: 3601 seconds read 1 hour 1
// minute, and 7170 (1 h 59 min 30 s) read 2 hours.
TEST(ProgressFigures, TimesLeftAreToldInSecondsMinutesAndHours) {
  const std::pair<uint64_t, const char16_t*> cases[] = {
      {0, u"0 秒"},      {59, u"59 秒"},         {60, u"1 分"},          {130, u"2 分 10 秒"}, {3599, u"59 分 59 秒"},
      {3600, u"1 時間"}, {3900, u"1 時間 5 分"}, {3601, u"1 時間 1 分"}, {7170, u"2 時間"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(core::durationText(seconds), QString::fromUtf16(text)) << seconds;
}

TEST(ProgressFigures, PercentAmountsSpeedAndTimeLeft) {
  // 42 MB of 100 MB in 4 seconds, 2 MB of it done before the clock started.
  const uint64_t mb = 1024 * 1024;
  // The speed leaves out the 2 MB done earlier: (42 - 2) MB / 4 s = 10 MB per second. The 58 MB
  // left then take 5.8 s, told as 6. The percent still counts all 42 MB.
  const core::ProgressFigures figures = core::progressFigures(42 * mb, 100 * mb, 4.0, 2 * mb);
  EXPECT_EQ(figures.percent, 42);
  EXPECT_EQ(figures.amounts, QStringLiteral("42%（42.0 MB / 100.0 MB）"));
  EXPECT_EQ(figures.pace, QStringLiteral("毎秒 10.0 MB、残り 約 6 秒"));

  // The percent is cut down as well, so half of UINT64_MAX, a hair under 50%, reads 49.
  EXPECT_EQ(core::progressFigures(100 * mb, 100 * mb, 10.0).percent, 100);
  EXPECT_EQ(core::progressFigures(100 * mb - 1, 100 * mb, 10.0).percent, 99) << "100% only when done";
  EXPECT_EQ(core::progressFigures(100 * mb, 100 * mb, 10.0).pace, QStringLiteral("毎秒 10.0 MB、残り 約 0 秒"));
  // Totals near the top of the range neither wrap nor overflow.
  EXPECT_EQ(core::progressFigures(UINT64_MAX / 2, UINT64_MAX, 5.0).percent, 49);
}

TEST(ProgressFigures, ThePaceWaitsUntilItHasBeenMeasured) {
  // Two ways to have no pace yet: 0.2 seconds is too short to measure, and 10 bytes done of which
  // 10 came before the clock give a speed of zero, from which no time left follows.
  EXPECT_EQ(core::progressFigures(10, 1000, 0.2).pace, QStringLiteral("残り時間を計っています…"));
  EXPECT_EQ(core::progressFigures(10, 1000, 5.0, 10).pace, QStringLiteral("残り時間を計っています…"))
      << "nothing done since the clock started";
  EXPECT_EQ(core::progressFigures(10, 1000, 5.0).amounts, QStringLiteral("1%（10 バイト / 1000 バイト）"));
  EXPECT_EQ(core::progressFigures(0, 0, 5.0).amounts, QString()) << "no total yet: no figures";
}

}  // namespace
