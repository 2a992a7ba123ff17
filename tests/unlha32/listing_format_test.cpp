// The listing's layout: Japanese column titles, one line per member within
// 80 display columns, long names on lines of their own, escapes for control
// characters, totals, member comments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <utility>

#include "command/display_text.h"
#include "command/listing.h"
#include "command/listing_fields.h"

namespace {

lha::Member fileMember(const std::string& path, uint64_t original, uint64_t packed) {
  lha::Member member;
  member.method = "-lh5-";
  member.path = path;
  member.originalSize = original;
  member.packedSize = packed;
  member.mtime = 1700000000;
  member.crc = 0x1A2B;
  return member;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ListingFormat, ColumnsAndTotals) {
  unlha::Listing listing;
  const std::string header = listing.header();
  for (const char* title : {"原サイズ", "圧縮サイズ", "圧縮率", "日付", "時刻", "方式", "CRC", "名前"})
    EXPECT_NE(header.find(title), std::string::npos) << title;
  const std::string line = listing.member(fileMember("gpl-2", 18092, 6542));
  EXPECT_EQ(line, "     18092       6542  36.2% " + unlha::localTimeText(1700000000) + " -lh5- 1A2B gpl-2\n");
  lha::Member folder = fileMember("sub", 0, 0);
  folder.kind = lha::MemberKind::Directory;
  folder.method = "-lhd-";
  EXPECT_NE(listing.member(folder).find(" -lhd-      sub/"), std::string::npos);
  const std::vector<std::string> totals = linesOf(listing.totals());
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_EQ(totals[1], "     18092       6542  36.2% 合計 2 個");
  for (const std::string& l : linesOf(header + listing.totals())) EXPECT_LE(unlha::displayWidth(l), 80) << l;
}

TEST(ListingFormat, EveryLineFitsEightyColumnsCountingFullWidthAsTwo) {
  struct Case {
    std::string name;
    size_t lines;  // lines for the member
  };
  const Case cases[] = {
      {"一二三四五六七八九十", 1},    // 20 columns: fits exactly
      {"一二三四五六七八九十一", 2},  // 22 columns: a line of its own
      {std::string(20, 'a'), 1},
      {std::string(21, 'a'), 2},
      {std::string(200, 'b'), 4},          // 80 + 80 + 40, then the figures
      {"ﾃﾞｰﾀﾌｧｲﾙ.txt", 1},                 // half-width katakana: one column each
      {std::string(39, 'c') + "漢字", 2},  // 41 + 2 columns
      {std::string(79, 'd') + "字", 3},    // the wide character does not split
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlha::Listing listing;
    const std::vector<std::string> lines = linesOf(listing.member(fileMember(c.name, 1, 1)));
    EXPECT_EQ(lines.size(), c.lines);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(unlha::displayWidth(lines[i]), 80) << lines[i];
      if (i + 1 < lines.size()) joined += lines[i];
    }
    if (c.lines > 1) {
      EXPECT_EQ(joined, c.name);
    }
  }
}

TEST(ListingFormat, ControlCharactersAreShownEscaped) {
  unlha::Listing listing;
  const std::string text =
      listing.member(fileMember("evil\x1b]0;title\x07\xc2\x9b"
                                "2J\xff.txt",
                                1, 1));
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_FALSE((byte < 0x20 && c != '\n') || byte == 0x7F) << "raw control byte " << int(byte);
  }
  EXPECT_EQ(text.find('\xff'), std::string::npos);
  EXPECT_NE(text.find("evil\\x1B]0;title\\x07\\xC2\\x9B2J\\xFF.txt"), std::string::npos);
}

TEST(ListingFormat, MethodAsStoredAndCommentLinesUnderTheFigures) {
  unlha::Listing listing;
  lha::Member member = fileMember("hello.txt", 128, 22);
  member.method = "-pm2-";
  member.comment = "This is a comment\r\nof two lines, the second one long enough to need a line more than one: " +
                   std::string(40, 'x') + "\x1b\n\n";
  const std::vector<std::string> lines = linesOf(listing.member(member));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(" -pm2- 1A2B hello.txt"), std::string::npos);
  EXPECT_EQ(lines[1], "  コメント: This is a comment");
  EXPECT_EQ(lines[2].rfind("            of two lines,", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("            ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("xxx\\x1B"), std::string::npos) << lines[3];
  for (const std::string& l : lines) EXPECT_LE(unlha::displayWidth(l), 80) << l;
  // No comment, no line.
  EXPECT_EQ(linesOf(listing.member(fileMember("a", 1, 1))).size(), 1u);
}

TEST(ListingFormat, RatioText) {
  EXPECT_EQ(unlha::ratioText(0, 0), "");
  EXPECT_EQ(unlha::ratioText(50, 100), "50.0%");
  EXPECT_EQ(unlha::ratioText(100, 100), "100.0%");
  EXPECT_EQ(unlha::ratioText(1, 3), "33.3%");
  EXPECT_EQ(unlha::ratioText(1000, 10), ">900%");
}

// A name of 65,000 control characters would escape to 260,000 bytes: the
// table shows 4,096 of them, the middle cut out.
TEST(ListingFormat, AHugeEscapedNameIsShownShortenedInItsMiddle) {
  unlha::Listing listing;
  const auto joined = [](std::string text) {
    std::erase(text, '\n');  // the name's lines of 80 columns, as one
    return text;
  };
  const std::string text = listing.member(fileMember("a" + std::string(65000, '\x01') + "z.txt", 1, 1));
  EXPECT_LT(text.size(), 4096u + 1000u);
  for (const std::string& line : linesOf(text)) EXPECT_LE(unlha::displayWidth(line), 80) << line;
  EXPECT_EQ(joined(text).rfind("a\\x01", 0), 0u);
  EXPECT_NE(joined(text).find("…"), std::string::npos);
  EXPECT_NE(joined(text).find("\\x01z.txt"), std::string::npos);
  const std::string shorter = "b" + std::string(900, '\x01');  // escapes to 3,601 bytes: whole
  EXPECT_EQ(joined(listing.member(fileMember(shorter, 1, 1))).rfind(unlha::escapeControls(shorter), 0), 0u);
}

// A comment shows at most 4,096 bytes of its escaped text, its middle cut
// out, however many lines or escapes it holds; a short one stays whole.
TEST(ListingFormat, AHugeCommentIsShownShortenedInItsMiddle) {
  struct Case {
    const char* what;
    std::string comment;
    bool cut;
  };
  std::string lines;
  for (int i = 0; i < 30000; ++i) lines += "a\r\n";
  const Case cases[] = {
      {"65,000 control characters", "start" + std::string(65000, '\x01') + "end", true},
      {"30,000 lines of one letter", "first\n" + lines + "last", true},
      {"60,000 plain letters", std::string(60000, 'c'), true},
      {"two short lines", "first\r\nsecond", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlha::Listing listing;
    lha::Member member = fileMember("a", 1, 1);
    member.comment = c.comment;
    const std::vector<std::string> shown = linesOf(listing.member(member));
    ASSERT_GE(shown.size(), 2u);
    const std::string first = "  コメント: ";
    ASSERT_EQ(shown[1].rfind(first, 0), 0u);
    std::string text;  // the comment's lines as the table shows them, without their indent
    for (size_t i = 1; i < shown.size(); ++i) {
      EXPECT_LE(unlha::displayWidth(shown[i]), 80) << shown[i];
      text += shown[i].substr(i == 1 ? first.size() : static_cast<size_t>(unlha::displayWidth(first)));
    }
    EXPECT_LE(shown.size(), 4096u / 2) << "a line per byte of a cut comment";
    EXPECT_EQ(text.find("…") != std::string::npos, c.cut) << text.substr(0, 200);
    if (c.cut) {
      EXPECT_LT(text.size(), 4096u + 100u);
    }
    const std::string last = unlha::escapeControls(c.comment.substr(c.comment.size() - 3));
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
  }
}

// Headers may claim nearly 2^64 bytes each: the sums and ratios stay exact.
TEST(ListingFormat, TotalsOfHugeClaimsDoNotWrap) {
  const uint64_t half = uint64_t{1} << 63;
  unlha::Listing listing;
  unlha::ListingFields fields;
  for (int i = 0; i < 3; ++i) {
    const lha::Member member = fileMember("huge" + std::to_string(i), half, half / 2);
    EXPECT_NE(listing.member(member).find(" 50.0% "), std::string::npos);
    fields.member(member);
  }
  EXPECT_EQ(linesOf(listing.totals())[1], "27670116110564327424 13835058055282163712  50.0% 合計 3 個");
  EXPECT_EQ(fields.totals(), "total\t3\t27670116110564327424\t13835058055282163712\n");
  EXPECT_EQ(unlha::ratioText(UINT64_MAX, UINT64_MAX), "100.0%");
}

// The listing remembers the last hour it looked up; across changes of the
// zone's offset (whole and half hours, both ways) and leap seconds, every
// second still reads as localtime_r() gives it.
TEST(ListingFormat, LocalTimesFollowOffsetChangesAndLeapSeconds) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  // 2024-03-10 US spring forward, 2024-04-07 Lord Howe's half hour back,
  // 2016-12-31 a leap second.
  const std::pair<const char*, int64_t> cases[] = {{"America/New_York", 1710054000},
                                                   {"Australia/Lord_Howe", 1712415600},
                                                   {"Asia/Kolkata", 1700000000},
                                                   {"right/UTC", 1483228800 + 26},
                                                   {"UTC", 0}};
  for (const auto& [zone, around] : cases) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    unlha::LocalTimes times;
    for (int64_t t = around - 7300; t <= around + 7300; t += 599) {
      for (const int64_t s : {t, t + 1, around - 1, around}) {
        const std::time_t plain = static_cast<std::time_t>(s);
        std::tm parts{};
        ASSERT_NE(localtime_r(&plain, &parts), nullptr);
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &parts);
        EXPECT_EQ(times.text(s), expected) << s;
      }
    }
  }
  if (saved != nullptr)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
