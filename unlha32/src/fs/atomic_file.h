// A new version of a file that takes the old one's place only when complete.
//
// The new content goes into a scratch file in the target's folder
// (fs/scratch_file.h), which a crash or a kill leaves nowhere where the file
// system has unnamed files; commit() puts it over the target in one step, so
// readers see either the old file or the whole new one.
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

  // Puts the new file in place of the target and syncs the folder. Throws
  // Error(Write); the target is then unchanged.
  void commit();

 private:
  AtomicFile(const std::string& target, mode_t mode, lha::FileHandle folder);

  std::string target_;
  lha::FileHandle folder_;
  ScratchFile scratch_;
  mode_t mode_;
  bool committed_ = false;
};

// The permission a new file gets by default: 0666 less the umask.
mode_t defaultFileMode();

}  // namespace unlha
