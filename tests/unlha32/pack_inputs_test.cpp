// What packing does with inputs at the edges of what a file system and the
// header levels hold: trees deeper than a path can name at once, several
// old members of one name, a FIFO put in a file's place, times before 1970
// and after 2106, files of 4 GiB and more at the older header levels.
// Every entry given is stored, or the command fails naming it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::readFile;
using testsupport::writeFile;

std::vector<lha::Member> membersOf(const std::string& archive) {
  std::vector<lha::Member> members;
  lha::ArchiveReader reader(archive);
  lha::Member member;
  while (reader.next(member)) members.push_back(member);
  return members;
}

// A file's content, reached one component at a time from `root`.
std::string readInSteps(const std::string& root, const std::string& relative) {
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  size_t begin = 0;
  for (size_t slash; folder >= 0 && (slash = relative.find('/', begin)) != std::string::npos; begin = slash + 1) {
    const int next = openat(folder, relative.substr(begin, slash - begin).c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = next;
  }
  if (folder < 0) return "(missing folder)";
  const int file = openat(folder, relative.substr(begin).c_str(), O_RDONLY);
  close(folder);
  if (file < 0) return "(missing file)";
  char data[64];
  const ssize_t n = read(file, data, sizeof data);
  close(file);
  return std::string(data, n > 0 ? static_cast<size_t>(n) : 0);
}

class PackInputs : public ::testing::Test {
 protected:
  std::string path(const std::string& below) const { return (scratch_ / below).string(); }
  testsupport::ScratchDir scratch_;
};

// 30 folders of 200-byte names: 6,000 bytes of path, past PATH_MAX, made
// with relative steps as no single call can.
TEST_F(PackInputs, ATreeDeeperThanAPathCanNameIsStoredWholeAndExtracted) {
  const std::string name(200, 'd');
  std::string relative = "top";
  fs::create_directory(scratch_ / "top");
  int folder = open(path("top").c_str(), O_RDONLY | O_DIRECTORY);
  for (int depth = 0; depth < 30; ++depth) {
    const std::string step = name + std::to_string(depth);
    ASSERT_EQ(mkdirat(folder, step.c_str(), 0755), 0);
    const int next = openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = next;
    relative += "/" + step;
  }
  const int leaf = openat(folder, "leaf.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(leaf, "deepest", 7), 7);
  close(leaf);
  close(folder);
  ASSERT_GT(relative.size(), 4096u);

  const auto packed = callUnlha("a -r2x1 " + path("deep.lzh") + " " + path("top"));
  ASSERT_EQ(packed.result, UNLHA_OK) << packed.output;
  EXPECT_EQ(testsupport::firstLine(packed.output).rfind("32 個を圧縮しました", 0), 0u) << packed.output;
  const std::vector<lha::Member> members = membersOf(path("deep.lzh"));
  ASSERT_EQ(members.size(), 32u);
  EXPECT_EQ(members.back().path, relative + "/leaf.txt");

  fs::create_directory(scratch_ / "out");
  const auto extracted = callUnlha("x " + path("deep.lzh") + " " + path("out") + "/");
  EXPECT_EQ(extracted.result, UNLHA_OK) << extracted.output;
  EXPECT_EQ(readInSteps(path("out"), relative + "/leaf.txt"), "deepest");

  // A path too long for level 0 fails naming the member, and writes nothing.
  const auto level0 = callUnlha("a -h0 -r2x1 " + path("deep0.lzh") + " " + path("top"));
  EXPECT_EQ(level0.result, UNLHA_E_WRITE) << level0.output;
  EXPECT_NE(level0.output.find("leaf.txt"), std::string::npos) << level0.output;
  EXPECT_FALSE(fs::exists(scratch_ / "deep0.lzh"));
}

TEST_F(PackInputs, EveryOldMemberOfAReplacedNameGoesAndDeleteRemovesEveryOne) {
  const std::string archive = path("twice.lzh");
  writeFile(archive, testsupport::rawLevel2Archive({testsupport::rawFile("config.txt", "first old"),
                                                    testsupport::rawFile("other.txt", "other"),
                                                    testsupport::rawFile("config.txt", "second old")}));
  const std::string original = readFile(archive);
  writeFile(scratch_ / "config.txt", "new");
  for (const char* verb : {"a", "u"}) {
    SCOPED_TRACE(verb);
    writeFile(archive, original);
    const auto packed = callUnlha(std::string(verb) + " " + archive + " " + path("config.txt"));
    ASSERT_EQ(packed.result, UNLHA_OK) << packed.output;
    const std::vector<lha::Member> members = membersOf(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].path, "config.txt");  // in the first one's place
    EXPECT_EQ(members[1].path, "other.txt");
    fs::remove_all(scratch_ / "out");
    const auto extracted = callUnlha("x " + archive + " " + path("out") + "/");
    EXPECT_EQ(extracted.result, UNLHA_OK) << extracted.output;
    EXPECT_EQ(readFile(scratch_ / "out/config.txt"), "new");
  }

  writeFile(archive, original);
  const auto deleted = callUnlha("d " + archive + " config.txt");
  ASSERT_EQ(deleted.result, UNLHA_OK) << deleted.output;
  const std::vector<lha::Member> left = membersOf(archive);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].path, "other.txt");
}

struct SwapObserver {
  std::string trigger;  // the member whose packing starts the swap
  fs::path victim;
  bool swapped = false;
  static int32_t callback(void* context, const char* member, uint64_t, uint64_t) {
    auto* self = static_cast<SwapObserver*>(context);
    if (!self->swapped && self->trigger == member) {
      fs::remove(self->victim);
      if (mkfifo(self->victim.c_str(), 0644) == 0) self->swapped = true;
    }
    return 0;
  }
};

// The second file becomes a FIFO while the first is packed: opened without
// blocking, it is refused and named instead of waiting for a writer.
TEST_F(PackInputs, AFifoPutInAFilesPlaceIsRefusedAndNamed) {
  ASSERT_NE(testsupport::unlhaProgressEntry(), nullptr);
  std::string text;
  for (std::mt19937 random(7); text.size() < (12u << 20);) text += std::to_string(random() % 1000) + " ";
  writeFile(scratch_ / "a_big.txt", text);
  writeFile(scratch_ / "b_small.txt", "small");
  SwapObserver observer{"a_big.txt", scratch_ / "b_small.txt"};
  std::vector<char> output(4096, '\0');
  const std::string command = "a -j1 -lh7 " + path("arc.lzh") + " " + path("a_big.txt") + " " + path("b_small.txt");
  const int32_t result =
      testsupport::unlhaProgressEntry()(0, command.c_str(), output.data(), 4096, &SwapObserver::callback, &observer);
  if (!observer.swapped) GTEST_SKIP() << "the first file was packed before any progress report";
  EXPECT_EQ(result, UNLHA_E_READ) << output.data();
  EXPECT_NE(std::string(output.data()).find("b_small.txt"), std::string::npos) << output.data();
  EXPECT_FALSE(fs::exists(scratch_ / "arc.lzh"));
}

// 1960 and 2200 lie outside the 32-bit time fields: level 2 keeps them in
// its Windows-times header and gives them back exactly; levels 0 and 1
// clamp them and say so.
TEST_F(PackInputs, TimesBefore1970AndAfter2106AtEachLevel) {
  const struct {
    const char* name;
    int64_t mtime;
  } files[] = {{"y1960.txt", -315619200}, {"y2200.txt", 7258118400}};
  std::string operands;
  for (const auto& file : files) {
    writeFile(scratch_ / file.name, file.name);
    const struct timespec times[2] = {{file.mtime, 0}, {file.mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path(file.name).c_str(), times, 0), 0);
    operands += " " + path(file.name);
  }
  for (const int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    const std::string archive = path("times" + std::to_string(level) + ".lzh");
    const auto packed = callUnlha("a -h" + std::to_string(level) + " " + archive + operands);
    ASSERT_EQ(packed.result, UNLHA_OK) << packed.output;
    const std::vector<lha::Member> members = membersOf(archive);
    ASSERT_EQ(members.size(), 2u);
    for (const auto& file : files) {
      const bool named = packed.output.find(file.name) != std::string::npos;
      const lha::Member& member = members[file.mtime < 0 ? 0 : 1];
      if (level == 2) {
        EXPECT_EQ(member.mtime, file.mtime);
        EXPECT_FALSE(named) << packed.output;
      } else {
        EXPECT_EQ(member.mtime, file.mtime < 0 ? 0 : 0xFFFFFFFF);  // the nearest end, not wrapped
        EXPECT_TRUE(named) << packed.output;
      }
    }
    fs::remove_all(scratch_ / "out");
    ASSERT_EQ(callUnlha("x " + archive + " " + path("out") + "/").result, UNLHA_OK);
    if (level == 2)
      for (const auto& file : files) {
        struct stat st;
        ASSERT_EQ(stat(path(std::string("out/") + file.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, file.mtime) << file.name;
      }
  }
}

// A sparse file just over 4 GiB: levels 0 and 1 cannot describe it and
// refuse before reading a byte.
TEST_F(PackInputs, FourGibAndMoreIsRefusedBelowLevelTwoNamingTheFile) {
  const fs::path big = scratch_ / "huge.bin";
  writeFile(big, "");
  std::error_code error;
  fs::resize_file(big, (uint64_t{1} << 32) + 1, error);
  if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
  writeFile(scratch_ / "small.txt", "small");
  for (const char* level : {"-h0", "-h1"}) {
    SCOPED_TRACE(level);
    const auto packed =
        callUnlha(std::string("a ") + level + " " + path("big.lzh") + " " + path("small.txt") + " " + big.string());
    EXPECT_EQ(packed.result, UNLHA_E_WRITE) << packed.output;
    EXPECT_NE(testsupport::firstLine(packed.output).find("huge.bin"), std::string::npos) << packed.output;
    EXPECT_FALSE(fs::exists(scratch_ / "big.lzh"));
  }
}

}  // namespace
