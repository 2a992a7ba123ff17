// Files as the engine's Sources and Sinks, in large blocks. A failure is an
// lha::Error of kind Read or Write naming the file, so that it keeps its side
// whatever layer it passes through.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/file_handle.h"
#include "base/stream.h"

namespace unlha {

// Reads an open file from its start. read() hands out whatever the kernel
// gives for the caller's capacity; there is no second buffer in between,
// since the engine reads in large blocks itself.
//
// The file is expected to hold `size` bytes, its size when it was opened:
// one that turns out shorter or longer while it is read throws
// Error(Changed), so that a file changed under us is never stored cut short
// or with a size that its header does not tell.
class FileSource final : public lha::Source {
 public:
  FileSource(lha::FileHandle file, uint64_t size);

  size_t read(uint8_t* data, size_t capacity) override;
  void rewind() override;

 private:
  lha::FileHandle file_;
  uint64_t size_;
  uint64_t done_ = 0;
  bool ended_ = false;  // a read returned 0
};

// Opens the file at `path` (of any length, fs/long_path.h) for reading
// without following a link at its end and without blocking; `status` tells
// what was opened (a FIFO or a device, too), and its size is the size
// expected. Throws Error(Read).
FileSource openFileSource(const std::string& path, struct stat& status);

// Writes to a file descriptor it does not own, collecting small writes into a
// 256 KiB block; large writes go straight through. flush() must be called
// before the descriptor is closed.
class FdSink final : public lha::Sink {
 public:
  FdSink(int fd, std::string path);
  void write(const uint8_t* data, size_t size) override;
  void flush();
  uint64_t written() const { return written_; }

 private:
  void writeAll(const uint8_t* data, size_t size);

  int fd_;
  std::string path_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
};

}  // namespace unlha
