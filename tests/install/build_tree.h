// Installing from the build folder, as `cmake --install` and cpack do, for the
// tests of the installed tree and the package. Every install rewrites
// build/install_manifest.txt, and a real one build/uninstall_manifest.txt, the
// list that uninstalling relies on; so these tests take a lock and put both
// files back afterwards.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace testsupport {

inline const std::filesystem::path kBuildDir = PEXRA_BUILD_DIR;

class InstallLock {
 public:
  InstallLock() : fd_(::open((kBuildDir / "install_manifest.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    for (Saved& list : saved_)
      if (std::filesystem::exists(list.path)) list.bytes = readFile(list.path);
  }
  ~InstallLock() {
    for (const Saved& list : saved_) {
      if (list.bytes) {
        writeFile(list.path, *list.bytes);
      } else {
        std::filesystem::remove(list.path);
      }
    }
    if (fd_ >= 0) ::close(fd_);
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  // What every install writes, and what a real install writes for uninstalling.
  static std::filesystem::path manifest() { return kBuildDir / "install_manifest.txt"; }
  static std::filesystem::path uninstallList() { return kBuildDir / "uninstall_manifest.txt"; }

 private:
  struct Saved {
    std::filesystem::path path;
    std::optional<std::string> bytes;
  };
  int fd_;
  Saved saved_[2] = {{manifest(), std::nullopt}, {uninstallList(), std::nullopt}};
};

// `DESTDIR=<destdir> cmake --install <build> --prefix <prefix>`; returns the
// run and, in `manifest`, the files it wrote.
inline ToolRun installInto(const std::filesystem::path& destdir, const std::string& prefix,
                           std::string* manifest = nullptr) {
  InstallLock lock;
  ::setenv("DESTDIR", destdir.c_str(), 1);
  ToolRun run = runTool({PEXRA_CMAKE_COMMAND, "--install", kBuildDir.string(), "--prefix", prefix});
  ::unsetenv("DESTDIR");
  if (manifest != nullptr && std::filesystem::exists(InstallLock::manifest()))
    *manifest = readFile(InstallLock::manifest());
  return run;
}

// Runs a program of an install tree on Qt's offscreen platform, for at most two
// minutes;
// Qt loads the test driver, which works the windows by `steps` (one a line,
// tests/support/driver) and prints what they show.
inline ToolRun runDriven(const std::vector<std::string>& argv, const std::string& steps,
                         const std::filesystem::path& workdir) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QT_PLUGIN_PATH", PEXRA_TEST_BIN_DIR "/plugins", 1);
  ::setenv("QT_QPA_GENERIC_PLUGINS", "pexradriver", 1);
  ::setenv("PEXRA_DRIVER_STEPS", steps.c_str(), 1);
  // A box that no step answers would wait for ever.
  std::vector<std::string> bounded = {"timeout", "-k", "5", "120"};
  bounded.insert(bounded.end(), argv.begin(), argv.end());
  ToolRun run = runTool(bounded, workdir);
  for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_GENERIC_PLUGINS", "PEXRA_DRIVER_STEPS"}) ::unsetenv(name);
  return run;
}

}  // namespace testsupport
