// Writes an archive member by member, in bounded memory, into a seekable file
// (headers are patched with the packed size and CRC once a member's data is
// written).
//
// Usage:
//   ArchiveWriter writer(path_of_new_file, options);
//   writer.addFile(member, source);        // compresses
//   writer.addDirectory(member);
//   writer.copyMember(reader);             // header and data copied byte for byte
//   writer.finish();                       // end marker, flush, fsync, close
//
// Nothing is renamed here: the command layer writes into a scratch file
// (fs/scratch_file.h) and puts it in place after finish() succeeded.
#pragma once

#include <memory>
#include <string>

#include "archive/archive_reader.h"
#include "base/file_handle.h"
#include "base/progress.h"
#include "base/stream.h"
#include "format/member.h"
#include "format/names.h"

namespace lha {

struct WriterOptions {
  std::string method = "-lh5-";             // -lh0-, -lh5-, -lh6-, -lh7-
  int headerLevel = 2;                      // 0, 1, 2
  bool best = false;                        // the compressor's best (slowest) mode
  unsigned threads = 0;                     // the compressor's thread budget (0: the machine's cores)
  NameEncoding names = NameEncoding::Auto;  // of the legacy name fields (names.h)
  // When set, every write to the archive throws Error(Cancelled) once the
  // caller cancelled, so that copying a long member stops soon too.
  const Progress* progress = nullptr;
};

class ArchiveWriter {
 public:
  // Creates (truncates) the file. Throws Error(Write), or Error(Unsupported)
  // for a method or header level that cannot be written.
  ArchiveWriter(const std::string& path, const WriterOptions& options);
  // Writes into an empty file already open for writing, which it takes over.
  ArchiveWriter(FileHandle file, const WriterOptions& options);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // `member` gives path (UTF-8, "/" separated), mtime, unixMode, and
  // originalSize as far as known (it decides whether 64-bit sizes are
  // needed). Method, sizes and CRC are filled in by the writer. A member that
  // does not shrink is stored as -lh0-.
  void addFile(const Member& member, Source& data);
  // A "-lhd-" entry; path without a final "/".
  void addDirectory(const Member& member);
  // A symbolic link: member.path and member.linkTarget.
  void addSymlink(const Member& member);
  // Writes the member that `reader` stands at exactly as it is in that
  // archive: header and packed data byte for byte, whatever its level, OS ID
  // and extended headers.
  void copyMember(ArchiveReader& reader);
  // End marker; flushes and syncs the file to disk; closes it.
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lha
