// Files as the engine's Sources and Sinks, in large blocks, and the two error
// types that tell the command layer on which side an I/O failure happened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/stream.h"

namespace unlha {

// A file we read to pack could not be read (the message names it).
class InputError : public lha::Error {
 public:
  InputError(const std::string& path, int error);
  const std::string& path() const { return path_; }
  int error() const { return error_; }

 private:
  std::string path_;
  int error_;
};

// A file we extract or create could not be written.
class OutputError : public lha::Error {
 public:
  OutputError(const std::string& path, int error);
  const std::string& path() const { return path_; }
  int error() const { return error_; }

 private:
  std::string path_;
  int error_;
};

// Reads an open file descriptor (owned) from its start. read() hands out
// whatever the kernel gives for the caller's capacity; there is no second
// buffer in between, since the engine reads in large blocks itself.
class FileSource final : public lha::Source {
 public:
  FileSource(int fd, std::string path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  size_t read(uint8_t* data, size_t capacity) override;
  void rewind() override;

 private:
  int fd_;
  std::string path_;
};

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
