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
  // flags as for open(2). Throws Error(Read) naming the file when it is
  // opened for reading only, Error(Write) otherwise.
  FileHandle(const std::string& path, int flags, int mode = 0644);
  // Takes ownership of a descriptor already open (-1 for none).
  FileHandle(int fd, std::string path);
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int fd() const { return fd_; }
  // Gives up ownership: the caller closes what it returns.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  bool isOpen() const { return fd_ >= 0; }

  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  size_t readAt(uint64_t offset, uint8_t* data, size_t size) const;
  // Writes all of it at `offset`.
  void writeAt(uint64_t offset, const uint8_t* data, size_t size) const;
  uint64_t size() const;  // Throws Error(Read).
  void truncate(uint64_t size) const;
  void sync() const;
  void close();  // the Write operations and close() throw Error(Write)
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace lha
