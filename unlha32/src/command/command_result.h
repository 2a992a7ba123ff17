// Result codes of Unlha, one per kind of failure, and the exception that
// carries one of them with its message out of the command layer.
//
// The values are those of UNLHA_E_* in the public header; the users' account
// of them is docs/results.md.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "command/message.h"
#include "unlha32.h"

namespace unlha {

enum Result : int32_t {
  kOk = UNLHA_OK,
  kBadCommand = UNLHA_E_BAD_COMMAND,
  kArchiveNotFound = UNLHA_E_ARCHIVE_NOT_FOUND,
  kNoMatch = UNLHA_E_NO_MATCH,
  kReadError = UNLHA_E_READ,
  kCrcError = UNLHA_E_CRC,
  kWriteError = UNLHA_E_WRITE,
  kKeptNewer = UNLHA_E_KEPT_NEWER,
  kCorrupt = UNLHA_E_CORRUPT,
  kUnknownMethod = UNLHA_E_UNKNOWN_METHOD,
  kUnsafeName = UNLHA_E_UNSAFE_NAME,
  kAmbiguousName = UNLHA_E_AMBIGUOUS_NAME,
  kDuplicateName = UNLHA_E_DUPLICATE_NAME,
  kInternal = UNLHA_E_INTERNAL,
  kOverwritten = UNLHA_E_OVERWRITTEN,
  kCancelled = UNLHA_E_CANCELLED,
  kChanged = UNLHA_E_CHANGED,
  kLocked = UNLHA_E_LOCKED,
};

// A failure that ends the command. message() opens the output; what() is
// its whole text.
class CommandError : public std::runtime_error {
 public:
  CommandError(Result code, Message message)
      : std::runtime_error(message.text()), code_(code), message_(std::move(message)) {}
  Result code() const { return code_; }
  const Message& message() const { return message_; }

 private:
  Result code_;
  Message message_;
};

}  // namespace unlha
