// t, d and l with member patterns, and what they make of damaged archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::rawFile;
using testsupport::readFile;
using testsupport::writeFile;

// Each test gets a fresh fixture, and with it an archive of its own that it may change or cut. The
// archive holds a.txt, b.log, the folder member Sub/ and Sub/c.txt, with paths relative to src.
class Verbs : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "src/Sub");
    writeFile(scratch_ / "src/a.txt", std::string(2000, 'a'));
    writeFile(scratch_ / "src/b.log", "bbb");
    writeFile(scratch_ / "src/Sub/c.txt", "ccc");
    archive_ = (scratch_ / "arc.lzh").string();
    // A fatal assertion in SetUp keeps the test body from running on an archive that was not made.
    ASSERT_EQ(callUnlha("u -r2x1 " + archive_ + " " + (scratch_ / "src").string() + "/*.*").result, 0);
  }

  testsupport::ScratchDir scratch_;
  std::string archive_;
};

TEST_F(Verbs, TestFindsTheDamagedMember) {
  EXPECT_EQ(callUnlha("t " + archive_, 120).result, 0);
  std::string archive = testsupport::rawLevel2Archive({rawFile("fine.txt", "fine"), rawFile("bad.txt", "good data")});
  // Changing one letter in place keeps the length and leaves the header intact, so only the CRC of
  // the data can reveal it. The search works because the raw archive holds the data uncompressed.
  archive[archive.find("good data")] = 'G';
  writeFile(scratch_ / "bad.lzh", archive);
  const auto call = callUnlha("t " + (scratch_ / "bad.lzh").string(), 120);
  EXPECT_EQ(call.result, 5) << call.output;
  // The sound member comes first in the archive, so the message also shows that testing went on
  // past it and named the right one.
  EXPECT_EQ(testsupport::firstLine(call.output), "CRC エラー: bad.txt");
}

TEST_F(Verbs, DeleteRemovesTheChosenMembersOnly) {
  // The pattern ignores case and, having no folder part, matches in every folder: it takes both
  // a.txt and Sub/c.txt.
  const auto call = callUnlha("d " + archive_ + " *.TXT", 120);
  ASSERT_EQ(call.result, 0) << call.output;
  const auto list = callUnlha("l " + archive_);
  EXPECT_EQ(list.output.find("a.txt"), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find("c.txt"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find(" b.log\n"), std::string::npos) << list.output;
  // The folder member stays even though the only file below it is gone.
  EXPECT_NE(list.output.find(" Sub/\n"), std::string::npos) << list.output;

  const std::string before = readFile(archive_);
  // A pattern that matches nothing gives 3, and a delete without any names gives 1 instead of
  // emptying the archive. Neither may alter a byte of the file, as the comparison with the saved
  // content shows.
  EXPECT_EQ(callUnlha("d " + archive_ + " *.none", 120).result, 3);
  EXPECT_EQ(callUnlha("d " + archive_, 120).result, 1);
  EXPECT_EQ(readFile(archive_), before);
}

TEST_F(Verbs, PackingAndDeletingThroughALinkChangeTheArchiveItLeadsTo) {
  // The link stays; the archive it names gains or loses the member.
  const fs::path link = scratch_ / "alias.lzh";
  // The target is relative, so it resolves from the folder that holds the link and leads to the
  // fixture's archive.
  fs::create_symlink("arc.lzh", link);
  writeFile(scratch_ / "new.txt", "new");
  const auto added = callUnlha("a " + link.string() + " " + (scratch_ / "new.txt").string(), 120);
  ASSERT_EQ(added.result, 0) << added.output;
  // Renaming a finished archive over the link would turn it into a regular file and leave arc.lzh
  // with its old content. This check and the listing through the real path each catch one half of
  // that.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(callUnlha("l " + archive_ + " new.txt").result, 0);

  const auto deleted = callUnlha("d " + link.string() + " b.log", 120);
  ASSERT_EQ(deleted.result, 0) << deleted.output;
  EXPECT_TRUE(fs::is_symlink(link));
  // Here 3 means that no member matched, which proves that the deletion reached the real file.
  EXPECT_EQ(callUnlha("l " + archive_ + " b.log").result, 3);
}

TEST_F(Verbs, ListChoosesByPatternAndShowsWhatPrecedesDamage) {
  // The lower-case pattern finds Sub/c.txt. The total of 1 shows that the folder member Sub/
  // itself is not chosen by it.
  const auto some = callUnlha("l " + archive_ + " sub/*", 10000);
  EXPECT_EQ(some.result, 0);
  EXPECT_NE(some.output.find(" Sub/c.txt\n"), std::string::npos) << some.output;
  EXPECT_NE(some.output.find("合計 1 個"), std::string::npos) << some.output;

  // Cut inside the last member: the members before it are listed after the
  // reason of the failure.
  const std::string whole = readFile(archive_);
  writeFile(scratch_ / "cut.lzh", whole.substr(0, whole.size() - 3));
  const auto cut = callUnlha("l " + (scratch_ / "cut.lzh").string(), 10000);
  EXPECT_EQ(cut.result, 8) << cut.output;
  EXPECT_NE(testsupport::firstLine(cut.output).find("書庫"), std::string::npos) << cut.output;
  EXPECT_NE(cut.output.find(" a.txt\n"), std::string::npos) << cut.output;
}

TEST_F(Verbs, UnquotedMemberNamesWithBlanksChooseTheirMembers) {
  const std::string archive = (scratch_ / "blanks.lzh").string();
  // The member "my" is a decoy: it is also the first word of "my file.txt", so a grouping that
  // stopped at the first existing name would choose it.
  writeFile(archive, testsupport::rawLevel2Archive({rawFile("my file.txt", "1"), rawFile("dir/My Other File.txt", "2"),
                                                    rawFile("x.txt", "3"), rawFile("my", "4")}));
  const auto some = callUnlha("l " + archive + " my file.txt X.TXT", 10000);
  EXPECT_EQ(some.result, 0) << some.output;
  EXPECT_NE(some.output.find("合計 2 個"), std::string::npos) << some.output;
  EXPECT_EQ(some.output.find(" my\n"), std::string::npos) << some.output;

  // Grouping also ignores case and folder, so the four words "my other file.txt x.txt" become two
  // names, the first of them matching dir/My Other File.txt. Of four members, two remain.
  ASSERT_EQ(callUnlha("d " + archive + " my other file.txt x.txt", 120).result, 0);
  const auto rest = callUnlha("l " + archive, 10000);
  EXPECT_NE(rest.output.find(" my file.txt\n"), std::string::npos) << rest.output;
  EXPECT_NE(rest.output.find(" my\n"), std::string::npos) << rest.output;
  EXPECT_NE(rest.output.find("合計 2 個"), std::string::npos) << rest.output;

  // A damaged archive: names are still grouped, and the damage is told.
  const std::string whole = readFile(archive_);
  writeFile(scratch_ / "cut.lzh", whole.substr(0, whole.size() - 3));
  const auto cut = callUnlha("l " + (scratch_ / "cut.lzh").string() + " a.txt b.log", 10000);
  EXPECT_EQ(cut.result, 8) << cut.output;
  EXPECT_NE(cut.output.find(" a.txt\n"), std::string::npos) << cut.output;
}

TEST_F(Verbs, ExactNamesChooseJustThoseMembers) {
  // -p1: every name is a whole stored path, letter case, "*" and all; the
  // same names without it also choose their namesakes in other folders.
  const std::string archive = (scratch_ / "exact.lzh").string();
  // The names come in near-identical pairs, so a match that ignores case, folder or the literal
  // "*" changes the totals below.
  writeFile(archive, testsupport::rawLevel2Archive({rawFile("readme.txt", "1"), rawFile("README.TXT", "2"),
                                                    rawFile("sub/readme.txt", "3"), rawFile("a*b", "4"),
                                                    rawFile("aXb", "5"), rawFile("tab\there", "6")}));
  struct Case {
    std::string names;
    std::string listed;
  };
  // An empty expectation stands for result 3, no member found. "sub" is such a case: with -p1 a
  // folder's name does not choose what lies below it. In the second row a "*" taken as a wildcard
  // would also choose aXb and give 3 in place of 2.
  for (const Case& c :
       {Case{"\"readme.txt\"", "合計 1 個"}, Case{"\"sub/readme.txt\" \"a*b\"", "合計 2 個"}, Case{"\"sub\"", ""},
        // Named as the listing for programs writes it.
        Case{"\"tab\\there\"", "合計 1 個"}}) {
    const auto some = callUnlha("l -p1 " + archive + " " + c.names, 10000);
    if (c.listed.empty()) {
      EXPECT_EQ(some.result, 3) << c.names << "\n" << some.output;
      continue;
    }
    EXPECT_EQ(some.result, 0) << c.names << "\n" << some.output;
    EXPECT_NE(some.output.find(c.listed), std::string::npos) << c.names << "\n" << some.output;
  }
  // Without -p1 the same name takes readme.txt, README.TXT and sub/readme.txt.
  EXPECT_NE(callUnlha("l " + archive + " readme.txt", 10000).output.find("合計 3 個"), std::string::npos);

  ASSERT_EQ(callUnlha("e -p1x1 " + archive + " " + (scratch_ / "out/").string() + " \"sub/readme.txt\"", 120).result,
            0);
  EXPECT_TRUE(fs::exists(scratch_ / "out/sub/readme.txt"));
  EXPECT_FALSE(fs::exists(scratch_ / "out/readme.txt"));

  // Two of the six members go. Both aXb and the lower-case readme.txt must survive, which a
  // wildcard or a case-blind match would not allow.
  ASSERT_EQ(callUnlha("d -p1 " + archive + " \"a*b\" \"README.TXT\"", 120).result, 0);
  const auto rest = callUnlha("l " + archive, 10000);
  EXPECT_NE(rest.output.find(" aXb\n"), std::string::npos) << rest.output;
  EXPECT_NE(rest.output.find(" readme.txt\n"), std::string::npos) << rest.output;
  EXPECT_NE(rest.output.find("合計 4 個"), std::string::npos) << rest.output;
}

}  // namespace
