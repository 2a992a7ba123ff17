#include "fs/extract_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "fs/atomic_file.h"
#include "fs/file_io.h"
#include "fs/scratch_file.h"
#include "fs/temporary_names.h"

namespace unlha {

namespace {

// Link targets may pass through links already on disk; this bounds the chain
// as the kernel does.
constexpr int kMaxLinkDepth = 40;
// Of the folders on the last path walked, the deepest kKeptOpen stay open
// between members, and above them every kCheckpoint-th: a member in a folder
// near the last one starts from an open descriptor, and one higher up
// reopens at most kCheckpoint folders. So the work of a deep tree grows with
// its size, not with its depth times its size, in a bounded number of
// descriptors (a 65,000-byte path has at most 32,768 folders).
constexpr size_t kKeptOpen = 64;
constexpr size_t kCheckpoint = 64;

std::string keyOf(const std::vector<std::string>& path, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) {
    if (i) key += '/';
    key += path[i];
  }
  return key;
}

mode_t permissionBits(uint16_t mode) { return static_cast<mode_t>(mode & 07777 & ~(S_ISUID | S_ISGID)); }

void setTimes(int fd, int64_t mtime) {
  const timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
  futimens(fd, times);
}

// True when files made in the folder inherit a default ACL, which the
// permissions given at creation then do not decide alone.
bool hasDefaultAcl(int folder) {
  if (fgetxattr(folder, "system.posix_acl_default", nullptr, 0) >= 0) return true;
  return errno != ENODATA && errno != EOPNOTSUPP;
}

bool entryExists(int fd, const std::string& name) {
  struct stat st;
  return fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

[[noreturn]] void refuse(lha::ErrorKind kind, const std::string& path) {
  throw lha::Error(kind, "refused").withPath(path);
}

[[noreturn]] void writeFailed(const std::string& path, int error) {
  throw lha::Error(lha::ErrorKind::Write, error, path);
}

}  // namespace

MemberPath splitMemberPath(const std::string& stored) {
  MemberPath result;
  std::string_view rest(stored);
  if (rest.find('\0') != std::string_view::npos) refuse(lha::ErrorKind::NameWithNul, stored);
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
    if (component == "..") refuse(lha::ErrorKind::NameWithDotDot, stored);
    if (!component.empty() && component != ".") result.components.emplace_back(component);
    pos = end + 1;
  }
  if (result.components.empty()) refuse(lha::ErrorKind::NameEmpty, stored);
  return result;
}

std::string ExtractTree::shown(const std::vector<std::string>& path) { return keyOf(path, path.size()); }

lha::FileHandle ExtractTree::openTarget(const std::string& target) {
  makeFolders(target.size() > 1 && target.back() == '/' ? target.substr(0, target.size() - 1) : target);
  lha::FileHandle root(open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), target);
  if (!root.isOpen()) writeFailed(target, errno);
  return root;
}

ExtractTree::ExtractTree(int root, const FileIdentity& keep) : protected_(keep), umask_(creationMask()) {
  root_ = lha::FileHandle(fcntl(root, F_DUPFD_CLOEXEC, 0), ".");
  if (!root_.isOpen()) writeFailed(".", errno);
}

ExtractTree::~ExtractTree() = default;

int ExtractTree::openFolder(const std::vector<std::string>& path, size_t count, bool create, FolderFacts** facts) {
  // What the last walk left open: the folders path shares with it.
  size_t common = 0;
  while (common < chain_.size() && common < count && chain_[common].name == path[common]) ++common;
  chain_.resize(common);
  size_t at = common;
  while (at > 0 && !chain_[at - 1].folder.isOpen()) --at;
  int fd = at > 0 ? chain_[at - 1].folder.fd() : root_.fd();
  for (size_t i = at; i < count; ++i) {
    const std::string& name = path[i];
    bool made = false;
    if (!entryExists(fd, name)) {
      if (!create) writeFailed(keyOf(path, i + 1), ENOENT);
      made = mkdirat(fd, name.c_str(), 0777) == 0;
      if (!made && errno != EEXIST) writeFailed(keyOf(path, i + 1), errno);
    }
    lha::FileHandle child(openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), name);
    if (!child.isOpen()) {
      const int error = errno;
      struct stat st;
      if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        refuse(lha::ErrorKind::PathThroughLink, keyOf(path, i + 1));
      writeFailed(keyOf(path, i + 1), error);
    }
    fd = child.fd();
    if (i < chain_.size()) {
      chain_[i].folder = std::move(child);
      chain_[i].facts.made = chain_[i].facts.made || made;
    } else {
      chain_.push_back(OpenStep{name, std::move(child), FolderFacts{made}});
    }
    if (i >= kKeptOpen && (i - kKeptOpen) % kCheckpoint != 0) chain_[i - kKeptOpen].folder = lha::FileHandle();
  }
  if (facts != nullptr) *facts = count == 0 ? &rootFacts_ : &chain_[count - 1].facts;
  return fd;
}

bool ExtractTree::keepsExisting(int dir, const std::string& name, const std::string& shownName,
                                const RestoredAttributes& attributes, bool replace) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (protected_.is(st)) refuse(lha::ErrorKind::ArchiveItself, shownName);
  if (S_ISDIR(st.st_mode)) writeFailed(shownName, EISDIR);
  return !replace && S_ISREG(st.st_mode) && st.st_mtime > attributes.mtime;
}

ExtractTree::WriteOutcome ExtractTree::writeFile(const std::vector<std::string>& path,
                                                 const RestoredAttributes& attributes, bool replace, bool newFolder,
                                                 const std::function<void(lha::Sink&)>& fill) {
  FolderFacts* facts = nullptr;
  const int dir = openFolder(path, path.size() - 1, true, &facts);
  const std::string& name = path.back();
  const std::string shownName = shown(path);
  // In a folder this extraction made, only an earlier member can have taken
  // the name; elsewhere what stands there is judged before the data is
  // decoded.
  const bool lookedFirst = replace || !newFolder;
  if (lookedFirst && keepsExisting(dir, name, shownName, attributes, replace)) return WriteOutcome::KeptNewer;

  // What a process killed while it replaced a file here left behind goes
  // first (fs/temporary_names.h), once per folder; a folder made by this
  // extraction holds none.
  if (!facts->cleaned) {
    facts->cleaned = true;
    struct stat folder;
    if (!newFolder && fstat(dir, &folder) == 0 && cleaned_.insert({folder.st_dev, folder.st_ino}).second)
      removeLeftovers(dir);
  }

  // The permissions are given when the file is made, where the umask and
  // the folder's ACL leave them as they are; else they are set once the
  // data is written. Without a Unix mode the file gets the usual 0666 less
  // the umask, less the write bits for the read-only attribute.
  mode_t mode = attributes.readOnly ? 0444 : 0666;
  bool setMode = false;
  if (attributes.unixMode) {
    mode = permissionBits(*attributes.unixMode);
    if (facts->defaultAcl < 0) facts->defaultAcl = hasDefaultAcl(dir) ? 1 : 0;
    setMode = (mode & umask_) != 0 || facts->defaultAcl != 0;
  }

  // The data goes into a scratch file in the folder (fs/scratch_file.h),
  // which gets its name only once it is complete and checked.
  ScratchFile file(dir, setMode ? 0600 : mode, shownName, ScratchFile::Folder::Borrowed);
  // A file thrown away because the caller cancelled closes on a thread of its
  // own (base/background_close.h). After a failure it closes here: on a full
  // disk the next member needs its space.
  FdSink sink(file.fd(), shownName);
  try {
    fill(sink);
  } catch (const lha::Error& e) {
    if (e.kind() == lha::ErrorKind::Cancelled) file.discardInBackground();
    throw;
  }
  sink.flush();
  if (setMode && fchmod(file.fd(), mode) != 0) writeFailed(shownName, errno);
  setTimes(file.fd(), attributes.mtime);
  if (lookedFirst) {
    file.commit(name);
  } else if (!file.commitIfFree(name)) {
    // Something took the name after all: a folder member of this name, or
    // another process.
    if (keepsExisting(dir, name, shownName, attributes, replace)) return WriteOutcome::KeptNewer;
    file.commit(name);
  }
  return WriteOutcome::Written;
}

bool ExtractTree::makeParents(const std::vector<std::string>& path) {
  FolderFacts* facts = nullptr;
  openFolder(path, path.size() - 1, true, &facts);
  return facts->made;
}

void ExtractTree::makeDirectory(const std::vector<std::string>& path, const RestoredAttributes& attributes) {
  openFolder(path, path.size(), true);
  folders_.push_back(Folder{path, attributes});
}

void ExtractTree::addSymlink(const std::vector<std::string>& path, const std::string& target) {
  links_.push_back(Link{path, target});
}

// Follows `target` from the folder `at` (components below the target
// folder), through links already on disk, and tells whether it stays inside
// (or goes round in a circle).
// Once a component does not exist, what follows cannot be checked against the
// disk; it may not climb with "..", since a later link could stand where the
// missing component is.
ExtractTree::Reach ExtractTree::reach(std::vector<std::string>& at, bool& existing, const std::string& target,
                                      int depth) {
  if (depth > kMaxLinkDepth) return Reach::Loop;
  if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos) return Reach::Outside;
  size_t pos = 0;
  while (pos <= target.size()) {
    size_t end = target.find('/', pos);
    if (end == std::string::npos) end = target.size();
    const std::string component = target.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!existing || at.empty()) return Reach::Outside;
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
    if (fstatat(root_.fd(), relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      existing = false;
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      char buffer[4096];
      const ssize_t n = readlinkat(root_.fd(), relative.c_str(), buffer, sizeof buffer);
      if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return Reach::Outside;
      at.pop_back();
      const Reach further = reach(at, existing, std::string(buffer, static_cast<size_t>(n)), depth + 1);
      if (further != Reach::Inside) return further;
    } else if (!S_ISDIR(st.st_mode)) {
      existing = false;
    }
  }
  return Reach::Inside;
}

void ExtractTree::finish(const std::function<void(const lha::Error&)>& refused) {
  const auto refuseLink = [&](Reach reached, const Link& link) {
    const lha::ErrorKind kind = reached == Reach::Loop ? lha::ErrorKind::LinkLoop : lha::ErrorKind::LinkLeadsOut;
    refused(lha::Error(kind, "link refused").withPath(shown(link.path)).withTarget(link.target));
  };
  struct Made {
    std::vector<std::string> folder;
    std::string name;
    const Link* link;
  };
  std::vector<Made> made;
  for (const Link& link : links_) {
    const std::string shownPath = shown(link.path);
    try {
      const std::vector<std::string> folder(link.path.begin(), link.path.end() - 1);
      const int dir = openFolder(link.path, link.path.size() - 1, true);
      std::vector<std::string> at = folder;
      bool existing = true;
      const Reach reached = reach(at, existing, link.target, 0);
      if (reached != Reach::Inside) {
        refuseLink(reached, link);
        continue;
      }
      const std::string& name = link.path.back();
      struct stat st;
      if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (symlinkat(link.target.c_str(), dir, name.c_str()) != 0) writeFailed(shownPath, errno);
        made.push_back({folder, name, &link});
        continue;
      }
      if (protected_.is(st)) refuse(lha::ErrorKind::ArchiveItself, shownPath);
      if (S_ISDIR(st.st_mode)) writeFailed(shownPath, EISDIR);
      const std::string temp = temporaryNameFor(name);
      TemporaryName registered(dir, temp);
      const int linked = symlinkat(link.target.c_str(), dir, temp.c_str());
      const int error = errno;
      registered.created();
      if (linked != 0) writeFailed(shownPath, error);
      if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        const int error = errno;
        unlinkat(dir, temp.c_str(), 0);
        writeFailed(shownPath, error);
      }
      made.push_back({folder, name, &link});
    } catch (const lha::Error& e) {
      refused(e);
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
      const Reach reached = reach(at, existing, it->link->target, 0);
      if (reached == Reach::Inside) {
        ++it;
        continue;
      }
      try {
        const int dir = openFolder(it->folder, it->folder.size(), false);
        struct stat st;
        if (fstatat(dir, it->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
            unlinkat(dir, it->name.c_str(), 0) != 0)
          writeFailed(shown(it->link->path), errno);
        refuseLink(reached, *it->link);
      } catch (const lha::Error& e) {
        refused(e);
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
    } catch (const lha::Error& e) {
      refused(e);
    }
  }
}

}  // namespace unlha
