// Packing goes on past files and folders it may not read, names every one,
// and fails at the end (result 4) with the old archive as it was and no new
// one. Run as a user without the rights: as root, through setpriv as nobody.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "unlha/process.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::writeFile;

const std::string kUnlha = PEXRA_BIN_DIR "/unlha";

class PackUnreadable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() == 0 && !testsupport::haveTool("setpriv"))
      GTEST_SKIP() << "root without setpriv: every file is readable";
    fs::permissions(scratch_.path(), fs::perms::all);
    fs::create_directories(scratch_ / "src/locked");
    writeFile(scratch_ / "src/a.txt", "a");
    writeFile(scratch_ / "src/secret.txt", "s");
    writeFile(scratch_ / "src/z.txt", "z");
    // Over a MiB in all, so that -j4 packs on several threads.
    writeFile(scratch_ / "src/big.bin", std::string(2 << 20, 'b'));
    writeFile(scratch_ / "src/locked/in.txt", "i");
    fs::permissions(scratch_ / "src/secret.txt", fs::perms::none);
    fs::permissions(scratch_ / "src/locked", fs::perms::none);
  }
  void TearDown() override {
    if (fs::exists(scratch_ / "src/locked")) fs::permissions(scratch_ / "src/locked", fs::perms::owner_all);
  }

  // unlha as a user who may not read what was locked.
  ToolRun asUser(std::vector<std::string> arguments) {
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    argv.push_back(kUnlha);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runTool(argv, scratch_.path());
  }

  testsupport::ScratchDir scratch_;
};

TEST_F(PackUnreadable, EveryUnreadableEntryIsNamedAndNothingIsWritten) {
  // A new archive, with one worker and with several (the packer's helpers
  // skip a file the same way).
  for (const char* threads : {"-j1", "-j4"}) {
    SCOPED_TRACE(threads);
    const ToolRun fresh = asUser({"a", "-r2x1", threads, "new.lzh", "src"});
    EXPECT_EQ(fresh.status, 4) << fresh.err;
    EXPECT_NE(fresh.err.find("src/secret.txt"), std::string::npos) << fresh.err;
    EXPECT_NE(fresh.err.find("src/locked"), std::string::npos) << fresh.err;
    EXPECT_NE(fresh.err.find("読めないファイルが 2 個あったので、書庫には何も書いていません。"), std::string::npos)
        << fresh.err;
    EXPECT_EQ(fresh.out, "");
    EXPECT_FALSE(fs::exists(scratch_ / "new.lzh"));
  }

  // An old archive stays byte for byte.
  ASSERT_EQ(asUser({"a", "old.lzh", "src/a.txt"}).status, 0);
  const std::string before = readFile(scratch_ / "old.lzh");
  const ToolRun update = asUser({"u", "old.lzh", "src/z.txt", "src/secret.txt", "src/a.txt"});
  EXPECT_EQ(update.status, 4) << update.err;
  EXPECT_NE(update.err.find("src/secret.txt"), std::string::npos) << update.err;
  EXPECT_EQ(readFile(scratch_ / "old.lzh"), before);

  // Without the unreadable ones, the same packing succeeds.
  EXPECT_EQ(asUser({"a", "new.lzh", "src/a.txt", "src/z.txt"}).status, 0);
}

}  // namespace
