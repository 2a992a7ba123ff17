#include "fs/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/display_text.h"
#include "base/errno_text.h"

namespace unlha {

namespace {
constexpr size_t kSinkBlock = 256 * 1024;
}

InputError::InputError(const std::string& path, int error)
    : lha::Error(lha::ErrorKind::Io, "読み込みエラー: " + escapeControls(path) + "（" + describeErrno(error) + "）"),
      path_(path),
      error_(error) {}

OutputError::OutputError(const std::string& path, int error)
    : lha::Error(lha::ErrorKind::Io, "書き込みエラー: " + escapeControls(path) + "（" + describeErrno(error) + "）"),
      path_(path),
      error_(error) {}

FileSource::FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

FileSource::~FileSource() {
  if (fd_ >= 0) close(fd_);
}

size_t FileSource::read(uint8_t* data, size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, capacity);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw InputError(path_, errno);
  }
}

void FileSource::rewind() {
  if (lseek(fd_, 0, SEEK_SET) != 0) throw InputError(path_, errno);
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
      throw OutputError(path_, errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace unlha
