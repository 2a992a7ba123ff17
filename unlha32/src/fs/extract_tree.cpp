#include "fs/extract_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "base/background_close.h"
#include "base/command_result.h"
#include "base/display_text.h"
#include "fs/file_io.h"

namespace unlha {

namespace {

// Link targets may pass through links already on disk; this bounds the chain
// as the kernel does.
constexpr int kMaxLinkDepth = 40;
// Descriptors of folders kept open between members.
constexpr size_t kMaxOpenFolders = 64;

std::string keyOf(const std::vector<std::string>& path, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) {
    if (i) key += '/';
    key += path[i];
  }
  return key;
}

std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char name[64];
  std::snprintf(name, sizeof name, ".unlha-%d-%u-%llx", static_cast<int>(getpid()), counter.fetch_add(1),
                static_cast<unsigned long long>(ticks) & 0xFFFFFF);
  return name;
}

mode_t permissionBits(uint16_t mode) { return static_cast<mode_t>(mode & 07777 & ~(S_ISUID | S_ISGID)); }

void setTimes(int fd, int64_t mtime) {
  const timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
  futimens(fd, times);
}

bool entryExists(int fd, const std::string& name) {
  struct stat st;
  return fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

[[noreturn]] void unsafe(const std::string& message) { throw CommandError(kUnsafeName, message); }

}  // namespace

MemberPath splitMemberPath(const std::string& stored) {
  MemberPath result;
  std::string_view rest(stored);
  if (rest.find('\0') != std::string_view::npos)
    unsafe("名前に NUL 文字があるため解凍しません: " + escapeControls(stored));
  // A drive ("C:") and leading separators make a name absolute.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
    result.madeRelative = true;
  }
  while (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
    result.madeRelative = true;
  }
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = rest.find('/', pos);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view component = rest.substr(pos, end - pos);
    if (component == "..") unsafe("「..」を含む名前は解凍しません: " + escapeControls(stored));
    if (!component.empty() && component != ".") result.components.emplace_back(component);
    pos = end + 1;
  }
  if (result.components.empty()) unsafe("名前が空のため解凍しません: " + escapeControls(stored));
  return result;
}

std::string ExtractTree::shown(const std::vector<std::string>& path) { return keyOf(path, path.size()); }

ExtractTree::ExtractTree(const std::string& root, const FileIdentity& keep) : protected_(keep) {
  root_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_ < 0) throw OutputError(root, errno);
}

ExtractTree::~ExtractTree() {
  for (auto& [key, fd] : openFolders_) close(fd);
  if (root_ >= 0) close(root_);
}

int ExtractTree::openFolder(const std::vector<std::string>& path, size_t count, bool create) {
  int fd = root_;
  std::string key;
  for (size_t i = 0; i < count; ++i) {
    const std::string& name = path[i];
    const std::string childKey = key.empty() ? name : key + "/" + name;
    const auto cached = openFolders_.find(childKey);
    if (cached != openFolders_.end()) {
      fd = cached->second;
      key = childKey;
      continue;
    }
    if (!entryExists(fd, name)) {
      if (!create) throw OutputError(childKey, ENOENT);
      if (mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) throw OutputError(childKey, errno);
    }
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
      const int error = errno;
      struct stat st;
      if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        unsafe("シンボリックリンクを通る名前は解凍しません: " + escapeControls(childKey));
      throw OutputError(childKey, error);
    }
    if (openFolders_.size() >= kMaxOpenFolders) {
      for (auto& [k, open] : openFolders_)
        if (open != fd) close(open);
      const auto keep = openFolders_.find(key);
      std::map<std::string, int> kept;
      if (keep != openFolders_.end()) kept.insert(*keep);
      openFolders_.swap(kept);
    }
    openFolders_[childKey] = child;
    fd = child;
    key = childKey;
  }
  return fd;
}

ExtractTree::Outcome ExtractTree::writeFile(const std::vector<std::string>& path, const FileAttributes& attributes,
                                            bool replace, const std::function<void(lha::Sink&)>& fill) {
  const int dir = openFolder(path, path.size() - 1, true);
  const std::string& name = path.back();
  const std::string shownName = shown(path);
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (protected_.is(st)) throw CommandError(kUnsafeName, "解凍中の書庫そのものは上書きしません: " + escapeControls(shownName));
    if (S_ISDIR(st.st_mode)) throw OutputError(shownName, EISDIR);
    if (!replace && S_ISREG(st.st_mode) && st.st_mtime > attributes.mtime) return Outcome::KeptNewer;
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temp = temporaryName();
    fd = openat(dir, temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                attributes.unixMode ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) throw OutputError(shownName, errno);
  }
  if (fd < 0) throw OutputError(shownName, EEXIST);
  try {
    FdSink sink(fd, shownName);
    fill(sink);
    sink.flush();
    if (attributes.unixMode) {
      if (fchmod(fd, permissionBits(*attributes.unixMode)) != 0) throw OutputError(shownName, errno);
    } else if (attributes.readOnly) {
      struct stat st;
      if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & 07777 & ~0222);
    }
    setTimes(fd, attributes.mtime);
    const int closed = close(fd);
    fd = -1;
    if (closed != 0) throw OutputError(shownName, errno);
    if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) throw OutputError(shownName, errno);
  } catch (...) {
    // Unnamed while still open, so that freeing its blocks waits for the close.
    unlinkat(dir, temp.c_str(), 0);
    lha::closeInBackground(fd);
    throw;
  }
  return Outcome::Written;
}

void ExtractTree::makeParents(const std::vector<std::string>& path) { openFolder(path, path.size() - 1, true); }

void ExtractTree::makeDirectory(const std::vector<std::string>& path, const FileAttributes& attributes) {
  openFolder(path, path.size(), true);
  folders_.push_back(Folder{path, attributes});
}

void ExtractTree::addSymlink(const std::vector<std::string>& path, const std::string& target) {
  links_.push_back(Link{path, target});
}

// Follows `target` from the folder `at` (components below the target
// folder), through links already on disk, and tells whether it stays inside.
// Once a component does not exist, what follows cannot be checked against the
// disk; it may not climb with "..", since a later link could stand where the
// missing component is.
bool ExtractTree::staysInside(std::vector<std::string>& at, bool& existing, const std::string& target, int depth) {
  if (target.empty() || target[0] == '/' || depth > kMaxLinkDepth) return false;
  if (target.find('\0') != std::string::npos) return false;
  size_t pos = 0;
  while (pos <= target.size()) {
    size_t end = target.find('/', pos);
    if (end == std::string::npos) end = target.size();
    const std::string component = target.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!existing || at.empty()) return false;
      at.pop_back();
      continue;
    }
    if (!existing) {
      at.push_back(component);
      continue;
    }
    at.push_back(component);
    const std::string relative = keyOf(at, at.size());
    struct stat st;
    if (fstatat(root_, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      existing = false;
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      char buffer[4096];
      const ssize_t n = readlinkat(root_, relative.c_str(), buffer, sizeof buffer);
      if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
      at.pop_back();
      if (!staysInside(at, existing, std::string(buffer, static_cast<size_t>(n)), depth + 1)) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      existing = false;
    }
  }
  return true;
}

void ExtractTree::finish(const std::function<void(int, const std::string&)>& refused) {
  struct Made {
    std::vector<std::string> folder;
    std::string name;
    const Link* link;
  };
  std::vector<Made> made;
  for (const Link& link : links_) {
    const std::string shownPath = shown(link.path) + " -> " + link.target;
    try {
      const std::vector<std::string> folder(link.path.begin(), link.path.end() - 1);
      const int dir = openFolder(link.path, link.path.size() - 1, true);
      std::vector<std::string> at = folder;
      bool existing = true;
      if (!staysInside(at, existing, link.target, 0)) {
        refused(kUnsafeName, "展開先の外を指すリンクは作りません: " + escapeControls(shownPath));
        continue;
      }
      const std::string& name = link.path.back();
      struct stat st;
      if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (symlinkat(link.target.c_str(), dir, name.c_str()) != 0) throw OutputError(shownPath, errno);
        made.push_back({folder, name, &link});
        continue;
      }
      if (protected_.is(st))
        throw CommandError(kUnsafeName, "解凍中の書庫そのものは上書きしません: " + escapeControls(shown(link.path)));
      if (S_ISDIR(st.st_mode)) throw OutputError(shownPath, EISDIR);
      const std::string temp = temporaryName();
      if (symlinkat(link.target.c_str(), dir, temp.c_str()) != 0) throw OutputError(shownPath, errno);
      if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        const int error = errno;
        unlinkat(dir, temp.c_str(), 0);
        throw OutputError(shownPath, error);
      }
      made.push_back({folder, name, &link});
    } catch (const CommandError& e) {
      refused(e.code(), e.what());
    } catch (const OutputError& e) {
      refused(kWriteError, e.what());
    }
  }

  // Each link was checked against the links on disk when it was made, but a
  // later one may stand where an earlier one leads ("a" -> "b/.." checked
  // while "b" led two folders down, then "b" -> "."). Check the made links
  // again until none leads out; taking one away may lead others out, hence
  // the repeat.
  for (bool removed = true; removed;) {
    removed = false;
    for (auto it = made.begin(); it != made.end();) {
      std::vector<std::string> at = it->folder;
      bool existing = true;
      if (staysInside(at, existing, it->link->target, 0)) {
        ++it;
        continue;
      }
      const std::string shownPath = shown(it->link->path) + " -> " + it->link->target;
      try {
        const int dir = openFolder(it->folder, it->folder.size(), false);
        struct stat st;
        if (fstatat(dir, it->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
            unlinkat(dir, it->name.c_str(), 0) != 0)
          throw OutputError(shownPath, errno);
        refused(kUnsafeName, "展開先の外を指すリンクは作りません: " + escapeControls(shownPath));
      } catch (const CommandError& e) {
        refused(e.code(), e.what());
      } catch (const OutputError& e) {
        refused(kWriteError, e.what());
      }
      it = made.erase(it);
      removed = true;
    }
  }

  // Deepest first, so that a folder made read-only no longer needs writing.
  std::stable_sort(folders_.begin(), folders_.end(),
                   [](const Folder& a, const Folder& b) { return a.path.size() > b.path.size(); });
  for (const Folder& folder : folders_) {
    try {
      const int fd = openFolder(folder.path, folder.path.size(), false);
      if (folder.attributes.unixMode) fchmod(fd, permissionBits(*folder.attributes.unixMode));
      setTimes(fd, folder.attributes.mtime);
    } catch (const CommandError& e) {
      refused(e.code(), e.what());
    } catch (const OutputError& e) {
      refused(kWriteError, e.what());
    }
  }
}

}  // namespace unlha
