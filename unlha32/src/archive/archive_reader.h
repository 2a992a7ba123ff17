// Reads an archive member by member, in bounded memory.
//
// Usage:
//   ArchiveReader reader(fd_or_path);
//   Member m;
//   while (reader.next(m)) { if (wanted) reader.extract(sink); }
//
// next() skips whatever of the current member's data was not consumed.
// Every error is an lha::Error whose message names the member and the cause.
#pragma once

#include <memory>
#include <string>

#include "archive/member.h"
#include "archive/stream.h"

namespace lha {

class ArchiveReader {
 public:
  // Opens the file; finds the first header (also behind a self-extracting
  // program). Throws Error(Io) when the file cannot be opened, Error(Corrupt)
  // when it holds no archive.
  explicit ArchiveReader(const std::string& path);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Reads the next header into `member`. Returns false at the end marker or
  // the plain end of the file.
  bool next(Member& member);

  // Decodes the current member's data into `sink` and checks its CRC-16.
  // Throws Error(UnknownMethod) for a method we cannot decode (the caller may
  // go on with next()), Error(Crc), Error(Corrupt), Error(Truncated).
  void extract(Sink& sink);

  // Copies the current member's packed data as it stands.
  void copyPacked(Sink& sink);

  // True when `method` ("-lh5-") is one extract() can decode.
  static bool canDecode(const std::string& method);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lha
