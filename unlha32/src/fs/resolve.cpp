/*
 * Answers questions about paths through stat and lstat, and creates folders. The status helpers
 * turn a failed call into nullopt, whatever its errno, and the folder, file and link functions
 * build on them. The path-splitting and joining functions at the end work on the text alone.
 */
#include "fs/resolve.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/error.h"
#include "fs/long_path.h"

namespace unlha {

bool pathExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (path.back() == '/') return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return lstat(path.c_str(), &st) == 0;
}

std::optional<struct stat> statusOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::optional<struct stat> linkStatusOf(const std::string& path) {
  struct stat st;
  if (lstatLongPath(path, st) != 0) return std::nullopt;
  return st;
}

bool isFolder(const std::string& path) {
  const std::optional<struct stat> st = statusOf(path);
  return st && S_ISDIR(st->st_mode);
}

bool isFile(const std::string& path) {
  const std::optional<struct stat> st = statusOf(path);
  return st && !S_ISDIR(st->st_mode);
}

std::string fileBehindLink(const std::string& path) {
  const std::optional<struct stat> st = linkStatusOf(path);
  char real[PATH_MAX];
  // realpath() fails on a dangling link; the link's own path is then returned.
  if (st && S_ISLNK(st->st_mode) && realpath(path.c_str(), real) != nullptr) return real;
  return path;
}

std::string readLink(const std::string& path) {
  std::string target;
  if (readLinkLongPath(path, target) != 0) throw lha::Error(lha::ErrorKind::Read, errno, path);
  return target;
}

std::optional<uint64_t> availableBytes(int folder) {
  struct statvfs fs;
  if (fstatvfs(folder, &fs) != 0 || fs.f_frsize == 0) return std::nullopt;
  const uint64_t blocks = fs.f_bavail, size = fs.f_frsize;
  // Dividing first detects overflow before the multiplication could wrap; a larger product is
  // given as UINT64_MAX.
  return blocks > UINT64_MAX / size ? UINT64_MAX : blocks * size;
}

// Climbs until a path exists, then creates on the way back: with only "a" present, "a/b/c" makes
// "a/b" and then "a/b/c".
void makeFolders(const std::string& path) {
  if (const std::optional<struct stat> st = statusOf(path)) {
    if (!S_ISDIR(st->st_mode)) throw lha::Error(lha::ErrorKind::Write, ENOTDIR, path);
    return;
  }
  const std::string parent = parentOf(path);
  // parentOf() gives "/" and "." back unchanged, which ends the climb.
  if (parent != path) makeFolders(parent);
  // EEXIST is accepted since the folder may have appeared meanwhile, or through the recursion
  // itself: the parent of "a/b/" is "a/b", so the second mkdir finds it made.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) throw lha::Error(lha::ErrorKind::Write, errno, path);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  // Without this case an empty folder would turn a relative name into one below the root.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace unlha
