// The one exception type of the engine. Every failure on untrusted input, on
// the file system or in a codec ends up here, with a kind that the command
// layer maps to a result code and a message naming the member and the cause.
#pragma once

#include <stdexcept>
#include <string>

namespace lha {

enum class ErrorKind {
  Io,             // open/read/write/seek of a file failed
  Corrupt,        // a header or a packed stream makes no sense
  Truncated,      // the input ended inside a header or a member's data
  Crc,            // data decoded completely but its CRC-16 differs
  UnknownMethod,  // a member's method is not one we can decode
  Unsupported,    // a request the format cannot hold (a long name at level 0, 4 GiB at level 0)
  Cancelled,      // the caller asked the call to stop (base/progress.h)
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

}  // namespace lha
