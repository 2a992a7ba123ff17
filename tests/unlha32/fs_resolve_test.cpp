// Paths resolved as a file system that ignores letter case would, and the
// case folding and wildcards that go with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/case_fold.h"
#include "base/error.h"
#include "command/pattern.h"
#include "fs/resolve.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::writeFile;

TEST(CaseFold, LettersOfTheScriptsWithCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"MEMO.TXT", "memo.txt"},        {"ÀÉÎÕÜ", "àéîõü"},        {"ĀĂĄĆ", "āăąć"},
      {"ΑΒΓΣ", "αβγσ"},               {"ΆΈΉ", "άέή"},             {"АБВЁЂ", "абвёђ"},
      {"ＡＢＣ", "ａｂｃ"},            {"データ.TXT", "データ.txt"}, {"Ÿ", "ÿ"},
      {"a\xff" "B", "a\xff" "b"},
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
  const Case cases[] = {
      {"*.*", "README", true},         {"*.*", ".hidden", true},     {"*", "a.b.c", true},
      {"*.txt", "MEMO.TXT", true},     {"*.txt", "memo.txt.bak", false}, {"a?.txt", "AB.txt", true},
      {"a?.txt", "abc.txt", false},    {"?.txt", "あ.txt", true},     {"データ*", "データ一覧.csv", true},
      {"*b*c", "abxbyc", true},        {"*b*c", "abxbyd", false},    {"memo.txt", "Memo.TXT", true},
      {"ＡＢ*", "ａｂｃ", true},        {"?", "\xff", true},           {"x\xff", "X\xff", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unlha::Pattern(c.pattern).matches(c.name), c.matches) << c.pattern << " vs " << c.name;
  EXPECT_TRUE(unlha::hasWildcard("dir/*.*"));
  EXPECT_FALSE(unlha::hasWildcard("dir/a.txt"));
}

TEST(Resolve, LowerCasedPathFindsTheEntriesOnDisk) {
  ScratchDir dir;
  fs::create_directories(dir / "X/My Docs");
  writeFile(dir / "X/My Docs/Memo.TXT", "memo");
  const std::string root = dir.path().string();

  const unlha::ResolvedPath file = unlha::resolvePath(root + "/x/my docs/memo.txt");
  EXPECT_TRUE(file.exists);
  EXPECT_EQ(file.path, root + "/X/My Docs/Memo.TXT");

  // A name that does not exist yet is kept as given inside the resolved folder.
  const unlha::ResolvedPath fresh = unlha::resolvePath(root + "/x/my docs/memo.lzh");
  EXPECT_FALSE(fresh.exists);
  EXPECT_EQ(fresh.path, root + "/X/My Docs/memo.lzh");

  const unlha::ResolvedPath deeper = unlha::resolvePath(root + "/x/New/sub/");
  EXPECT_FALSE(deeper.exists);
  EXPECT_EQ(deeper.path, root + "/X/New/sub/");

  const unlha::ResolvedPath folder = unlha::resolvePath(root + "/x/my docs/");
  EXPECT_TRUE(folder.exists);
  EXPECT_EQ(folder.path, root + "/X/My Docs/");
}

TEST(Resolve, ExactNameWinsAndSeveralCandidatesAreNamed) {
  ScratchDir dir;
  writeFile(dir / "Memo.txt", "1");
  writeFile(dir / "MEMO.txt", "2");
  const std::string root = dir.path().string();

  EXPECT_EQ(unlha::resolvePath(root + "/MEMO.txt").path, root + "/MEMO.txt");

  const unlha::ResolvedPath both = unlha::resolvePath(root + "/memo.txt");
  EXPECT_FALSE(both.exists);
  EXPECT_EQ(both.ambiguousNames, (std::vector<std::string>{"MEMO.txt", "Memo.txt"}));
  try {
    unlha::resolvePathOrThrow(root + "/memo.txt");
    ADD_FAILURE() << "no error";
  } catch (const lha::Error& e) {
    EXPECT_EQ(e.kind(), lha::ErrorKind::AmbiguousName);
    EXPECT_EQ(e.names(), (std::vector<std::string>{"MEMO.txt", "Memo.txt"}));
  }
}

TEST(Resolve, RelativePathsAndFolderParts) {
  EXPECT_EQ(unlha::parentOf("a/b/c"), "a/b");
  EXPECT_EQ(unlha::parentOf("/c"), "/");
  EXPECT_EQ(unlha::parentOf("c"), ".");
  EXPECT_EQ(unlha::lastComponent("a/b/"), "");
  EXPECT_EQ(unlha::joinPath("/", "x"), "/x");

  ScratchDir dir;
  fs::create_directories(dir / "Sub");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const unlha::ResolvedPath relative = unlha::resolvePath("sub/./x.txt");
  fs::current_path(previous);
  EXPECT_EQ(relative.path, "Sub/./x.txt");
  EXPECT_FALSE(relative.exists);
}

}  // namespace
