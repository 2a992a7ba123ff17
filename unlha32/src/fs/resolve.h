// How a path in a command names an entry: exactly as written, as every Unix
// tool takes it. Names that differ only in letter case are different entries,
// so nothing here folds case or reads a folder.
#pragma once

#include <sys/stat.h>

#include <string>

namespace unlha {

// True when `path` names an existing entry (a link at the end is not
// followed). A path ending in "/" names a folder: it exists only as one (or
// as a link to one).
bool pathExists(const std::string& path);

// The folder part of a path ("a/b/c" gives "a/b", "/c" gives "/", "c" gives
// ".") and its last component ("c"; "" for a path ending in "/").
std::string parentOf(const std::string& path);
std::string lastComponent(const std::string& path);

// `folder` and `name` joined with one "/".
std::string joinPath(const std::string& folder, const std::string& name);

// A file by device and inode, whatever name it is reached by: the archive
// that a command reads or writes, which it must never pack into itself or
// extract over.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool valid = false;

  static FileIdentity of(const struct stat& st) { return {st.st_dev, st.st_ino, true}; }
  bool is(const struct stat& st) const { return valid && st.st_dev == device && st.st_ino == inode; }
};

}  // namespace unlha
