// FileHandle: pread/pwrite with retries on EINTR and short transfers.
#include "base/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"

namespace lha {
namespace {

// Reads errno itself, so it must be called straight after the failed system call, before anything
// else can overwrite it.
[[noreturn]] void fail(ErrorKind kind, const std::string& path) { throw Error(kind, errno, path); }

}  // namespace

FileHandle::FileHandle(const std::string& path, int flags, int mode) : path_(path) {
  do fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd_ < 0 && errno == EINTR);
  // Only the access mode decides the kind: O_RDWR counts as Write, just as O_WRONLY | O_CREAT |
  // O_TRUNC does.
  if (fd_ < 0) fail((flags & O_ACCMODE) == O_RDONLY ? ErrorKind::Read : ErrorKind::Write, path);
}

FileHandle::FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

// A close error is dropped here; a caller that must know of it calls close() first.
FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    // Leaves `other` without a descriptor, or its destructor would close the one now held here.
    other.fd_ = -1;
  }
  return *this;
}

size_t FileHandle::readAt(uint64_t offset, uint8_t* data, size_t size) const {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(ErrorKind::Read, path_);
    }
    // End of file: 100 bytes asked at offset 950 of a 1000-byte file return 50.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// When this throws, the first `done` bytes may already be in the file.
void FileHandle::writeAt(uint64_t offset, const uint8_t* data, size_t size) const {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(ErrorKind::Write, path_);
    }
    done += static_cast<size_t>(n);
  }
}

uint64_t FileHandle::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) fail(ErrorKind::Read, path_);
  return static_cast<uint64_t>(st.st_size);
}

void FileHandle::truncate(uint64_t size) const {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail(ErrorKind::Write, path_);
}

void FileHandle::sync() const {
  if (::fsync(fd_) != 0) fail(ErrorKind::Write, path_);
}

void FileHandle::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // Cleared before the close, so that after a throw the destructor does not close the same number
  // again, which another thread may have reused by then.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(ErrorKind::Write, path_);
}

}  // namespace lha
