// A new version of a file that takes the old one's place only when complete.
//
// The new content goes into an unnamed file in the target's folder
// (O_TMPFILE), which a crash or a kill leaves nowhere; commit() gives it a
// temporary name and renames that over the target in one step, so readers see
// either the old file or the whole new one. Where the file system has no
// unnamed files, a hidden temporary name is used from the start and removed
// again on every failure and on the signals that end the process.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/file_handle.h"
#include "fs/temporary_names.h"

namespace unlha {

class AtomicFile {
 public:
  // Prepares the replacement of `target` (which need not exist; where it is
  // a symbolic link, the link stays and the file it leads to is replaced).
  // `mode` is the permission the committed file gets. Throws Error(Write).
  AtomicFile(const std::string& target, mode_t mode);
  ~AtomicFile();  // removes an uncommitted new file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // A path through which the new content can be opened and written (the
  // writer truncates and writes it).
  const std::string& writePath() const { return writePath_; }
  // The same file's identity, to keep it out of what is packed.
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

  // Puts the new file in place of the target and syncs the folder. Throws
  // Error(Write); the target is then unchanged.
  void commit();

 private:
  std::string target_;
  std::string folder_;
  std::string tempName_;                     // named temporary (fallback, or during commit)
  std::optional<TemporaryName> registered_;  // tempName_, for the signals that end the process
  std::string writePath_;
  lha::FileHandle file_;  // the unnamed file, kept open until commit
  mode_t mode_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool committed_ = false;
};

// A scratch file in a folder that has no name from the start (or loses it
// at once), so that nothing is left of it after a crash. It is reached
// through /proc/self/fd while it is open; closed and gone with the object.
class UnnamedFile {
 public:
  // Throws Error(Write) when the folder takes no such file.
  explicit UnnamedFile(const std::string& folder);
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  lha::FileHandle file_;
  std::string path_;
};

// The permission a new file gets by default: 0666 less the umask.
mode_t defaultFileMode();

}  // namespace unlha
