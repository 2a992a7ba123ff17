#include "fs/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/background_close.h"
#include "base/error.h"

namespace unlha {

namespace {

// Names tried before giving up when another process holds each one.
constexpr int kNameAttempts = 16;

std::string viaProc(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// True when /proc names the descriptor, so that it can be linked in later.
// (The path is only looked at, never opened.)
bool procNames(int fd) {
  struct stat own, seen;
  return fstat(fd, &own) == 0 && stat(viaProc(fd).c_str(), &seen) == 0 && own.st_dev == seen.st_dev &&
         own.st_ino == seen.st_ino;
}

// The errors of a folder or kernel without unnamed files.
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

ScratchFile::ScratchFile(int folder, mode_t mode, std::string shown) : shown_(std::move(shown)) {
  folder_ = lha::FileHandle(fcntl(folder, F_DUPFD_CLOEXEC, 0), shown_);
  if (!folder_.isOpen()) throw lha::Error(lha::ErrorKind::Write, errno, shown_);
  file_ = lha::FileHandle(openat(folder_.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode), shown_);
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
  if (linkat(AT_FDCWD, viaProc(file_.fd()).c_str(), folder_.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  // Without /proc, AT_EMPTY_PATH does the same (where we are allowed to).
  if (error == ENOENT && linkat(file_.fd(), "", folder_.fd(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return error == ENOENT ? errno : error;
}

void ScratchFile::takeTemporaryName(bool create, mode_t mode) {
  const std::string base = lastComponent(shown_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryNameFor(base);
    registered_.emplace(folder_.fd(), name);
    int error = 0;
    if (create) {
      file_ = lha::FileHandle(
          openat(folder_.fd(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode), shown_);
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
  if (!temporary_.empty()) unlinkat(folder_.fd(), temporary_.c_str(), 0);
  temporary_.clear();
  registered_.reset();
}

void ScratchFile::commit(const std::string& name) {
  if (unnamed_) {
    // A free name takes the file in one step; an old entry is replaced
    // through a temporary name, since a link cannot take an existing name.
    const int linked = linkAs(name);
    if (linked == 0) {
      unnamed_ = false;
      file_.close();
      return;
    }
    if (linked != EEXIST) throw lha::Error(lha::ErrorKind::Write, linked, shown_);
    takeTemporaryName(false, 0);
    unnamed_ = false;
  }
  file_.close();
  if (renameat(folder_.fd(), temporary_.c_str(), folder_.fd(), name.c_str()) != 0)
    throw lha::Error(lha::ErrorKind::Write, errno, shown_);
  temporary_.clear();
  registered_.reset();
}

void ScratchFile::discardInBackground() {
  removeTemporaryName();
  lha::closeInBackground(file_.release());
}

}  // namespace unlha
