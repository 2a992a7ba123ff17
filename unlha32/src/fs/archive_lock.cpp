#include "fs/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "fs/resolve.h"

namespace unlha {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

ArchiveLock::ArchiveLock(const std::string& path, std::chrono::milliseconds wait,
                         const std::function<void()>& whileWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The archive, or its folder while there is none.
    struct stat named {};
    const bool exists = stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode);
    const std::string lockPath = exists ? path : parentOf(path);
    int fd;
    do fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (exists ? 0 : O_DIRECTORY));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (exists && errno == ENOENT) continue;  // replaced between stat and open
      return;                                   // cannot be opened to lock: reading or writing tells why
    }
    lha::FileHandle candidate(fd, lockPath);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return;  // no locks here
      if (std::chrono::steady_clock::now() >= deadline) {
        timedOut_ = true;
        return;
      }
      waited_ = true;
      whileWaiting();
      std::this_thread::sleep_for(kPollStep);
    }
    // Locked: still the file that the name leads to (or still no archive)?
    struct stat locked {
    }, now{};
    fstat(fd, &locked);
    const bool existsNow = stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode);
    if (exists ? (existsNow && sameFile(now, locked)) : !existsNow) {
      held_ = std::move(candidate);
      return;
    }
    waited_ = true;
  }
}

}  // namespace unlha
