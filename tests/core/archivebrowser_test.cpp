// The browser's calls: the command texts it builds (every name quoted, the
// members named exactly), a listing cut to its buffer asked for again, and
// the listing for programs read back.
#include "core/archivebrowser.h"

#include <gtest/gtest.h>

#include "core/machinelisting.h"
#include "pexra/fakes.h"

namespace {

using namespace testsupport;

class ArchiveBrowserTest : public ::testing::Test {
 protected:
  FakeArchiver archiver;
  FakeMessageBox boxes;
  FakeListing listing;
  FakeAttributes attributes;
  core::Module1 module1{archiver, boxes, listing, attributes};
  core::ArchiveBrowser browser{archiver, module1, boxes, QStringLiteral("/home/u/my \"docs\"/a.lzh")};
};

TEST_F(ArchiveBrowserTest, NamesEveryMemberExactlyAndInQuotes) {
  const QStringList members = {QStringLiteral("docs/メモ 1.txt"), QStringLiteral("a*b")};
  const QString archive = QStringLiteral("\"/home/u/my \"\"docs\"\"/a.lzh\"");
  EXPECT_EQ(browser.extractCommand(members, QStringLiteral("/tmp/out"), true),
            "e -p1x1 " + archive + " \"/tmp/out/\" \"docs/メモ 1.txt\" \"a*b\"");
  EXPECT_EQ(browser.extractCommand({}, QStringLiteral("/tmp/out/"), false), "e -p1x0 " + archive + " \"/tmp/out/\"");
  EXPECT_EQ(browser.memberCommand(QStringLiteral("d"), members), "d -p1 " + archive + " \"docs/メモ 1.txt\" \"a*b\"");
  EXPECT_EQ(browser.addCommand({QStringLiteral("/home/u/new folder")}),
            "u -r2x1 " + archive + " \"/home/u/new folder\"");
  // Nothing to delete or add makes no call.
  EXPECT_FALSE(browser.remove({}));
  EXPECT_FALSE(browser.add({}));
  EXPECT_TRUE(archiver.calls.empty());
}

TEST_F(ArchiveBrowserTest, ACutListingIsAskedForAgainAndAFailureShowsTheErrorBox) {
  const QString member = QStringLiteral(
      "member\ttab\\there\\xE9\tfile\t\t10\t5\t-lh5-\t1A2B\t2024-05-01T03:00:00Z\tU\t2\t100644\t20\tnote\\nline 2\n");
  archiver.replies = {{0, QStringLiteral("unlha-listing\t1\n") + member},
                      {0, QStringLiteral("unlha-listing\t1\n") + member + QStringLiteral("total\t1\t10\t5\n")}};
  const std::optional<std::vector<core::ArchiveEntry>> entries = browser.list();
  ASSERT_TRUE(entries);
  ASSERT_EQ(archiver.calls.size(), 2u);
  EXPECT_GT(archiver.calls[1].bufferSize, archiver.calls[0].bufferSize);
  EXPECT_TRUE(boxes.calls.empty());
  ASSERT_EQ(entries->size(), 1u);
  const core::ArchiveEntry& entry = entries->front();
  // A byte that is no UTF-8 keeps the name escaped; the command names it as listed.
  EXPECT_EQ(entry.path, QStringLiteral("tab\\there\\xE9"));
  EXPECT_EQ(entry.storedName, QStringLiteral("tab\\there\\xE9"));
  EXPECT_EQ(entry.originalSize, 10u);
  EXPECT_EQ(entry.packedSize, 5u);
  EXPECT_EQ(entry.crc, QStringLiteral("1A2B"));
  EXPECT_EQ(entry.os, QStringLiteral("U"));
  EXPECT_EQ(entry.comment, QStringLiteral("note\nline 2"));
  EXPECT_EQ(entry.time, QDateTime(QDate(2024, 5, 1), QTime(3, 0), Qt::UTC));

  archiver.calls.clear();
  archiver.replies = {{8, QStringLiteral("書庫が壊れています: a.lzh\nunlha-listing\t1\n")}};
  EXPECT_FALSE(browser.list());
  EXPECT_EQ(archiver.calls.size(), 1u);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("正しく処理されませんでした。"));
}

TEST(MachineListing, ReadsFoldersLinksAndUtf8Names) {
  const std::vector<core::ArchiveEntry> entries = core::parseMachineListing(QStringLiteral(
      "unlha-listing\t1\n"
      "member\tdocs\tfolder\t\t0\t0\t-lhd-\t0000\t2024-05-01T03:00:00Z\tU\t2\t40755\t10\t\n"
      "member\tlatest\tlink\tdocs/メモ\\\\1.txt\t0\t0\t-lhd-\t0000\t2024-05-01T03:00:00Z\tU\t2\t120777\t20\t\textra\n"
      "a note without tabs\n"
      "total\t2\t0\t0\n"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].folder);
  EXPECT_TRUE(entries[0].crc.isEmpty());
  EXPECT_EQ(entries[1].linkTarget, QStringLiteral("docs/メモ\\1.txt"));
  EXPECT_FALSE(entries[1].folder);
}

// A name the library cut ("\\…" where its middle was) shows "…" there and
// keeps the field as listed, which names the member in a command (-p1).
TEST(MachineListing, ACutNameShowsAnEllipsisAndKeepsTheFieldToNameIt) {
  const QString field = QStringLiteral("dir/a\\x01\\x01\\…\\x01z.txt");
  const std::vector<core::ArchiveEntry> entries = core::parseMachineListing(
      QStringLiteral("unlha-listing\t1\nmember\t") + field +
      QStringLiteral("\tfile\t\t1\t1\t-lh0-\t0000\t2024-05-01T03:00:00Z\tU\t2\t100644\t20\t\ntotal\t1\t1\t1\n"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].storedName, field);
  EXPECT_EQ(entries[0].path, QStringLiteral("dir/a\u0001\u0001…\u0001z.txt"));
}

}  // namespace
