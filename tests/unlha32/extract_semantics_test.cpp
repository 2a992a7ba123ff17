// What e and x write: flat or with paths, CRC checked before a file takes its
// name, permissions (without set-id bits) and times restored, read-only
// folders filled before they close, newer files kept, member patterns, names
// used exactly as stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::rawFile;
using testsupport::rawLink;
using testsupport::RawMember;
using testsupport::readFile;
using testsupport::writeFile;

std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    names.insert(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : ""));
  return names;
}

time_t secondsOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

class Extracting : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "src/Sub/Inner");
    writeFile(scratch_ / "src/a.txt", "aaa");
    writeFile(scratch_ / "src/Sub/b.TXT", "bbb");
    writeFile(scratch_ / "src/Sub/Inner/c.dat", "ccc");
    archive_ = path("arc.lzh");
    ASSERT_EQ(callUnlha("u -r2x1 " + archive_ + " " + path("src") + "/*.*").result, 0);
  }
  std::string path(const std::string& below) const { return (scratch_ / below).string(); }

  testsupport::ScratchDir scratch_;
  std::string archive_;
};

TEST_F(Extracting, FlatOrWithPaths) {
  const struct {
    const char* verb;
    std::set<std::string> tree;
  } cases[] = {
      {"e", {"a.txt", "b.TXT", "c.dat"}},
      {"e -x1", {"a.txt", "Sub/", "Sub/b.TXT", "Sub/Inner/", "Sub/Inner/c.dat"}},
      {"x", {"a.txt", "Sub/", "Sub/b.TXT", "Sub/Inner/", "Sub/Inner/c.dat"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    const std::string out = path("out" + std::to_string(n++) + "/new/");
    const auto call = callUnlha(std::string(c.verb) + " " + archive_ + " " + out);
    ASSERT_EQ(call.result, 0) << call.output;
    EXPECT_EQ(treeOf(out), c.tree);
  }
}

TEST_F(Extracting, MemberPatternsIgnoreCase) {
  const struct {
    const char* patterns;
    std::set<std::string> tree;
    int32_t result;
  } cases[] = {
      {"*.txt", {"a.txt", "Sub/", "Sub/b.TXT"}, 0},
      {"sub/inner/*", {"Sub/", "Sub/Inner/", "Sub/Inner/c.dat"}, 0},
      {"A.TXT C.DAT", {"a.txt", "Sub/", "Sub/Inner/", "Sub/Inner/c.dat"}, 0},
      {"*.none", {}, 3},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patterns);
    const std::string out = path("p" + std::to_string(n++) + "/");
    const auto call = callUnlha("x " + archive_ + " " + out + " " + c.patterns);
    EXPECT_EQ(call.result, c.result) << call.output;
    EXPECT_EQ(treeOf(out), c.tree);
  }
}

TEST_F(Extracting, CrcErrorLeavesNoFile) {
  std::string archive = testsupport::rawLevel0Archive({rawFile("bad.txt", "good data"), rawFile("ok.txt", "ok")});
  archive[archive.find("good data")] = 'G';  // the stored CRC no longer fits
  writeFile(scratch_ / "bad.lzh", archive);
  const auto call = callUnlha("e " + path("bad.lzh") + " " + path("out/"), 120);
  EXPECT_EQ(call.result, 5) << call.output;
  EXPECT_NE(testsupport::firstLine(call.output).find("bad.txt"), std::string::npos) << call.output;
  EXPECT_EQ(treeOf(path("out")), (std::set<std::string>{"ok.txt"}));  // no temporary file either
}

TEST_F(Extracting, PermissionsAndTimesRestoredFoldersLast) {
  fs::create_directories(scratch_ / "perm/Locked");
  writeFile(scratch_ / "perm/run.sh", "#!/bin/sh\n");
  writeFile(scratch_ / "perm/Locked/inside.txt", "inside");
  chmod(path("perm/run.sh").c_str(), 04755);
  chmod(path("perm/Locked/inside.txt").c_str(), 0444);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(scratch_ / "perm/run.sh", old);
  fs::last_write_time(scratch_ / "perm/Locked", old);
  chmod(path("perm/Locked").c_str(), 0555);
  ASSERT_EQ(callUnlha("u -r2x1 " + path("perm.lzh") + " " + path("perm") + "/*.*").result, 0);

  // The stored modes come back whole whatever the umask would take away
  // from a new file, in the target folder and in the folders made below it.
  for (const mode_t mask : {022, 077, 0}) {
    SCOPED_TRACE(mask);
    const std::string back = "back" + std::to_string(mask);
    const mode_t before = umask(mask);
    const auto call = callUnlha("x " + path("perm.lzh") + " " + path(back + "/"));
    umask(before);
    ASSERT_EQ(call.result, 0) << call.output;
    struct stat st;
    ASSERT_EQ(stat(path(back + "/run.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);  // without the set-user-id bit
    ASSERT_EQ(stat(path(back + "/Locked/inside.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(stat(path(back + "/Locked").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    EXPECT_EQ(secondsOf(path(back + "/Locked")), secondsOf(path("perm/Locked")));
    EXPECT_EQ(secondsOf(path(back + "/run.sh")), secondsOf(path("perm/run.sh")));
  }
}

// A folder whose default ACL would take bits from every new file: the stored
// permissions come back all the same, there and in the folders made below it
// (which inherit the ACL).
TEST_F(Extracting, StoredPermissionsWinOverAFoldersDefaultAcl) {
  fs::create_directories(scratch_ / "acl");
  // system.posix_acl_default as the kernel takes it: version 2, then per
  // entry its tag and permissions (16 bits each) and an id: user::rwx,
  // group::rwx, other::---.
  const uint32_t acl[] = {2, 0x00070001, 0xFFFFFFFF, 0x00070004, 0xFFFFFFFF, 0x00000020, 0xFFFFFFFF};
  if (setxattr(path("acl").c_str(), "system.posix_acl_default", acl, sizeof acl, 0) != 0)
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  const auto call = callUnlha("x " + archive_ + " " + path("acl/"));
  ASSERT_EQ(call.result, 0) << call.output;
  for (const char* file : {"a.txt", "Sub/b.TXT", "Sub/Inner/c.dat"}) {
    SCOPED_TRACE(file);
    struct stat stored, back;
    ASSERT_EQ(stat(path(std::string("src/") + file).c_str(), &stored), 0);
    ASSERT_EQ(stat(path(std::string("acl/") + file).c_str(), &back), 0);
    EXPECT_EQ(back.st_mode & 07777, stored.st_mode & 07777);
  }
}

// In a folder that the extraction made itself, a name is not looked up before
// the file is decoded; what stands there by then is judged all the same.
TEST_F(Extracting, AFolderInTheWayOfAFileInANewFolderIsReported) {
  writeFile(scratch_ / "inway.lzh",
            testsupport::rawLevel2Archive({rawFile("new/x/inside.txt", "inside"), rawFile("new/x", "a file"),
                                           rawFile("new/after.txt", "after")}));
  const auto call = callUnlha("x " + path("inway.lzh") + " " + path("inway/"));
  EXPECT_NE(call.result, 0) << call.output;
  EXPECT_NE(testsupport::firstLine(call.output).find("new/x"), std::string::npos) << call.output;
  EXPECT_EQ(treeOf(path("inway")), (std::set<std::string>{"new/", "new/x/", "new/x/inside.txt", "new/after.txt"}));
  EXPECT_EQ(readFile(scratch_ / "inway/new/x/inside.txt"), "inside");
}

TEST_F(Extracting, NewerFileOnDiskIsKeptAndNamed) {
  fs::create_directories(scratch_ / "out/Sub");
  writeFile(scratch_ / "out/Sub/b.TXT", "mine, newer");
  fs::last_write_time(scratch_ / "out/Sub/b.TXT", fs::file_time_type::clock::now() + std::chrono::hours(1));
  writeFile(scratch_ / "out/a.txt", "mine, older");
  fs::last_write_time(scratch_ / "out/a.txt", fs::file_time_type::clock::now() - std::chrono::hours(1000));

  const auto call = callUnlha("e -x1 " + archive_ + " " + path("out/") + " *.*", 120);
  EXPECT_EQ(call.result, 7) << call.output;
  EXPECT_NE(testsupport::firstLine(call.output).find("Sub/b.TXT"), std::string::npos) << call.output;
  EXPECT_EQ(readFile(scratch_ / "out/Sub/b.TXT"), "mine, newer");
  EXPECT_EQ(readFile(scratch_ / "out/a.txt"), "aaa");
  EXPECT_EQ(readFile(scratch_ / "out/Sub/Inner/c.dat"), "ccc");
}

TEST_F(Extracting, FoldersOnDiskInAnotherCaseAreOtherFolders) {
  fs::create_directories(scratch_ / "Out/SUB");
  const auto call = callUnlha("e -x1 " + archive_ + " " + path("Out/") + " *.*");
  ASSERT_EQ(call.result, 0) << call.output;
  EXPECT_EQ(treeOf(path("Out")),
            (std::set<std::string>{"a.txt", "SUB/", "Sub/", "Sub/b.TXT", "Sub/Inner/", "Sub/Inner/c.dat"}));
}

TEST_F(Extracting, UnknownMethodIsSkippedAndTheRestExtracted) {
  std::string archive = testsupport::rawLevel0Archive({rawFile("odd.bin", "odd"), rawFile("ok.txt", "ok")});
  const size_t method = archive.find("-lh0-");
  archive.replace(method, 5, "-lhx-");
  archive[1] = static_cast<char>(archive[1] + ('x' - '0'));  // the header checksum
  writeFile(scratch_ / "odd.lzh", archive);
  const auto call = callUnlha("e " + path("odd.lzh") + " " + path("out/"));
  EXPECT_EQ(call.result, 9) << call.output;
  EXPECT_EQ(treeOf(path("out")), (std::set<std::string>{"ok.txt"}));
}

TEST_F(Extracting, ManyFilesSharedBetweenThreadsComeOutWholeAndInOrder) {
  fs::create_directories(scratch_ / "many/Deep");
  std::vector<std::string> contents;
  for (int i = 0; i < 40; ++i) {
    std::string text;
    for (int k = 0; text.size() < 60000; ++k) text += std::to_string(i * 7919 + k * 31) + (k % 9 ? " " : "\n");
    contents.push_back(text);
    writeFile(scratch_ / (i % 2 ? "many/Deep" : "many") / ("f" + std::to_string(i) + ".txt"), text);
  }
  ASSERT_EQ(callUnlha("u -r2x1 " + path("many.lzh") + " " + path("many") + "/*.*").result, 0);
  fs::create_directories(scratch_ / "back/Deep");
  for (int kept : {5, 30}) {
    const fs::path file = scratch_ / (kept % 2 ? "back/Deep" : "back") / ("f" + std::to_string(kept) + ".txt");
    writeFile(file, "mine");
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::hours(1));
  }

  const auto call = callUnlha("x " + path("many.lzh") + " " + path("back/"));
  EXPECT_EQ(call.result, 7) << call.output;
  EXPECT_NE(call.output.find("38 個のファイルを解凍しました"), std::string::npos) << call.output;
  // The kept files are told in archive order ("Deep" sorts before "f…").
  const size_t first = call.output.find("Deep/f5.txt"), second = call.output.find("f30.txt");
  EXPECT_LT(first, second) << call.output;
  for (int i = 0; i < 40; ++i) {
    const fs::path file = scratch_ / (i % 2 ? "back/Deep" : "back") / ("f" + std::to_string(i) + ".txt");
    EXPECT_EQ(readFile(file), i == 5 || i == 30 ? "mine" : contents[static_cast<size_t>(i)]) << i;
  }
}

// One extraction that would write a file twice: the later member wins, each
// member lost that way is named, and the call says so with its own result.
TEST_F(Extracting, TheLaterMemberOfOneNameWinsAndTheLossIsTold) {
  constexpr int32_t kOverwritten = 14;
  const struct {
    const char* what;
    std::vector<RawMember> members;
    const char* verb;
    std::set<std::string> tree;
    const char* name;        // the file written twice
    const char* content;     // what it holds at the end; "" for a link
    const char* linkTarget;  // or where it leads
  } cases[] = {
      {"two members of one name",
       {rawFile("a.txt", "first"), rawFile("a.txt", "second")},
       "x",
       {"a.txt"},
       "a.txt",
       "second",
       ""},
      {"flat e of one base name",
       {rawFile("c/x/f", "from x"), rawFile("c/y/f", "from y")},
       "e",
       {"f"},
       "f",
       "from y",
       ""},
      {"a link, then a file",
       {rawLink("foo.txt", "bar.txt"), rawFile("foo.txt", "the file")},
       "x",
       {"foo.txt"},
       "foo.txt",
       "the file",
       ""},
      {"a file, then a link",
       {rawFile("foo.txt", "the file"), rawLink("foo.txt", "bar.txt")},
       "x",
       {"foo.txt"},
       "foo.txt",
       "",
       "bar.txt"},
      {"two links", {rawLink("l", "one"), rawLink("l", "two")}, "x", {"l"}, "l", "", "two"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "twice" + std::to_string(n++);
    writeFile(scratch_ / (name + ".lzh"), testsupport::rawLevel2Archive(c.members));
    const auto call = callUnlha(std::string(c.verb) + " " + path(name + ".lzh") + " " + path(name + "/"), 1 << 16);
    EXPECT_EQ(call.result, kOverwritten) << call.output;
    EXPECT_NE(testsupport::firstLine(call.output).find(c.name), std::string::npos) << call.output;
    EXPECT_NE(call.output.find("上書き"), std::string::npos) << call.output;
    EXPECT_EQ(treeOf(path(name)), c.tree);
    const fs::path written = scratch_ / name / c.name;
    if (*c.linkTarget) {
      ASSERT_TRUE(fs::is_symlink(written));
      EXPECT_EQ(fs::read_symlink(written), c.linkTarget);
    } else {
      ASSERT_FALSE(fs::is_symlink(written));
      EXPECT_EQ(readFile(written), c.content);
    }
  }

  // Names that differ only in case are two files: nothing is lost.
  writeFile(scratch_ / "twins.lzh",
            testsupport::rawLevel2Archive({rawFile("A.txt", "upper"), rawFile("a.txt", "lower")}));
  const auto twins = callUnlha("x " + path("twins.lzh") + " " + path("twins/"));
  EXPECT_EQ(twins.result, 0) << twins.output;
  EXPECT_EQ(readFile(scratch_ / "twins/A.txt"), "upper");
  EXPECT_EQ(readFile(scratch_ / "twins/a.txt"), "lower");
}

TEST_F(Extracting, TheArchiveBeingReadIsNeverReplaced) {
  // A member named like the archive, dated in the future, extracted into the
  // archive's own folder (shell mode's default).
  fs::create_directories(scratch_ / "dl");
  RawMember self = rawFile("self.lzh", "not the archive");
  self.mtime = 4000000000u;
  RawMember other = rawFile("SELF.LZH", "another file");
  const std::string archive = testsupport::rawLevel2Archive({self, other, rawLink("self.lzh", "x")});
  writeFile(scratch_ / "dl/self.lzh", archive);
  fs::create_hard_link(scratch_ / "dl/self.lzh", scratch_ / "dl/alias.lzh");

  const auto call = callUnlha("e -x1 " + path("dl/self.lzh") + " " + path("dl/") + " *.*", 120);
  EXPECT_EQ(call.result, 10) << call.output;
  EXPECT_NE(testsupport::firstLine(call.output).find("self.lzh"), std::string::npos) << call.output;
  EXPECT_EQ(readFile(scratch_ / "dl/self.lzh"), archive);
  EXPECT_EQ(readFile(scratch_ / "dl/SELF.LZH"), "another file");

  // The same file under another name is just as much the archive.
  fs::remove(scratch_ / "dl/SELF.LZH");
  const auto through = callUnlha("e " + path("dl/alias.lzh") + " " + path("dl/"), 120);
  EXPECT_EQ(through.result, 10) << through.output;
  EXPECT_EQ(readFile(scratch_ / "dl/alias.lzh"), archive);
}

}  // namespace
