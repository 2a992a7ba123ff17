// A call of the library leaves the caller's signal dispositions as it found
// them: the handler that removes temporary names on SIGINT, SIGTERM and
// SIGHUP stands only while such a name exists.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

void callersOwn(int) {}

TEST(EntrySignals, DispositionsAfterACallAreTheCallersOwn) {
  testsupport::ScratchDir scratch;
  testsupport::writeFile(scratch / "f.txt", "data");
  const std::string dir = scratch.path().string();
  const pid_t child = fork();
  if (child == 0) {
    // SIGINT and SIGHUP at their default (where the library puts its
    // handler while it works), SIGTERM the caller's own.
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, callersOwn);
    int failures = 0;
    // Extracting over existing files commits each under a temporary name.
    for (const std::string& command : {"a " + dir + "/a.lzh " + dir + "/f.txt", "e " + dir + "/a.lzh " + dir + "/",
                                       "e " + dir + "/a.lzh " + dir + "/", "l " + dir + "/a.lzh"}) {
      if (testsupport::callUnlha(command).result != 0) failures |= 1;
      struct sigaction now {};
      sigaction(SIGINT, nullptr, &now);
      if (now.sa_handler != SIG_DFL) failures |= 2;
      sigaction(SIGHUP, nullptr, &now);
      if (now.sa_handler != SIG_DFL) failures |= 4;
      sigaction(SIGTERM, nullptr, &now);
      if (now.sa_handler != callersOwn) failures |= 8;
    }
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 1: a call failed; 2, 4: SIGINT, SIGHUP left changed; 8: SIGTERM replaced.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
