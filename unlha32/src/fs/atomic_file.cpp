#include "fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "base/error.h"

namespace unlha {

namespace {

lha::FileHandle openFolderOf(const std::string& target) {
  const std::string folder = parentOf(target);
  lha::FileHandle handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
  if (!handle.isOpen()) throw lha::Error(lha::ErrorKind::Write, errno, target);
  return handle;
}

}  // namespace

mode_t defaultFileMode() {
  // The kernel tells the umask in /proc without changing it; elsewhere it can
  // only be read by setting it, which the lock keeps our own threads from
  // seeing half-done.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return 0666 & ~static_cast<mode_t>(mask);
  }
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

AtomicFile::AtomicFile(const std::string& target, mode_t mode) : AtomicFile(target, mode, openFolderOf(target)) {}

AtomicFile::AtomicFile(const std::string& target, mode_t mode, lha::FileHandle folder)
    : target_(target), folder_(std::move(folder)), scratch_(folder_.fd(), 0600, target), mode_(mode) {
  removeLeftovers(folder_.fd());
}

std::unique_ptr<ScratchFile> AtomicFile::unnamedBeside() const {
  auto scratch = std::make_unique<ScratchFile>(folder_.fd(), 0600, target_);
  scratch->dropName();
  return scratch;
}

AtomicFile::~AtomicFile() {
  if (!committed_) scratch_.discardInBackground();  // the thrown-away content goes with it
}

void AtomicFile::commit() {
  if (fchmod(scratch_.fd(), mode_) != 0) throw lha::Error(lha::ErrorKind::Write, errno, target_);
  scratch_.commit(lastComponent(target_));
  committed_ = true;
  // The rename is durable only once the folder is on disk too.
  fsync(folder_.fd());
}

}  // namespace unlha
