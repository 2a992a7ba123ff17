#include "fs/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/long_path.h"

namespace unlha {

namespace {
constexpr size_t kSinkBlock = 256 * 1024;
}

FileSource::FileSource(lha::FileHandle file, uint64_t size) : file_(std::move(file)), size_(size) {}

size_t FileSource::read(uint8_t* data, size_t capacity) {
  // The end, once seen, is told again without asking the system: a reader
  // that asks twice would otherwise cost a small file a third read.
  if (ended_) return 0;
  for (;;) {
    const ssize_t n = ::read(file_.fd(), data, capacity);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw lha::Error(lha::ErrorKind::Read, errno, file_.path());
    }
    done_ += static_cast<uint64_t>(n);
    if (n == 0 ? done_ < size_ : done_ > size_)
      throw lha::Error(lha::ErrorKind::Changed, n == 0 ? "file shrank" : "file grew").withPath(file_.path());
    ended_ = n == 0;
    return static_cast<size_t>(n);
  }
}

FileSource openFileSource(const std::string& path, struct stat& status) {
  // Without blocking: a FIFO or a device put in a file's place would
  // otherwise wait for a writer for ever. The caller checks what it got.
  const int fd = openLongPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw lha::Error(lha::ErrorKind::Read, errno, path);
  lha::FileHandle file(fd, path);
  if (fstat(file.fd(), &status) != 0) throw lha::Error(lha::ErrorKind::Read, errno, path);
  return FileSource(std::move(file), static_cast<uint64_t>(status.st_size));
}

void FileSource::rewind() {
  if (lseek(file_.fd(), 0, SEEK_SET) != 0) throw lha::Error(lha::ErrorKind::Read, errno, file_.path());
  done_ = 0;
  ended_ = false;
}

FdSink::FdSink(int fd, std::string path) : fd_(fd), path_(std::move(path)), buffer_(new uint8_t[kSinkBlock]) {}

void FdSink::write(const uint8_t* data, size_t size) {
  written_ += size;
  if (used_ + size <= kSinkBlock) {
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
    return;
  }
  flush();
  if (size >= kSinkBlock) {
    writeAll(data, size);
  } else {
    std::memcpy(buffer_.get(), data, size);
    used_ = size;
  }
}

void FdSink::flush() {
  writeAll(buffer_.get(), used_);
  used_ = 0;
}

void FdSink::writeAll(const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw lha::Error(lha::ErrorKind::Write, errno, path_);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace unlha
