// A file that replaces an older one passes through a temporary name for the
// moment between linking it in and renaming it over the old one; a SIGKILL
// there leaves that name. The next call that writes into the folder
// recognises such a name of a process that no longer runs and removes it;
// the names of running processes and everything else stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "fs/temporary_names.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::readFile;
using testsupport::writeFile;

// A temporary name as a process that has ended made it.
std::string nameOfAnEndedProcess(const std::string& base) {
  int channel[2];
  EXPECT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    const std::string name = unlha::temporaryNameFor(base);
    const ssize_t n = write(channel[1], name.data(), name.size());
    _exit(n == static_cast<ssize_t>(name.size()) ? 0 : 1);
  }
  close(channel[1]);
  char buffer[512];
  const ssize_t n = read(channel[0], buffer, sizeof buffer);
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::set<std::string> hiddenNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string()[0] == '.') names.insert(entry.path().filename().string());
  return names;
}

class Leftovers : public ::testing::Test {
 protected:
  std::string path(const std::string& below) const { return (scratch_ / below).string(); }
  testsupport::ScratchDir scratch_;
};

TEST_F(Leftovers, TheNextCallOnTheFolderRemovesWhatAKilledProcessLeft) {
  fs::create_directories(scratch_ / "in");
  fs::create_directories(scratch_ / "out");
  writeFile(scratch_ / "in/memo.txt", "new memo");
  const std::string archive = path("arc.lzh");
  ASSERT_EQ(callUnlha("a " + archive + " " + path("in/memo.txt")).result, UNLHA_OK);

  const std::string deadInOut = nameOfAnEndedProcess("memo.txt");
  const std::string deadBesideArchive = nameOfAnEndedProcess("arc.lzh");
  const std::string alive = unlha::temporaryNameFor("memo.txt");  // this process runs
  ASSERT_EQ(deadInOut.rfind(".unlha-", 0), 0u) << deadInOut;
  for (const std::string& name : {deadInOut, alive, std::string(".unlha-user-file"), std::string(".memo.txt.1.2.tmp")})
    writeFile(scratch_ / "out" / name, "complete copy");
  writeFile(scratch_ / deadBesideArchive, "complete archive");

  // Extraction into the folder, replacing the older memo there.
  writeFile(scratch_ / "out/memo.txt", "old");
  fs::last_write_time(scratch_ / "out/memo.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  ASSERT_EQ(callUnlha("x " + archive + " " + path("out") + "/").result, UNLHA_OK);
  EXPECT_EQ(readFile(scratch_ / "out/memo.txt"), "new memo");
  EXPECT_EQ(hiddenNames(scratch_ / "out"), (std::set<std::string>{alive, ".unlha-user-file", ".memo.txt.1.2.tmp"}));

  // Packing beside it.
  EXPECT_TRUE(fs::exists(scratch_ / deadBesideArchive));
  ASSERT_EQ(callUnlha("a " + archive + " " + path("in/memo.txt")).result, UNLHA_OK);
  EXPECT_FALSE(fs::exists(scratch_ / deadBesideArchive));
}

// SIGKILL at random moments of extractions that replace many files, each
// followed by a whole extraction into the same folder: no temporary name
// outlives the next call.
TEST_F(Leftovers, KillsDuringReplacementLeaveNothingAfterTheNextCall) {
  fs::create_directories(scratch_ / "in");
  for (int i = 0; i < 300; ++i) writeFile(scratch_ / "in" / ("f" + std::to_string(i)), std::string(200, 'a' + i % 26));
  const std::string archive = path("many.lzh");
  ASSERT_EQ(callUnlha("a " + archive + " " + path("in") + "/*.*").result, UNLHA_OK);
  const fs::path out = scratch_ / "out";
  std::mt19937 random(20);
  int killed = 0;
  for (int run = 0; run < 12; ++run) {
    fs::create_directories(out);
    for (int i = 0; i < 300; ++i) {
      const fs::path old = out / ("f" + std::to_string(i));
      writeFile(old, "old");
      fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    }
    const std::string command = "e " + archive + " " + out.string() + "/";
    const pid_t child = fork();
    if (child == 0) {
      char text[120];
      _exit(testsupport::unlhaEntry()(0, command.c_str(), text, sizeof text));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    killed += WIFSIGNALED(status) ? 1 : 0;
    ASSERT_EQ(callUnlha(command).result, UNLHA_OK);
    EXPECT_EQ(hiddenNames(out), std::set<std::string>{}) << "run " << run;
  }
  EXPECT_GT(killed, 0);
}

}  // namespace
