// One writer at a time for an archive.
//
// u, a and d read the old archive, write a new one beside it and rename that
// into place; two of them at once would each start from the old archive and
// the later rename would lose the other's members. So a writer holds an
// exclusive lock (flock) for its whole update: on the archive file, or, while
// there is no archive yet, on its folder. The rename puts a new file in
// place, so a writer that waited checks, once it has the lock, that the name
// still leads to the file it locked, and otherwise locks the new one.
// Readers take no lock: the rename shows them the whole old or the whole new
// archive.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/file_handle.h"

namespace unlha {

class ArchiveLock {
 public:
  // Waits up to `wait` for the lock of the archive at `path` (links followed),
  // calling `whileWaiting` every few milliseconds (it may throw to give up).
  // Where the file system has no locks, or the folder cannot be opened to
  // lock it, the update goes on unlocked.
  ArchiveLock(const std::string& path, std::chrono::milliseconds wait, const std::function<void()>& whileWaiting);

  bool timedOut() const { return timedOut_; }
  // True when another writer held the lock first: what was read of the
  // archive before may be out of date.
  bool waited() const { return waited_; }

 private:
  lha::FileHandle held_;
  bool timedOut_ = false;
  bool waited_ = false;
};

}  // namespace unlha
