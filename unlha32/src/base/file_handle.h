// A file descriptor owned by the engine, with reads and writes at explicit
// offsets (pread/pwrite), so that several readers on one archive, or threads
// sharing one reader's descriptor, never disturb a shared file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lha {

class FileHandle {
 public:
  FileHandle() = default;
  // flags as for open(2). Throws Error(Io) naming the file.
  FileHandle(const std::string& path, int flags, int mode = 0644);
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  size_t readAt(uint64_t offset, uint8_t* data, size_t size) const;
  // Writes all of it at `offset`.
  void writeAt(uint64_t offset, const uint8_t* data, size_t size) const;
  uint64_t size() const;
  void truncate(uint64_t size) const;
  void sync() const;
  void close();
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace lha
