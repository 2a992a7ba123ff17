/*
 * Checks the layer that turns a request into an archiver command text, makes the call and
 * translates the outcome: a bool for the caller, an error box on failure and, for a view, the
 * listing. isfile stands apart and works from file attributes alone. The fakes are set up before a
 * call and their records read after it; they keep adding up within a test unless it clears them.
 */
#include "core/module1.h"

#include <gtest/gtest.h>

#include "pexra/fakes.h"

namespace {

using testsupport::FakeArchiver;
using testsupport::FakeAttributes;
using testsupport::FakeListing;
using testsupport::FakeMessageBox;

class Module1Test : public ::testing::Test {
 protected:
  FakeArchiver archiver;
  FakeMessageBox boxes;
  FakeListing listing;
  FakeAttributes attributes;
  core::Module1 module1{archiver, boxes, listing, attributes};

  // Needs at least one recorded call, since back() on an empty vector is undefined.
  QString lastCommand() const { return archiver.calls.back().command; }
};

// Arguments are joined as they come, with the archive ahead of the input and no quotes added: an
// empty input leaves a blank at the end, an empty directory two blanks in a row. The last argument
// of dopress adds -r2x1 for 1; the other values tried, 0, 2 and -1, give the plain form.
TEST_F(Module1Test, BuildsTheCommandTextsByteForByte) {
  using core::ArchiverAction;
  struct Case {
    // A callable, so that one table can hold three methods with different arguments.
    std::function<bool(core::Module1&)> call;
    QString command;
    int bufferSize;
    ArchiverAction action;
  };
  const Case cases[] = {
      {[](auto& m) { return m.dopress("/doc/a.txt", "/doc/a", 0); }, "u /doc/a /doc/a.txt", 120, ArchiverAction::Pack},
      {[](auto& m) { return m.dopress("/doc/*.*", "/doc/a", 1); }, "u -r2x1 /doc/a /doc/*.*", 120,
       ArchiverAction::Pack},
      {[](auto& m) { return m.dopress("/doc/*.*", "/doc/a", 2); }, "u /doc/a /doc/*.*", 120, ArchiverAction::Pack},
      {[](auto& m) { return m.dopress("/doc/*.*", "/doc/a", -1); }, "u /doc/a /doc/*.*", 120, ArchiverAction::Pack},
      {[](auto& m) { return m.dopress("", "/doc/a", 0); }, "u /doc/a ", 120, ArchiverAction::Pack},
      {[](auto& m) { return m.dopress("\"my docs/a b.txt\"", "my docs/a", 0); }, "u my docs/a \"my docs/a b.txt\"", 120,
       ArchiverAction::Pack},
      {[](auto& m) { return m.dounpress("/doc/a.lzh", "/out/"); }, "e -x1 /doc/a.lzh /out/ *.*", 120,
       ArchiverAction::Unpack},
      {[](auto& m) { return m.dounpress("/doc/a.lzh", ""); }, "e -x1 /doc/a.lzh  *.*", 120, ArchiverAction::Unpack},
      {[](auto& m) { return m.doview("/doc/a.lzh"); }, "l /doc/a.lzh", 10000, ArchiverAction::List},
      {[](auto& m) { return m.doview("C:\\Doc\\A.LZH"); }, "l C:\\Doc\\A.LZH", 10000, ArchiverAction::List},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call(module1));
    EXPECT_EQ(lastCommand(), c.command);
    EXPECT_EQ(archiver.calls.back().bufferSize, c.bufferSize);
    EXPECT_EQ(archiver.calls.back().action, c.action) << c.command.toStdString();
  }
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Module1Test, AFailedCallShowsTheErrorBoxAndReportsFailure) {
  archiver.result = 3;
  EXPECT_FALSE(module1.dopress("/a.txt", "/a", 0));
  EXPECT_FALSE(module1.dounpress("/a.lzh", "/out/"));
  ASSERT_EQ(boxes.calls.size(), 2u);
  for (const auto& box : boxes.calls) {
    EXPECT_EQ(box.text, QStringLiteral("正しく処理されませんでした。"));
    EXPECT_EQ(box.title, QStringLiteral("エラー"));
    EXPECT_EQ(box.buttons, core::Buttons::Ok);
    EXPECT_EQ(box.icon, core::Icon::Error);
  }
}

TEST_F(Module1Test, ViewShowsTheListingWhateverTheResult) {
  archiver.output = QStringLiteral("listing text");
  EXPECT_TRUE(module1.doview("/a.lzh"));
  archiver.result = 1;
  archiver.output = QString();
  EXPECT_FALSE(module1.doview("/missing.lzh"));
  ASSERT_EQ(listing.shown.size(), 2u);
  EXPECT_EQ(listing.shown[0], QStringLiteral("listing text"));
  EXPECT_EQ(listing.shown[1], QString());
  // The box belongs to the second view. Its empty output was shown too, so the listing has two
  // entries.
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(Module1Test, TheErrorBoxSummarisesTheWholeReportAndHoldsItAsDetails) {
  struct Case {
    const char* what;
    QString report;
    // With one failure this is the report's first line; with more it is their number followed by
    // the first reason.
    QString summary;
    // Empty when the report is a single line, as the summary then holds all of it. Otherwise it is
    // the whole report without the line break at its end.
    QString details;
  };
  // The library's report after six kept files: the reason naming the first,
  // the summary of what was done, then one line for each further file.
  QStringList six{QStringLiteral("新しいファイルを残しました: 資料/f1.txt"),
                  QStringLiteral("0 個のファイルを解凍しました（0 バイト）。")};
  // Five more lines make seven in all. The second line tells what was done and is no failure, so
  // the expected count is 6.
  for (int i = 2; i <= 6; ++i) six << QStringLiteral("新しいファイルを残しました: 資料/f%1.txt").arg(i);
  const QString whole = six.join(u'\n') + u'\n';
  const Case cases[] = {
      {"one failure", "書き込みエラー: big.bin（ディスクの空きがありません）\n",
       "書き込みエラー: big.bin（ディスクの空きがありません）", QString()},
      {"one failure and the summary", "新しいファイルを残しました: memo.txt\n1999 個のファイルを解凍しました。\n",
       "新しいファイルを残しました: memo.txt",
       "新しいファイルを残しました: memo.txt\n1999 個のファイルを解凍しました。"},
      {"six failures", whole,
       "6 個のファイルを処理できませんでした。1 個目は「新しいファイルを残しました: 資料/f1.txt」です。",
       whole.trimmed()},
      {"no report at all", QString(), QString(), QString()},
  };
  for (const Case& c : cases) {
    // Keeps index 0 below on the box of this row.
    boxes.calls.clear();
    archiver.result = 7;
    archiver.output = c.report;
    module1.dounpress("/a.lzh", "/out/");
    ASSERT_EQ(boxes.calls.size(), 1u) << c.what;
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("正しく処理されませんでした。")) << c.what;
    EXPECT_EQ(boxes.calls[0].detail, c.summary) << c.what;
    EXPECT_EQ(boxes.calls[0].report, c.details) << c.what;
  }
}

TEST_F(Module1Test, AFailedListingsBoxHoldsTheReasonAloneNotTheTable) {
  archiver.result = 8;
  archiver.output = QStringLiteral(
      "書庫が途中で切れています: cut.lzh（94 バイト目のヘッダー）\n"
      "  原サイズ 圧縮サイズ 圧縮率 日付       時刻     方式  CRC  名前\n"
      "         2          2 100.0% 2026-12-21 05:22:57 -lh0- 9795 f1.txt\n");
  // An extraction with a report of several lines would fill the details. For a view the box gets
  // the first line only, and the full text, that line included, goes to the listing.
  module1.doview("/cut.lzh");
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].detail, QStringLiteral("書庫が途中で切れています: cut.lzh（94 バイト目のヘッダー）"));
  EXPECT_EQ(boxes.calls[0].report, QString()) << "the listing window shows the table";
  EXPECT_EQ(listing.shown.back(), archiver.output);
}

// The binding hands over the whole report; what a library that cuts to the
// buffer wrote is shown as it came, closing line and all, from one call.
TEST_F(Module1Test, AListingIsAskedForOnceAndShownAsItCame) {
  const QString cut = QStringLiteral("head\n（以下 25000 バイト省略）");
  // The reply carries result 0, so the cut text counts as a success: no second call with a larger
  // buffer, and no box.
  archiver.replies.assign({core::ArchiverReply{0, cut}});
  EXPECT_TRUE(module1.doview("/big.lzh"));
  ASSERT_EQ(archiver.calls.size(), 1u);
  EXPECT_EQ(listing.shown.back(), cut);
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Module1Test, IsfileIsTrueOnlyForAnExistingNonDirectory) {
  // Only the 16 bit matters: 33 is 32 + 1 and lacks it, so "/ro" is a file, while 17 is 16 + 1 and
  // has it. A path without a value is no file either.
  attributes.values["/d"] = 16;
  attributes.values["/f"] = 32;
  attributes.values["/ro"] = 33;     // read-only and archive bits play no part
  attributes.values["/dirro"] = 17;  // a read-only folder is still a folder
  EXPECT_TRUE(module1.isfile("/f"));
  EXPECT_TRUE(module1.isfile("/ro"));
  EXPECT_FALSE(module1.isfile("/d"));
  EXPECT_FALSE(module1.isfile("/dirro"));
  EXPECT_FALSE(module1.isfile("/missing"));
  // The five calls above left their paths in this record, which has to be empty for the last check
  // to mean anything.
  attributes.queried.clear();
  EXPECT_FALSE(module1.isfile(""));
  EXPECT_FALSE(module1.isfile("/data/*.lzh"));
  EXPECT_FALSE(module1.isfile("/data/a?.lzh"));
  EXPECT_TRUE(attributes.queried.isEmpty()) << "wildcards and the empty text need no query";
}

}  // namespace
