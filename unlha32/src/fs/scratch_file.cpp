#include "fs/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "base/background_close.h"
#include "base/error.h"

namespace unlha {

namespace {

// Names tried before giving up when another process holds each one.
constexpr int kNameAttempts = 16;

std::string viaProc(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// True when an unnamed file can be linked in later: /proc names the
// descriptor (the path is only looked at, never opened). That holds for the
// whole process once it held for one file, so it is asked once.
std::atomic<bool> procNamesFiles{false};
bool procNames(int fd) {
  if (procNamesFiles.load(std::memory_order_relaxed)) return true;
  struct stat own, seen;
  const bool names = fstat(fd, &own) == 0 && stat(viaProc(fd).c_str(), &seen) == 0 && own.st_dev == seen.st_dev &&
                     own.st_ino == seen.st_ino;
  if (names) procNamesFiles.store(true, std::memory_order_relaxed);
  return names;
}

// Whether linkat takes the descriptor itself (AT_EMPTY_PATH), which saves the
// walk through /proc: a process without the right to do so is told ENOENT
// once, and links through /proc from then on.
std::atomic<bool> emptyPathRefused{false};

// The errors of a folder or kernel without unnamed files.
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

ScratchFile::ScratchFile(int folder, mode_t mode, std::string shown, Folder descriptor)
    : folder_(folder), shown_(std::move(shown)) {
  if (descriptor == Folder::Duplicated) {
    ownFolder_ = lha::FileHandle(fcntl(folder, F_DUPFD_CLOEXEC, 0), shown_);
    if (!ownFolder_.isOpen()) throw lha::Error(lha::ErrorKind::Write, errno, shown_);
    folder_ = ownFolder_.fd();
  }
  file_ = lha::FileHandle(openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode), shown_);
  if (file_.isOpen() && procNames(file_.fd())) {
    unnamed_ = true;
    return;
  }
  if (!file_.isOpen() && !noUnnamedFiles(errno)) throw lha::Error(lha::ErrorKind::Write, errno, shown_);
  file_ = lha::FileHandle();
  takeTemporaryName(true, mode);
}

ScratchFile::~ScratchFile() { removeTemporaryName(); }

lha::FileHandle ScratchFile::duplicate() const {
  lha::FileHandle copy(fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0), shown_);
  if (!copy.isOpen()) throw lha::Error(lha::ErrorKind::Write, errno, shown_);
  return copy;
}

FileIdentity ScratchFile::identity() const {
  struct stat st;
  return fstat(file_.fd(), &st) == 0 ? FileIdentity::of(st) : FileIdentity{};
}

void ScratchFile::dropName() {
  removeTemporaryName();
  unnamed_ = false;
}

int ScratchFile::linkAs(const std::string& name) const {
  if (!emptyPathRefused.load(std::memory_order_relaxed)) {
    if (linkat(file_.fd(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    emptyPathRefused.store(true, std::memory_order_relaxed);
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", file_.fd());
  return linkat(AT_FDCWD, path, folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void ScratchFile::takeTemporaryName(bool create, mode_t mode) {
  const std::string base = lastComponent(shown_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryNameFor(base);
    registered_.emplace(folder_, name);
    int error = 0;
    if (create) {
      file_ = lha::FileHandle(openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode),
                              shown_);
      if (!file_.isOpen()) error = errno;
    } else {
      error = linkAs(name);
    }
    registered_->created();
    if (error == 0) {
      temporary_ = std::move(name);
      return;
    }
    registered_.reset();  // that name is not ours
    if (error != EEXIST) throw lha::Error(lha::ErrorKind::Write, error, shown_);
  }
  throw lha::Error(lha::ErrorKind::Write, EEXIST, shown_);
}

void ScratchFile::removeTemporaryName() {
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
  forgetTemporaryName();
}

void ScratchFile::forgetTemporaryName() {
  temporary_.clear();
  registered_.reset();
}

bool ScratchFile::linkUnnamedAs(const std::string& name) {
  const int linked = linkAs(name);
  if (linked == EEXIST) return false;
  if (linked != 0) throw lha::Error(lha::ErrorKind::Write, linked, shown_);
  unnamed_ = false;
  file_.close();
  return true;
}

void ScratchFile::commit(const std::string& name) {
  if (unnamed_) {
    // A free name takes the file in one step; an old entry is replaced
    // through a temporary name, since a link cannot take an existing name.
    if (linkUnnamedAs(name)) return;
    takeTemporaryName(false, 0);
    unnamed_ = false;
  }
  file_.close();
  if (renameat(folder_, temporary_.c_str(), folder_, name.c_str()) != 0)
    throw lha::Error(lha::ErrorKind::Write, errno, shown_);
  forgetTemporaryName();
}

bool ScratchFile::commitIfFree(const std::string& name) {
  if (unnamed_) return linkUnnamedAs(name);
  if (renameat2(folder_, temporary_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw lha::Error(lha::ErrorKind::Write, errno, shown_);
    // A file system that cannot refuse to replace: the name is looked at first.
    struct stat st;
    if (fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
    commit(name);
    return true;
  }
  file_.close();
  forgetTemporaryName();
  return true;
}

void ScratchFile::discardInBackground() {
  removeTemporaryName();
  lha::closeInBackground(file_.release());
}

}  // namespace unlha
