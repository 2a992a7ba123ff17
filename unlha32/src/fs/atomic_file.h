// A new version of a file that takes the old one's place only when complete.
//
// The new content goes into a scratch file in the target's folder
// (fs/scratch_file.h), which a crash or a kill leaves nowhere where the file
// system has unnamed files; commit() puts it over the target in one step, so
// readers see either the old file or the whole new one.
//
// A target that is a device, a FIFO or a socket ("/dev/stdout", a tape, a
// named pipe) is never renamed over: the new content goes into a scratch
// file in the folder for temporary files ($TMPDIR, else /tmp), and commit()
// copies it into the target, opened for writing where it stands. That costs
// the archive's size in scratch space and a second write, since the packer
// goes back to finish headers and cannot write to a stream as it goes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "base/file_handle.h"
#include "fs/resolve.h"
#include "fs/scratch_file.h"

namespace unlha {

class AtomicFile {
 public:
  // Prepares the replacement of the file at `target` (which need not exist).
  // A symbolic link at `target` would itself be replaced: a caller that keeps
  // links passes the file behind it (fileBehindLink). `mode` is the
  // permission the committed file gets. Throws Error(Write).
  AtomicFile(const std::string& target, mode_t mode);
  ~AtomicFile();  // throws away an uncommitted new file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // A descriptor of the new file for its writer, which owns it.
  lha::FileHandle openForWriting() const { return scratch_.duplicate(); }
  // A scratch file beside the new one that never gets a name. Throws
  // Error(Write).
  std::unique_ptr<ScratchFile> unnamedBeside() const;

  // Puts the new file in place of the target and syncs the folder, or copies
  // it into a target written in place. Throws Error(Write); a file's target
  // is then unchanged (a device or pipe may have received part of it).
  void commit();

  // The bytes of the new file, once committed.
  uint64_t committedSize() const { return size_; }

  // True for a target that exists and is no file or folder: it is written
  // in place, as it stands.
  static bool writtenInPlace(const std::string& target);

 private:
  AtomicFile(const std::string& target, mode_t mode, bool inPlace);
  void copyIntoTarget();

  std::string target_;
  bool inPlace_;
  lha::FileHandle folder_;
  ScratchFile scratch_;
  mode_t mode_;
  bool committed_ = false;
  uint64_t size_ = 0;
};

// The permission a new file gets by default: 0666 less the umask.
mode_t defaultFileMode();

// The process's umask, read without changing it where the system allows.
mode_t creationMask();

}  // namespace unlha
