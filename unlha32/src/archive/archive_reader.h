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
// Where the chain of headers breaks (a damaged header, a header or member
// cut off by the end of the file, headers after the end marker), reading
// ends with that error; with ReaderOptions::salvage the reader instead looks
// for the next valid header and goes on there, telling each stretch it
// passed over. It scans only from where the chain broke, so a member's data
// is never taken for headers while the member before it is intact.
//
// Concurrency: a reader is used by one thread at a time. To work on members in
// parallel, open one reader per thread; a reader opened at a member's
// headerOffset (as an earlier listing reported it) starts right there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/file_handle.h"
#include "base/progress.h"
#include "base/stream.h"
#include "format/member.h"
#include "format/names.h"

namespace lha {

// A stretch of the archive that salvage passed over: from where the chain
// broke to the next valid header (or the end of the file).
struct SkippedRegion {
  uint64_t from = 0;
  uint64_t to = 0;
  Error cause;  // what was found at `from`, as next() would have thrown it
};

struct ReaderOptions {
  bool salvage = false;
  std::function<void(const SkippedRegion&)> skipped;  // may be empty
  // Heard while the reader scans the file for a header (with salvage, and
  // after the end marker), a stretch that may be gigabytes long; may be null.
  const Progress* progress = nullptr;
};

class ArchiveReader {
 public:
  // Opens the file; finds the first header (also behind a self-extracting
  // program; bytes in front of it that are no program are a damaged header
  // at offset 0, which the first next() throws and salvage passes over).
  // Throws Error(Read) when the file cannot be opened,
  // Error(Corrupt) when it holds no archive. An empty file, or one holding
  // only the end marker, is an archive without members.
  explicit ArchiveReader(const std::string& path, ReaderOptions options = {});
  // Reads a file already open, which it takes over.
  explicit ArchiveReader(FileHandle file, ReaderOptions options = {});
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
  // no sense (also one whose first byte is 0, taken for the end marker) and
  // Error(Truncated) for one, or a member's data, cut off by the end of the
  // file; Error(HeadersAfterEnd) when the end marker is followed by bytes
  // that parse as a header (padding after it is no error). Reading cannot go
  // on after these, unless salvage is on. Throws Error(EmptyName) for a
  // member whose header holds no name: that member is lost, but the next
  // call goes on with the one after it.
  bool next(Member& member);

  // Decodes the current member's data into `sink` and checks its CRC-16.
  // Directories and links have no data. Throws Error(UnknownMethod) for a
  // method we cannot decode, Error(Crc), or Error(Corrupt) for packed data
  // that does not decode (a bit pattern outside the code, or the stream ends
  // before the member is whole): the caller may go on with next() after
  // each.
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
