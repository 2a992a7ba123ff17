#include "fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/background_close.h"
#include "base/error.h"
#include "fs/resolve.h"
#include "fs/temporary_names.h"

namespace unlha {

namespace {

// A name no other call of ours uses at the same time: process id, a counter
// and the clock.
std::string temporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%d.%u.%llx.tmp", static_cast<int>(getpid()), counter.fetch_add(1),
                static_cast<unsigned long long>(ticks) & 0xFFFFFF);
  std::string base = lastComponent(target);
  if (base.size() > 180) base.resize(180);  // stays below NAME_MAX with the suffix
  return "." + base + suffix;
}

// "/proc/self/fd/N" when that reopens the descriptor, else "".
std::string procPath(int fd) {
  const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
  const lha::FileHandle probe(open(viaProc.c_str(), O_WRONLY | O_CLOEXEC), viaProc);
  return probe.isOpen() ? viaProc : "";
}

[[noreturn]] void writeFailed(const std::string& path, int error) {
  throw lha::Error(lha::ErrorKind::Write, error, path);
}

// A link in the target's place stays a link: the file it leads to is the
// one replaced.
std::string fileToReplace(const std::string& target) {
  struct stat st;
  char real[PATH_MAX];
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(target.c_str(), real) != nullptr)
    return real;
  return target;
}

}  // namespace

UnnamedFile::UnnamedFile(const std::string& folder) {
  file_ = lha::FileHandle(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600), folder);
  if (!file_.isOpen()) {
    // Without unnamed files: a named one, unlinked as soon as it is open.
    const std::string name = joinPath(folder, temporaryName("scratch"));
    TemporaryName registered(AT_FDCWD, name);
    file_ = lha::FileHandle(open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600), folder);
    registered.created();
    if (!file_.isOpen()) writeFailed(folder, errno);
    unlink(name.c_str());
  }
  path_ = procPath(file_.fd());
  if (path_.empty()) writeFailed(folder, ENOENT);
}

UnnamedFile::~UnnamedFile() { lha::closeInBackground(file_.release()); }

mode_t defaultFileMode() {
  // The kernel tells the umask in /proc without changing it; elsewhere it can
  // only be read by setting it, which the lock keeps our own threads from
  // seeing half-done.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return 0666 & ~static_cast<mode_t>(mask);
  }
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

AtomicFile::AtomicFile(const std::string& target, mode_t mode)
    : target_(fileToReplace(target)), folder_(parentOf(target_)), mode_(mode) {
  file_ = lha::FileHandle(open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600), target_);
  if (file_.isOpen()) {
    // The unnamed file is reopened by the writer through /proc; make sure
    // that works here before relying on it.
    writePath_ = procPath(file_.fd());
    if (writePath_.empty()) file_.close();
  }
  if (!file_.isOpen()) {
    tempName_ = joinPath(folder_, temporaryName(target));
    registered_.emplace(AT_FDCWD, tempName_);
    const lha::FileHandle created(open(tempName_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600), tempName_);
    const int error = errno;
    registered_->created();
    if (!created.isOpen()) {
      registered_.reset();
      tempName_.clear();
      writeFailed(target, error);
    }
    writePath_ = tempName_;
  }
  struct stat st;
  if (stat(writePath_.c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

AtomicFile::~AtomicFile() {
  if (committed_) return;
  if (!tempName_.empty()) unlink(tempName_.c_str());
  lha::closeInBackground(file_.release());  // the thrown-away content goes with it
}

void AtomicFile::commit() {
  if (file_.isOpen()) {
    tempName_ = joinPath(folder_, temporaryName(target_));
    registered_.emplace(AT_FDCWD, tempName_);
    const std::string viaProc = "/proc/self/fd/" + std::to_string(file_.fd());
    const int linked = linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, tempName_.c_str(), AT_SYMLINK_FOLLOW);
    const int error = errno;
    registered_->created();
    if (linked != 0) {
      registered_.reset();
      tempName_.clear();
      writeFailed(target_, error);
    }
  }
  if ((file_.isOpen() ? fchmod(file_.fd(), mode_) : chmod(tempName_.c_str(), mode_)) != 0) writeFailed(target_, errno);
  if (rename(tempName_.c_str(), target_.c_str()) != 0) writeFailed(target_, errno);
  committed_ = true;
  registered_.reset();
  // The rename is durable only once the folder is on disk too.
  const lha::FileHandle folder(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder_);
  if (folder.isOpen()) fsync(folder.fd());
}

}  // namespace unlha
