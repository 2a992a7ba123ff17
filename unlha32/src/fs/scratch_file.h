// A file written in a folder that gets its name only once it is complete.
//
// The one recipe behind the atomic archive (fs/atomic_file.h), the packer's
// scratch archives and every file that extraction writes:
//
//   1. The file is made unnamed in its folder (O_TMPFILE), so that no end of
//      the process, a kill included, leaves anything of it behind. Where the
//      file system has no unnamed files, or /proc cannot name the descriptor
//      for linking, it gets a hidden temporary name at once instead,
//      registered so that the signals that end a process remove it
//      (fs/temporary_names.h), and removed on every failure.
//   2. The data is written through the descriptor; nothing reopens the file
//      by a path.
//   3. commit() gives it its name: an unnamed file is linked in from its
//      descriptor (with AT_EMPTY_PATH, else through /proc/self/fd) under the
//      name itself when that is free, or else under a temporary name that is
//      then renamed over the old entry in one step, so that readers see either
//      the old file or the whole new one. commitIfFree() never replaces: the
//      link (or a rename that refuses to replace) fails when the name is
//      taken, so a writer that expects a free name need not look first.
//
// Everything is relative to a folder descriptor, never to a path, so the
// caller decides how that folder was reached.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/file_handle.h"
#include "fs/resolve.h"
#include "fs/temporary_names.h"

namespace unlha {

class ScratchFile {
 public:
  // Whether the folder descriptor is the file's own copy or the caller's.
  enum class Folder { Duplicated, Borrowed };

  // A new, empty file in the folder open as `folder`, readable and writable,
  // with permissions `mode` (less the umask) until the caller changes them.
  // The descriptor is duplicated, so the caller may close its own, unless
  // Folder::Borrowed: then it must stay open as long as the file lives (a
  // writer of many small files saves two system calls per file). `shown`
  // names it in errors. Throws Error(Write).
  ScratchFile(int folder, mode_t mode, std::string shown, Folder descriptor = Folder::Duplicated);
  ~ScratchFile();  // an uncommitted file is removed; the descriptor closes here
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int fd() const { return file_.fd(); }
  // A second descriptor of the file, for a reader or writer that owns its own.
  lha::FileHandle duplicate() const;
  FileIdentity identity() const;

  // Makes the file live only as long as its descriptor: a temporary name it
  // has is removed now. It can no longer be committed.
  void dropName();

  // Puts the file in the folder as `name`, replacing an entry of that name in
  // one step, and closes the descriptor. Throws Error(Write); the entry at
  // `name` is then unchanged.
  void commit(const std::string& name);

  // Puts the file in the folder as `name` only when no entry has that name
  // (and closes the descriptor): false, with the file still uncommitted,
  // when one has. Throws Error(Write).
  bool commitIfFree(const std::string& name);

  // Throws the file away: its temporary name goes now, and the descriptor is
  // closed on a thread of its own (base/background_close.h).
  void discardInBackground();

 private:
  // Links the unnamed file in under `name`; the errno, or 0 when it worked.
  int linkAs(const std::string& name) const;
  // Gives the file a registered temporary name (creating it, or linking the
  // unnamed file in under it).
  void takeTemporaryName(bool create, mode_t mode);
  void removeTemporaryName();
  // The temporary name is no longer this file's (renamed away or removed).
  void forgetTemporaryName();
  // Links the unnamed file in as `name`, which ends it being unnamed; false
  // when `name` is taken.
  bool linkUnnamedAs(const std::string& name);

  lha::FileHandle ownFolder_;  // the duplicated descriptor, unless borrowed
  int folder_;
  lha::FileHandle file_;
  std::string shown_;
  std::string temporary_;                    // the temporary name in the folder, while it exists
  std::optional<TemporaryName> registered_;  // temporary_, for the signals that end the process
  bool unnamed_ = false;
};

}  // namespace unlha
