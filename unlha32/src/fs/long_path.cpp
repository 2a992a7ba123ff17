#include "fs/long_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace unlha {

namespace {

int openRetrying(int folder, const char* name, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// The folder that holds `path`'s last component, opened piece by piece, and
// that component in `last`. AT_FDCWD for a path short enough to pass whole
// (`last` is then the path itself); -1 with errno on failure. The caller
// closes a descriptor >= 0.
int openParent(const std::string& path, std::string& last) {
  if (path.size() < PATH_MAX) {
    last = path;
    return AT_FDCWD;
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    errno = ENAMETOOLONG;  // one component longer than any name can be
    return -1;
  }
  last = path.substr(slash + 1);
  const std::string folders = path.substr(0, slash + 1);
  int current = AT_FDCWD;
  size_t at = 0;
  while (at < folders.size()) {
    // The longest run of whole components that the kernel takes at once.
    size_t end = folders.size();
    if (end - at >= PATH_MAX) {
      end = folders.rfind('/', at + PATH_MAX - 2);
      if (end == std::string::npos || end < at) {
        errno = ENAMETOOLONG;
        if (current >= 0) ::close(current);
        return -1;
      }
      ++end;  // keep the separator: "/" alone names the root
    }
    const std::string piece = folders.substr(at, end - at);
    const int next = openRetrying(current, piece.c_str(), O_PATH | O_DIRECTORY, 0);
    const int error = errno;
    if (current >= 0) ::close(current);
    if (next < 0) {
      errno = error;
      return -1;
    }
    current = next;
    at = end;
  }
  if (last.empty()) last.push_back('.');
  return current;
}

// Runs `call(folder, name)` on the path's parent and last component.
template <typename Call>
auto atParent(const std::string& path, Call call) -> decltype(call(0, "")) {
  std::string last;
  const int folder = openParent(path, last);
  if (folder == -1) return -1;
  const auto result = call(folder, last.c_str());
  if (folder >= 0) {
    const int error = errno;
    ::close(folder);
    errno = error;
  }
  return result;
}

}  // namespace

int openLongPath(const std::string& path, int flags, mode_t mode) {
  return atParent(path, [&](int folder, const char* name) { return openRetrying(folder, name, flags, mode); });
}

int lstatLongPath(const std::string& path, struct stat& status) {
  return atParent(path,
                  [&](int folder, const char* name) { return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW); });
}

int readLinkLongPath(const std::string& path, std::string& target) {
  return atParent(path, [&](int folder, const char* name) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (n < 0) return -1;
    buffer.resize(static_cast<size_t>(n));
    target = std::move(buffer);
    return 0;
  });
}

}  // namespace unlha
