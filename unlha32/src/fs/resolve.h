// How a path in a command names an entry: exactly as written, as every Unix
// tool takes it. Names that differ only in letter case are different entries,
// so nothing here folds case or reads a folder.
//
// These are the command layer's questions to the file system by path; it asks
// none of its own.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace unlha {

// True when `path` names an existing entry (a link at the end is not
// followed). A path ending in "/" names a folder: it exists only as one (or
// as a link to one).
bool pathExists(const std::string& path);

// What stands at `path`: following a link at the end, or (linkStatusOf) the
// link itself. nullopt when nothing can be found there.
std::optional<struct stat> statusOf(const std::string& path);
std::optional<struct stat> linkStatusOf(const std::string& path);

// A folder, or a link to one.
bool isFolder(const std::string& path);
// An existing entry that is no folder (a link is followed).
bool isFile(const std::string& path);

// The file that a command replaces when it writes `path`: where a symbolic
// link stands there, the file it leads to, so that the link stays.
std::string fileBehindLink(const std::string& path);

// The target of the symbolic link at `path`. Throws Error(Read).
std::string readLink(const std::string& path);

// The bytes that an unprivileged writer may still put on the file system of
// the folder open as `folder`; nullopt when the file system does not say.
std::optional<uint64_t> availableBytes(int folder);

// Creates the folder and those above it that are missing. Throws
// Error(Write), with ENOTDIR where a file stands in the way.
void makeFolders(const std::string& path);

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
  // The file at `path` (a link followed); not valid when there is none.
  static FileIdentity ofPath(const std::string& path) {
    const std::optional<struct stat> st = statusOf(path);
    return st ? of(*st) : FileIdentity{};
  }
  bool is(const struct stat& st) const { return valid && st.st_dev == device && st.st_ino == inode; }
};

}  // namespace unlha
