// What e and x write: flat or with paths, CRC checked before a file takes its
// name, permissions (without set-id bits) and times restored, read-only
// folders filled before they close, newer files kept, member patterns, names
// used exactly as stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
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

  const auto call = callUnlha("x " + path("perm.lzh") + " " + path("back/"));
  ASSERT_EQ(call.result, 0) << call.output;
  struct stat st;
  ASSERT_EQ(stat(path("back/run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // without the set-user-id bit
  ASSERT_EQ(stat(path("back/Locked/inside.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  ASSERT_EQ(stat(path("back/Locked").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  EXPECT_EQ(secondsOf(path("back/Locked")), secondsOf(path("perm/Locked")));
  EXPECT_EQ(secondsOf(path("back/run.sh")), secondsOf(path("perm/run.sh")));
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
  EXPECT_EQ(treeOf(path("Out")), (std::set<std::string>{"a.txt", "SUB/", "Sub/", "Sub/b.TXT", "Sub/Inner/", "Sub/Inner/c.dat"}));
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

}  // namespace
