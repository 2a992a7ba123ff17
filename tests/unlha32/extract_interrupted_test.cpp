// An extraction by the unlha tool ended by a signal at any point leaves only
// whole files: each
// file takes its name only once it is complete and checked. Where a file must
// exist under a temporary name, SIGINT, SIGTERM and SIGHUP remove it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "fs/temporary_names.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::readFile;
using testsupport::writeFile;

// Text that takes the decoder a while: numbers in a random order.
std::string slowText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += std::to_string(random() % 100000) + (random() % 8 ? " " : "\n");
  return text;
}

// The unlha tool in a process of its own, with the signals' default actions
// (a test run in the background may have been started with SIGINT ignored).
pid_t startExtraction(const std::string& archive, const fs::path& target) {
  const std::string folder = target.string() + "/";
  const pid_t child = fork();
  if (child == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(PEXRA_BIN_DIR "/unlha", "unlha", "x", archive.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// The signals fall at kPoints points spread over an extraction. Each case
// (which signal, whether older files are replaced) is split into shards of
// points, so that CTest runs them side by side.
constexpr int kPoints = 12;
constexpr int kPointsPerShard = 6;

struct Shard {
  int signal;
  bool replacing;  // older files are there already, replaced through a temporary name
  int firstPoint;  // the points first .. first + kPointsPerShard - 1
};

void PrintTo(const Shard& shard, std::ostream* out) {
  *out << strsignal(shard.signal) << (shard.replacing ? ", replacing" : "") << ", points " << shard.firstPoint << "-"
       << shard.firstPoint + kPointsPerShard - 1;
}

class InterruptedExtraction : public ::testing::TestWithParam<Shard> {
 protected:
  void SetUp() override {
    ASSERT_NE(testsupport::unlhaEntry(), nullptr);
    fs::create_directories(scratch_ / "src/sub");
    for (int i = 0; i < 24; ++i) {
      const std::string name = (i % 3 ? "" : "sub/") + ("f" + std::to_string(i) + ".txt");
      contents_[name] = slowText(384 * 1024, static_cast<unsigned>(i));
      writeFile(scratch_ / "src" / name, contents_[name]);
    }
    archive_ = (scratch_ / "arc.lzh").string();
    ASSERT_EQ(callUnlha("a -r2x1 " + archive_ + " " + (scratch_ / "src").string() + "/*.*").result, 0);
  }

  // Every entry below `target` is a folder of the archive or one of its
  // files whole (or, where `older` is given, that file's older content).
  void expectOnlyWholeFiles(const fs::path& target, const std::string& older = "") {
    for (auto it = fs::recursive_directory_iterator(target); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = fs::relative(it->path(), target).string();
      if (it->is_directory() && name == "sub") continue;
      const auto known = contents_.find(name);
      ASSERT_NE(known, contents_.end()) << "left behind: " << name;
      const std::string content = readFile(it->path());
      EXPECT_TRUE(content == known->second || (!older.empty() && content == older)) << "partial: " << name;
    }
  }

  testsupport::ScratchDir scratch_;
  std::map<std::string, std::string> contents_;
  std::string archive_;
};

TEST_P(InterruptedExtraction, ASignalAtAnyPointLeavesOnlyWholeFiles) {
  const Shard c = GetParam();
  // How long a whole extraction takes here, to spread the signals over it.
  const auto started = std::chrono::steady_clock::now();
  {
    const pid_t child = startExtraction(archive_, scratch_ / "timed");
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::chrono::duration<double> whole = std::chrono::steady_clock::now() - started;
  expectOnlyWholeFiles(scratch_ / "timed");

  // A run that ended before its signal came counts for nothing, and the later
  // points move closer to the start (the machine may have become faster).
  const int lastPoint = c.firstPoint + kPointsPerShard;
  int point = c.firstPoint;
  std::chrono::duration<double> span = whole;
  for (int run = 0; run < 3 * kPointsPerShard && point < lastPoint; ++run) {
    const fs::path target = scratch_ / ("run" + std::to_string(run));
    fs::remove_all(target);
    fs::create_directories(target / "sub");
    if (c.replacing) {
      for (const auto& [name, content] : contents_) {
        writeFile(target / name, "older");
        fs::last_write_time(target / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30));
      }
    }
    const pid_t child = startExtraction(archive_, target);
    std::this_thread::sleep_for(span * (point + 0.5) / kPoints);
    kill(child, c.signal);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), c.signal);
      ++point;
    } else {
      span *= 0.7;
    }
    expectOnlyWholeFiles(target, c.replacing ? "older" : "");
    fs::remove_all(target);
  }
  EXPECT_GE(point - c.firstPoint, kPointsPerShard / 2) << "the extractions ended before the signals came";
}

INSTANTIATE_TEST_SUITE_P(Shards, InterruptedExtraction,
                         ::testing::Values(Shard{SIGKILL, false, 0}, Shard{SIGKILL, false, 6}, Shard{SIGTERM, false, 0},
                                           Shard{SIGTERM, false, 6}, Shard{SIGTERM, true, 0}, Shard{SIGTERM, true, 6},
                                           Shard{SIGINT, true, 0}, Shard{SIGINT, true, 6}),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                           const Shard& shard = info.param;
                           const char* name = shard.signal == SIGKILL   ? "Kill"
                                              : shard.signal == SIGTERM ? "Term"
                                                                        : "Int";
                           return std::string(name) + (shard.replacing ? "Replacing" : "") + "Points" +
                                  std::to_string(shard.firstPoint) + "To" +
                                  std::to_string(shard.firstPoint + kPointsPerShard - 1);
                         });

// The registry of temporary names, on its own: a signal that ends the process
// removes what is registered, and only that; a signal the process handles
// itself is left to it.
TEST(TemporaryNames, TheSignalsThatEndTheProcessRemoveRegisteredNames) {
  testsupport::ScratchDir scratch;
  const struct {
    int signal;
    bool ignored;  // the process set its own action first
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
    writeFile(scratch / ".registered", "partial");
    writeFile(scratch / ".released", "kept");
    const pid_t child = fork();
    if (child == 0) {
      // The action as the process found it (the library loaded by the other
      // tests here has put its own handler in place).
      signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
      const int folder = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
      { const unlha::TemporaryName released(folder, ".released"); }
      const unlha::TemporaryName registered(folder, ".registered");
      raise(c.signal);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_TRUE(fs::exists(scratch / ".registered"));
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
      EXPECT_FALSE(fs::exists(scratch / ".registered"));
    }
    EXPECT_TRUE(fs::exists(scratch / ".released"));
  }
}

}  // namespace
