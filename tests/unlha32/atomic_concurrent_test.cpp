// Several writers of one archive at once: each update holds the archive's
// lock from reading the old archive to renaming the new one, so none is lost;
// a writer waits for the lock and hears a cancel while it waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_reader.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::writeFile;

std::set<std::string> namesOf(const std::string& archive) {
  std::set<std::string> names;
  lha::ArchiveReader reader(archive);
  lha::Member member;
  while (reader.next(member)) names.insert(member.path);
  return names;
}

// Starts one child per command; all of them begin together once the gate
// opens. Returns each child's exit status (1000 + signal when killed).
std::vector<int> runTogether(const std::vector<std::string>& commands) {
  int gate[2];
  EXPECT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (const std::string& command : commands) {
    const pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      char byte;
      if (read(gate[0], &byte, 1) < 0) _exit(100);
      char output[120];
      _exit(testsupport::unlhaEntry()(0, command.c_str(), output, sizeof output));
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);  // every child's read returns now
  std::vector<int> results;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    results.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status));
  }
  return results;
}

class ConcurrentWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testsupport::unlhaEntry(), nullptr);
    // Enough to pack that the updates overlap.
    for (int i = 0; i < kWriters; ++i) {
      std::string text;
      for (std::mt19937 random(i); text.size() < (1u << 20);) text += std::to_string(random() % 5000) + " ";
      writeFile(scratch_ / ("f" + std::to_string(i) + ".bin"), text);
    }
    writeFile(scratch_ / "first.txt", "first");
  }
  std::string path(const std::string& below) const { return (scratch_ / below).string(); }

  static constexpr int kWriters = 8;
  testsupport::ScratchDir scratch_;
};

TEST_F(ConcurrentWriters, EightUpdatesAtOnceKeepEveryMember) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "onto an archive" : "no archive yet");
    const std::string archive = path(existing ? "shared.lzh" : "fresh.lzh");
    std::set<std::string> expected;
    if (existing) {
      ASSERT_EQ(callUnlha("a " + archive + " " + path("first.txt")).result, UNLHA_OK);
      expected.insert("first.txt");
    }
    std::vector<std::string> commands;
    for (int i = 0; i < kWriters; ++i) {
      commands.push_back("u " + archive + " " + path("f" + std::to_string(i) + ".bin"));
      expected.insert("f" + std::to_string(i) + ".bin");
    }
    // And one writer that deletes, on an archive that has something to delete.
    if (existing) commands.push_back("d " + archive + " first.txt");
    for (const int result : runTogether(commands)) EXPECT_EQ(result, UNLHA_OK);
    if (existing) expected.erase("first.txt");
    EXPECT_EQ(namesOf(archive), expected);
    EXPECT_EQ(callUnlha("t " + archive).result, UNLHA_OK);
  }
}

TEST_F(ConcurrentWriters, AWriterWaitsForTheLockAndHearsACancel) {
  const std::string archive = path("held.lzh");
  ASSERT_EQ(callUnlha("a " + archive + " " + path("first.txt")).result, UNLHA_OK);
  const int held = open(archive.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  // Cancelled while it waits: it ends without having written.
  struct Cancel {
    static int32_t callback(void*, const char*, uint64_t, uint64_t) { return 1; }
  };
  std::vector<char> output(4096, '\0');
  const std::string update = "u " + archive + " " + path("f0.bin");
  EXPECT_EQ(testsupport::unlhaProgressEntry()(0, update.c_str(), output.data(), 4096, &Cancel::callback, nullptr),
            UNLHA_E_CANCELLED)
      << output.data();
  EXPECT_EQ(namesOf(archive), std::set<std::string>{"first.txt"});

  // Otherwise it waits, and updates once the lock is given up.
  const pid_t child = fork();
  if (child == 0) {
    close(held);  // the copy shares the lock: the child must not hold it
    char text[120];
    _exit(testsupport::unlhaEntry()(0, update.c_str(), text, sizeof text));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the update did not wait for the lock";
  EXPECT_EQ(namesOf(archive), std::set<std::string>{"first.txt"});
  close(held);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), UNLHA_OK);
  EXPECT_EQ(namesOf(archive), (std::set<std::string>{"first.txt", "f0.bin"}));
}

}  // namespace
