// The one exception type of the layers below the command layer. A failure on
// untrusted input, on the file system or in a codec is thrown as a cause: a
// kind and the data that goes with it (the errno, the file, the member).
// Running out of memory stays std::bad_alloc, and the command layer's own
// refusals are CommandError (command/command_result.h). The engine never
// words a failure for the user; the command layer maps the kind to a result
// code and words the report from the kind and the data (command/messages.h).
// what() is a developer's note only and never reaches a report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lha {

enum class ErrorKind {
  // The file system: errorNumber() is the errno, path() the file.
  Read,     // a file to pack, a folder or the archive could not be read
  Write,    // a file, a folder or the new archive could not be written
  Changed,  // a file's size changed while it was read to be packed
  // The archive: member() names the member where known, offset() its header.
  Corrupt,        // a header or a packed stream makes no sense
  Truncated,      // the input ended inside a header or a member's data
  Crc,            // data decoded completely but its CRC-16 differs
  UnknownMethod,  // a member's method is not one we can decode (method())
  EmptyName,      // a member without a name; the walk can go on with the next
  // Headers follow the end of the archive (its end marker, or a 0 byte where
  // a header should start): a joined archive, or members cut off by damage.
  HeadersAfterEnd,
  // A request the format cannot hold (a long name at level 0, 4 GiB at level 0).
  Unsupported,
  // What extraction refuses to write; path() is the member's path as shown.
  NameWithDotDot,   // a ".." component
  NameWithNul,      // a NUL byte in the name
  NameEmpty,        // nothing left of the name once "/" and "." are dropped
  PathThroughLink,  // a folder of the path is a symbolic link on disk
  LinkLeadsOut,     // a link member's target() leaves the target folder
  LinkLoop,         // a link member's target() leads round in a circle
  ArchiveItself,    // the file is the archive being read
  // The caller asked the call to stop (base/progress.h).
  Cancelled,
  // The system gave no thread (base/thread_group.h); errorNumber() is its errno.
  NoThread,
  // Our own code used the engine against its contract.
  Internal,
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& note) : std::runtime_error(note), kind_(kind) {}
  // A failed system call on `path`.
  Error(ErrorKind kind, int errorNumber, std::string path)
      : std::runtime_error(path), kind_(kind), errorNumber_(errorNumber), path_(std::move(path)) {}

  ErrorKind kind() const { return kind_; }
  int errorNumber() const { return errorNumber_; }
  const std::string& path() const { return path_; }
  const std::string& member() const { return member_; }
  bool hasOffset() const { return hasOffset_; }
  uint64_t offset() const { return offset_; }
  const std::string& method() const { return method_; }
  const std::string& target() const { return target_; }

  // Filling in the data as the error passes up through the layers. The path,
  // the member and the offset keep a value already set nearer the cause; the
  // method and the link target are set by the one place that knows them.
  Error& withPath(const std::string& path) {
    if (path_.empty()) path_ = path;
    return *this;
  }
  Error& withMember(const std::string& member) {
    if (member_.empty()) member_ = member;
    return *this;
  }
  Error& withOffset(uint64_t offset) {
    if (!hasOffset_) offset_ = offset, hasOffset_ = true;
    return *this;
  }
  Error& withMethod(const std::string& method) {
    method_ = method;
    return *this;
  }
  Error& withTarget(const std::string& target) {
    target_ = target;
    return *this;
  }

 private:
  ErrorKind kind_;
  int errorNumber_ = 0;
  std::string path_;
  std::string member_;
  uint64_t offset_ = 0;
  bool hasOffset_ = false;
  std::string method_;
  std::string target_;
};

}  // namespace lha
