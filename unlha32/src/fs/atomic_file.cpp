/*
 * Builds a file's new content in a scratch file and hands it over in one call to commit(). The
 * constructor settles once whether the target is replaced by name or written where it stands; that
 * choice picks the scratch folder and, later, the branch commit() takes. Until commit() has
 * succeeded, the destructor discards the scratch content, so a throw on the way leaves nothing to
 * undo by hand.
 */
#include "fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

lha::FileHandle openScratchFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  // Only an absolute TMPDIR counts: unset, empty or relative values fall back to /tmp, so the
  // choice never depends on the working directory.
  const std::string folder = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  lha::FileHandle handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
  if (!handle.isOpen()) throw lha::Error(lha::ErrorKind::Write, errno, folder);
  return handle;
}

}  // namespace

bool AtomicFile::writtenInPlace(const std::string& target) {
  struct stat st;
  // stat follows links, so a link to a device counts as the device. A missing target gives false
  // and takes the rename path.
  return stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

mode_t creationMask() {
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
    if (found) return static_cast<mode_t>(mask) & 0777;
  }
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  // umask() returns the old mask only by setting a new one, hence the second call to restore it.
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// With umask 022 this gives 0644.
mode_t defaultFileMode() { return 0666 & ~creationMask(); }

AtomicFile::AtomicFile(const std::string& target, mode_t mode) : AtomicFile(target, mode, writtenInPlace(target)) {}

// folder_ must be declared before scratch_, whose initializer uses its descriptor.
AtomicFile::AtomicFile(const std::string& target, mode_t mode, bool inPlace)
    : target_(target),
      inPlace_(inPlace),
      folder_(inPlace ? openScratchFolder() : openFolderOf(target)),
      scratch_(folder_.fd(), 0600, target),
      mode_(mode) {
  // Leftovers of killed writers lie beside the archive, not in the scratch folder of a device's copy.
  if (!inPlace_) removeLeftovers(folder_.fd());
}

std::unique_ptr<ScratchFile> AtomicFile::unnamedBeside() const {
  auto scratch = std::make_unique<ScratchFile>(folder_.fd(), 0600, target_);
  scratch->dropName();
  return scratch;
}

AtomicFile::~AtomicFile() {
  if (!committed_) scratch_.discardInBackground();  // the thrown-away content goes with it
}

void AtomicFile::copyIntoTarget() {
  lha::FileHandle out(open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY), target_);
  if (!out.isOpen()) throw lha::Error(lha::ErrorKind::Write, errno, target_);
  constexpr size_t kBlock = 1 << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (off_t at = 0;;) {
    // Reading at an explicit offset starts the copy at byte 0, wherever the descriptor's own
    // position stands.
    const ssize_t got = pread(scratch_.fd(), block.get(), kBlock, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw lha::Error(lha::ErrorKind::Write, errno, target_);
    if (got == 0) break;
    // A pipe may take less than it is offered: if 65536 of 1048576 bytes go through, the next
    // write offers the remaining 983040.
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = write(out.fd(), block.get() + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw lha::Error(lha::ErrorKind::Write, errno, target_);
      put += n;
    }
    at += got;
    size_ = static_cast<uint64_t>(at);
  }
}

void AtomicFile::commit() {
  if (inPlace_) {
    copyIntoTarget();
    committed_ = true;
    return;
  }
  struct stat st;
  if (fstat(scratch_.fd(), &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
  // The scratch file was made 0600; its final mode, which fchmod sets regardless of the umask,
  // must be there before the name is.
  if (fchmod(scratch_.fd(), mode_) != 0) throw lha::Error(lha::ErrorKind::Write, errno, target_);
  scratch_.commit(lastComponent(target_));
  committed_ = true;
  // The rename is durable only once the folder is on disk too.
  fsync(folder_.fd());
}

}  // namespace unlha
