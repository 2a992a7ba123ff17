// Names of temporary files that a signal must not leave behind.
//
// Extraction and packing write into unnamed files where the file system has
// them, and nothing is left of those after any end of the process. Where it
// has none, or where a finished file must replace an old one, a file exists
// under a temporary name for a while; such a name is registered here while
// it exists. While at least one name is registered, a handler stands on
// SIGINT, SIGTERM and SIGHUP (only where the signal had its default action,
// which ends the process): it removes every registered name, then lets the
// signal end the process as it would have. When the last registration ends,
// the actions the process had before are put back (unless the process has
// meanwhile set its own), so a call of the library leaves the caller's
// signal dispositions as it found them. A process killed outright (SIGKILL)
// cannot be helped; unnamed files cover that.
//
// Other threads go on while the handler runs, so a name could be created
// just after the handler looked. A registration therefore counts as
// "creating" until created() is called: the handler waits for those to
// settle before it removes anything, and once it has begun, no new creation
// starts (the thread that tries waits for the end of the process instead).
//
// The registry is a fixed table of slots claimed with atomics, so the handler
// reads it without locks or allocation, whatever thread it interrupts.
#pragma once

#include <string>

namespace unlha {

// A hidden name for a file on its way to becoming `name`, which no other call
// of ours uses at the same time: ".unlha-TAG-PID-N-CLOCK.name", where TAG
// stands for this boot of this machine and its process-id namespace, PID is
// the process, N a counter, CLOCK the clock's low bits.
std::string temporaryNameFor(const std::string& name);

// Removes from the folder open as `folder` what a process killed outright
// (SIGKILL, a power cut aside) left under such names: files and links whose
// TAG is ours and whose process no longer runs. Folders, other names and the
// names of running processes (and of other machines sharing the folder) stay.
// Called by each command that writes into a folder, before it commits there.
void removeLeftovers(int folder);

class TemporaryName {
 public:
  // Registers `name` in the folder open as `folder` (AT_FDCWD for a path),
  // which must stay open while the registration lives; create the file next,
  // then call created(). When the table is full the name is simply not
  // registered (it is still removed on every ordinary failure).
  TemporaryName(int folder, const std::string& name);
  ~TemporaryName();  // unregisters; the file is left as it is
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  // The file now exists (or its creation failed).
  void created();

 private:
  int slot_ = -1;
  bool creating_ = false;
  bool handlers_ = false;  // counted among the registrations the handlers stand for
};

}  // namespace unlha
