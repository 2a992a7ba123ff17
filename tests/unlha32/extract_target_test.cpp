// Where extraction writes: below the target folder as it was when the first
// pass opened it, whatever is put in its place later; through trees deeper
// than the descriptors kept open; and nothing at all when the headers claim
// more than the file system holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/header.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::rawFile;
using testsupport::readFile;
using testsupport::writeFile;

class ExtractTarget : public ::testing::Test {
 protected:
  std::string path(const std::string& below) const { return (scratch_ / below).string(); }
  testsupport::ScratchDir scratch_;
};

struct SwapObserver {
  fs::path target, moved, elsewhere;
  bool swapped = false;
  // Once the first pass has made the first folder (so the target is open),
  // the target moves away and a link to another folder takes its place.
  static int32_t callback(void* context, const char*, uint64_t, uint64_t) {
    auto* self = static_cast<SwapObserver*>(context);
    std::error_code error;
    if (!self->swapped && fs::exists(self->target / "d0", error)) {
      fs::rename(self->target, self->moved, error);
      if (!error) fs::create_directory_symlink(self->elsewhere, self->target, error);
      self->swapped = !error;
    }
    return 0;
  }
};

TEST_F(ExtractTarget, ATargetSwappedForALinkDuringTheFirstPassIsNotFollowed) {
  ASSERT_NE(testsupport::unlhaProgressEntry(), nullptr);
  // The chosen member first, then many headers that the first pass still
  // reads: time for the swap.
  std::vector<testsupport::RawMember> members{rawFile("d0/keep.txt", "kept inside")};
  for (int i = 0; i < 200000; ++i) members.push_back(rawFile("other/" + std::to_string(i), ""));
  writeFile(scratch_ / "big.lzh", testsupport::rawLevel2Archive(members));
  fs::create_directories(scratch_ / "elsewhere");
  SwapObserver observer{scratch_ / "out", scratch_ / "out.moved", scratch_ / "elsewhere"};
  std::vector<char> output(4096, '\0');
  const std::string command = "x " + path("big.lzh") + " " + path("out") + "/ d0/keep.txt";
  const int32_t result =
      testsupport::unlhaProgressEntry()(0, command.c_str(), output.data(), 4096, &SwapObserver::callback, &observer);
  if (!observer.swapped) GTEST_SKIP() << "the first pass ended before a progress report";
  EXPECT_EQ(result, UNLHA_OK) << output.data();
  EXPECT_TRUE(fs::is_empty(scratch_ / "elsewhere"));
  EXPECT_EQ(readFile(scratch_ / "out.moved/d0/keep.txt"), "kept inside");
}

// 300 folders, past the descriptors kept open, with files high and low in
// an order that leaves the last path and comes back.
TEST_F(ExtractTarget, FilesAllOverADeepTreeLandWhereTheyBelong) {
  std::vector<testsupport::RawMember> members;
  std::vector<std::string> folders{""};
  for (int depth = 1; depth <= 300; ++depth) folders.push_back(folders.back() + "f" + std::to_string(depth) + "/");
  for (const int depth : {300, 1, 299, 150, 64, 65, 129, 200, 2, 3}) {
    const std::string name = folders[depth] + "at" + std::to_string(depth) + ".txt";
    members.push_back(rawFile(name, "depth " + std::to_string(depth)));
  }
  writeFile(scratch_ / "deep.lzh", testsupport::rawLevel2Archive(members));
  const auto extracted = callUnlha("x " + path("deep.lzh") + " " + path("out") + "/");
  ASSERT_EQ(extracted.result, UNLHA_OK) << extracted.output;
  for (const testsupport::RawMember& member : members) {
    const fs::path file = scratch_ / "out" / member.name;
    if (file.string().size() >= 4096) continue;  // checked by the shallower ones; no single call names it
    EXPECT_EQ(readFile(file), member.data) << member.name;
  }
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch_ / "out")) files += entry.is_regular_file();
  EXPECT_EQ(files, members.size());
}

// 1,000 bytes of archive claim 2^62 bytes of member: refused at once with
// the figures, and nothing is written.
TEST_F(ExtractTarget, MoreThanTheFileSystemHoldsIsRefusedBeforeWriting) {
  lha::Member member;
  member.path = "huge.bin";
  member.method = "-lh5-";
  member.originalSize = uint64_t{1} << 62;
  member.packedSize = 1000;
  member.mtime = 1600000000;
  std::vector<uint8_t> bytes = lha::buildHeader(member, 2, true);
  bytes.resize(bytes.size() + 1000, 0);
  bytes.push_back(0);
  writeFile(scratch_ / "claim.lzh", std::string(bytes.begin(), bytes.end()));
  writeFile(scratch_ / "small.lzh", testsupport::rawLevel2Archive({rawFile("small.txt", "small")}));
  for (const char* verb : {"x", "e"}) {
    SCOPED_TRACE(verb);
    fs::remove_all(scratch_ / "out");
    const auto call = callUnlha(std::string(verb) + " " + path("claim.lzh") + " " + path("out") + "/", 120);
    EXPECT_EQ(call.result, UNLHA_E_WRITE) << call.output;
    EXPECT_EQ(call.output.rfind("ディスクの空きが足りません: ", 0), 0u) << call.output;
    EXPECT_NE(call.output.find("（必要 4,611,686,018,427,387,904、空き "), std::string::npos) << call.output;
    EXPECT_TRUE(fs::is_empty(scratch_ / "out"));
  }
  EXPECT_EQ(callUnlha("x " + path("small.lzh") + " " + path("out") + "/").result, UNLHA_OK);
}

}  // namespace
