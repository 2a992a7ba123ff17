// Reads an archive member by member, in bounded memory.
//
// Usage:
//   ArchiveReader reader(path);
//   Member m;
//   while (reader.next(m)) { if (wanted) reader.extract(sink); }
//
// next() skips whatever of the current member's data was not consumed.
// Every error is an lha::Error that carries the archive's path and, where
// known, the member's name and its header's offset. A sink's Error(Write)
// passes through as it is.
//
// Concurrency: a reader is used by one thread at a time. To work on members in
// parallel, open one reader per thread; a reader opened at a member's
// headerOffset (as an earlier listing reported it) starts right there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/file_handle.h"
#include "base/stream.h"
#include "format/member.h"
#include "format/names.h"

namespace lha {

class ArchiveReader {
 public:
  // Opens the file; finds the first header (also behind a self-extracting
  // program). Throws Error(Read) when the file cannot be opened,
  // Error(Corrupt) when it holds no archive. An empty file, or one holding
  // only the end marker, is an archive without members.
  explicit ArchiveReader(const std::string& path);
  // Reads a file already open, which it takes over.
  explicit ArchiveReader(FileHandle file);
  // Opens the file with the next header expected at `headerOffset` (a
  // Member::headerOffset of the same archive).
  ArchiveReader(const std::string& path, uint64_t headerOffset);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // The encoding of the legacy names of the headers read from now on (see
  // names.h); Auto unless set.
  void setNameEncoding(NameEncoding names);

  // Reads the next header into `member`. Returns false at the end marker or
  // the plain end of the file. Throws Error(Corrupt) for a header that makes
  // no sense and Error(Truncated) for one, or a member's data, cut off by the
  // end of the file; reading cannot go on after that. Throws Error(EmptyName)
  // for a member whose header holds no name: that member is lost, but the
  // next call goes on with the one after it.
  bool next(Member& member);

  // Decodes the current member's data into `sink` and checks its CRC-16.
  // Directories and links have no data. Throws Error(UnknownMethod) for a
  // method we cannot decode (the caller may go on with next()), Error(Crc),
  // Error(Corrupt), Error(Truncated).
  void extract(Sink& sink);

  // Copies the current member's packed data as it stands.
  void copyPacked(Sink& sink);

  // Copies the current member whole, its header and its packed data, byte
  // for byte (a header holds no offsets into the archive, so it stays valid
  // wherever it is written).
  void copyWhole(Sink& sink);

  // True when `method` ("-lh5-") is one extract() can decode.
  static bool canDecode(const std::string& method);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lha
