// Paths taken exactly as written; the case folding and wildcards with which
// patterns and member names still match ignoring case.
#include <gtest/gtest.h>

#include <filesystem>

#include "command/case_fold.h"
#include "command/pattern.h"
#include "fs/folder_listing.h"
#include "fs/resolve.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::writeFile;

TEST(CaseFold, LettersOfTheScriptsWithCase) {
  // In the last pair a byte that is not UTF-8 stays as it is and the letter after it is still
  // folded. Its literal is split because "B" and "b" are hex digits and would be read into the
  // \xff escape.
  const std::pair<const char*, const char*> cases[] = {
      {"MEMO.TXT", "memo.txt"},
      {"ÀÉÎÕÜ", "àéîõü"},
      {"ĀĂĄĆ", "āăąć"},
      {"ΑΒΓΣ", "αβγσ"},
      {"ΆΈΉ", "άέή"},
      {"АБВЁЂ", "абвёђ"},
      {"ＡＢＣ", "ａｂｃ"},
      {"データ.TXT", "データ.txt"},
      {"Ÿ", "ÿ"},
      {"a\xff"
       "B",
       "a\xff"
       "b"},
  };
  for (const auto& [upper, lower] : cases) EXPECT_EQ(unlha::foldCase(upper), lower) << upper;
  EXPECT_TRUE(unlha::equalIgnoringCase("ΟΔΟΣ", "οδος"));  // final sigma folds like sigma
  EXPECT_FALSE(unlha::equalIgnoringCase("a.txt", "b.txt"));
}

TEST(Pattern, WildcardsIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // "*.*" also takes a name without a dot, such as README. "?" stands for one character, not one
  // byte: "あ" is three bytes in UTF-8 and matches, and a stray 0xFF counts as one character too.
  // In "*b*c" the first star has to be able to stretch past an earlier "b".
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", ".hidden", true},
      {"*", "a.b.c", true},
      {"*.txt", "MEMO.TXT", true},
      {"*.txt", "memo.txt.bak", false},
      {"a?.txt", "AB.txt", true},
      {"a?.txt", "abc.txt", false},
      {"?.txt", "あ.txt", true},
      {"データ*", "データ一覧.csv", true},
      {"*b*c", "abxbyc", true},
      {"*b*c", "abxbyd", false},
      {"memo.txt", "Memo.TXT", true},
      {"ＡＢ*", "ａｂｃ", true},
      {"?", "\xff", true},
      {"x\xff", "X\xff", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unlha::Pattern(c.pattern).matches(c.name), c.matches) << c.pattern << " vs " << c.name;
  EXPECT_TRUE(unlha::hasWildcard("dir/*.*"));
  EXPECT_FALSE(unlha::hasWildcard("dir/a.txt"));
}

// Needs a file system that tells case apart: the two files differ only in case and must both exist
// with their own contents. A folder may be named with or without its final "/", a file only
// without.
TEST(Resolve, NamesAreTakenExactlyCaseAndAll) {
  ScratchDir dir;
  fs::create_directories(dir / "X/My Docs");
  writeFile(dir / "X/My Docs/Memo.TXT", "memo");
  writeFile(dir / "X/My Docs/memo.txt", "other");
  const std::string root = dir.path().string();

  EXPECT_TRUE(unlha::pathExists(root + "/X/My Docs/Memo.TXT"));
  EXPECT_TRUE(unlha::pathExists(root + "/X/My Docs/memo.txt"));
  EXPECT_FALSE(unlha::pathExists(root + "/x/my docs/memo.txt"));
  EXPECT_FALSE(unlha::pathExists(root + "/X/My Docs/MEMO.TXT"));
  EXPECT_TRUE(unlha::pathExists(root + "/X/My Docs/"));
  EXPECT_FALSE(unlha::pathExists(root + "/X/My Docs/Memo.TXT/"));  // a final "/" asks for a folder
  EXPECT_FALSE(unlha::pathExists(""));
}

TEST(FolderListings, LongerRunsAreTriedOnlyWhereAnEntryStartsWithTheText) {
  ScratchDir dir;
  fs::create_directories(dir / "my docs");
  writeFile(dir / "my docs/a b.txt", "x");
  writeFile(dir / "Report.LZH", "x");
  const std::string root = dir.path().string();

  unlha::FolderListings listings;
  // What follows the last "/" is the beginning of an entry's name and what precedes it is the
  // folder to read: "/my " looks in the root for names starting with "my ", which "my docs" does.
  // With nothing after the "/", as in "/my docs/", an entry of that folder is enough.
  EXPECT_TRUE(listings.someEntryStartsWith(root + "/my "));
  EXPECT_TRUE(listings.someEntryStartsWith(root + "/my docs/a "));
  EXPECT_TRUE(listings.someEntryStartsWith(root + "/my docs/"));
  EXPECT_TRUE(listings.someEntryStartsWith(root + "/Rep"));
  EXPECT_FALSE(listings.someEntryStartsWith(root + "/rep"));  // case counts
  EXPECT_FALSE(listings.someEntryStartsWith(root + "/my docs/a b.txt "));
  EXPECT_FALSE(listings.someEntryStartsWith(root + "/missing/x "));

  // Each folder is read once per listing: a file added later is not seen.
  writeFile(dir / "my docs/zeta", "x");
  // The queries above already made this object read "my docs", so it answers from that reading;
  // the new object on the next line reads the folder afresh and finds "zeta".
  EXPECT_FALSE(listings.someEntryStartsWith(root + "/my docs/zet"));
  EXPECT_TRUE(unlha::FolderListings().someEntryStartsWith(root + "/my docs/zet"));
}

TEST(Resolve, RelativePathsAndFolderParts) {
  // None of these paths exists on disk. A name without a "/" has "." as its parent, a name
  // directly below the root has "/", and joining to "/" must not double the slash.
  EXPECT_EQ(unlha::parentOf("a/b/c"), "a/b");
  EXPECT_EQ(unlha::parentOf("/c"), "/");
  EXPECT_EQ(unlha::parentOf("c"), ".");
  EXPECT_EQ(unlha::lastComponent("a/b/"), "");
  EXPECT_EQ(unlha::joinPath("/", "x"), "/x");
}

}  // namespace
