// A packing command that fails or is killed leaves the old archive exactly
// as it was, and nothing else behind in its folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::readFile;
using testsupport::writeFile;

constexpr int32_t kReadError = 4;
constexpr int32_t kWriteError = 6;

// Runs the command in a child process after `prepare`; returns the child's
// exit status (the result), or 1000 + the signal that ended it. `whileRunning`
// runs in the parent with the child's pid.
int runInChild(const std::string& command, const std::function<void()>& prepare,
               const std::function<void(pid_t)>& whileRunning = {}) {
  const pid_t child = fork();
  if (child == 0) {
    prepare();
    char output[120];
    _exit(testsupport::unlhaEntry()(0, command.c_str(), output, sizeof output));
  }
  if (whileRunning) whileRunning(child);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Text that takes the compressor a while: words in a random order.
std::string slowText(size_t size, unsigned seed) {
  static const char* words[] = {"alpha ",   "beta ",   "gamma ",  "delta ",  "archive ", "member ", "header ",
                                "huffman ", "window ", "match\n", "とても ", "長い ",    "文章 "};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) text += words[random() % (sizeof words / sizeof *words)];
  return text;
}

class AtomicPack : public ::testing::Test {
 protected:
  void SetUp() override {
    unlhaEntryOrSkip();
    fs::create_directories(scratch_ / "doc");
    writeFile(scratch_ / "doc/a.txt", slowText(20000, 1));
    archive_ = (scratch_ / "doc/arc.lzh").string();
    ASSERT_EQ(callUnlha("u " + archive_ + " " + (scratch_ / "doc/a.txt").string()).result, 0);
    before_ = readFile(archive_);
    names_ = namesIn(scratch_ / "doc");
  }

  static void unlhaEntryOrSkip() { ASSERT_NE(testsupport::unlhaEntry(), nullptr); }

  // The old archive byte for byte, and no other file added beside it.
  void expectUntouched(const std::set<std::string>& added = {}) {
    EXPECT_EQ(readFile(archive_), before_);
    std::set<std::string> expected = names_;
    expected.insert(added.begin(), added.end());
    EXPECT_EQ(namesIn(scratch_ / "doc"), expected);
  }

  testsupport::ScratchDir scratch_;
  std::string archive_;
  std::string before_;
  std::set<std::string> names_;
};

TEST_F(AtomicPack, UnreadableInput) {
  writeFile(scratch_ / "doc/b.txt", slowText(1 << 20, 2));  // enough to pack on two threads
  writeFile(scratch_ / "doc/secret.txt", "secret");
  fs::permissions(scratch_ / "doc/secret.txt", fs::perms::none);
  // Permissions do not stop root: run the command as nobody then.
  const bool root = geteuid() == 0;
  if (root) {
    fs::permissions(scratch_.path(), fs::perms::all);
    fs::permissions(scratch_ / "doc", fs::perms::all);
  }
  const int result = runInChild("u " + archive_ + " " + (scratch_ / "doc").string() + "/*.*", [root] {
    if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  });
  EXPECT_EQ(result, kReadError);
  expectUntouched({"b.txt", "secret.txt"});
}

TEST_F(AtomicPack, DiskFullWhileWriting) {
  // One small file is packed on its own; two large ones are packed ahead on
  // worker threads into scratch files, which the limit stops as well.
  for (const size_t size : {size_t{256} * 1024, size_t{768} * 1024}) {
    SCOPED_TRACE(size);
    std::mt19937 random(static_cast<unsigned>(size));
    std::string operands;
    for (int i = 0; i < (size > 256 * 1024 ? 2 : 1); ++i) {
      std::string noise(size, '\0');
      for (char& c : noise) c = static_cast<char>(random());
      const fs::path file = scratch_ / "doc" / ("big" + std::to_string(i) + ".bin");
      writeFile(file, noise);
      operands += " " + file.string();
    }
    const int result = runInChild("u " + archive_ + operands, [] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result, kWriteError);
    expectUntouched(size > 256 * 1024 ? std::set<std::string>{"big0.bin", "big1.bin"}
                                      : std::set<std::string>{"big0.bin"});
    for (const auto& entry : fs::directory_iterator(scratch_ / "doc"))
      if (entry.path().extension() == ".bin") fs::remove(entry.path());
  }
}

// True once the process holds an unnamed file open in `folder`: the new
// archive or a scratch archive being written.
bool writingIn(pid_t pid, const fs::path& folder) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(fd.path(), error).string();
    if (target.rfind(folder.string() + "/", 0) == 0 && target.find("(deleted)") != std::string::npos) return true;
  }
  return false;
}

TEST_F(AtomicPack, KilledMidway) {
  fs::create_directories(scratch_ / "doc/many");
  for (int i = 0; i < 8; ++i)
    writeFile(scratch_ / "doc/many" / ("part" + std::to_string(i) + ".txt"), slowText(3 << 20, i));
  bool killedWhileWriting = false;
  const int result = runInChild(
      "u -r2x1 " + archive_ + " " + (scratch_ / "doc/many").string() + "/*.*", [] {},
      [&](pid_t child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
          if (writingIn(child, scratch_ / "doc")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            int status;
            killedWhileWriting = waitpid(child, &status, WNOHANG) == 0;
            break;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        kill(child, SIGKILL);
      });
  if (!killedWhileWriting) GTEST_SKIP() << "the command ended before it could be killed (result " << result << ")";
  EXPECT_EQ(result, 1000 + SIGKILL);
  expectUntouched({"many"});
}

}  // namespace
