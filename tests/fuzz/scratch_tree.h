// Folders the fuzz targets write into, and the checks made on what the
// engine left there. Every check that fails prints what it found and aborts,
// which libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace fuzzsupport {

[[noreturn]] void fail(const std::string& what, const std::string& detail = "");

// A fresh folder SCRATCH under $TMPDIR (or /tmp), removed when the process
// ends normally, holding the working folder SCRATCH/cwd (made the process's
// own) and in it the target folder SCRATCH/cwd/out: a name that climbs one or
// two levels out of the target lands where a check sees it.
struct ScratchLayout {
  std::filesystem::path scratch, cwd, out;
};
ScratchLayout makeScratchLayout(const std::string& prefix);

// The names directly inside `folder`.
std::set<std::string> namesIn(const std::filesystem::path& folder);

// Removes everything inside `folder`, opening up folders without access
// first; `folder` itself stays.
void emptyFolder(const std::filesystem::path& folder);

// Walks everything below `root` without following links, and fails when it
// finds anything but files, folders and links; a set-user-id or set-group-id
// bit; a temporary file (".unlha-TAG-PID-…"); or a link whose
// target is absolute or, followed as the kernel would follow it (through the
// links on disk), leads outside `root`. Opens up folders without access as it
// goes. `report` is printed with a failure.
void checkTree(const std::filesystem::path& root, const std::string& report);

}  // namespace fuzzsupport
