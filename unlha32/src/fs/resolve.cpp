// The exact name is tried first with one lstat, so paths that are already
// right cost no folder scan; only a missing component reads its folder.
#include "fs/resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "base/case_fold.h"
#include "base/error.h"

namespace unlha {

namespace {

bool entryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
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

std::vector<std::string> entriesIgnoringCase(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return found;
  const std::string wanted = foldCase(name);
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (foldCase(candidate) == wanted) found.emplace_back(candidate);
  }
  std::sort(found.begin(), found.end());
  return found;
}

ResolvedPath resolvePath(const std::string& path) {
  ResolvedPath result;
  if (path.empty()) return result;
  std::string resolved = path[0] == '/' ? "/" : "";
  bool existing = true;
  size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(pos, end - pos);
    const bool last = end == path.size();
    if (!component.empty()) {
      const std::string exact = joinPath(resolved, component);
      if (!existing || component == "." || component == ".." || entryExists(exact)) {
        resolved = exact;
      } else {
        const std::string folder = resolved.empty() ? "." : resolved;
        std::vector<std::string> names = entriesIgnoringCase(folder, component);
        if (names.size() == 1) {
          resolved = joinPath(resolved, names[0]);
        } else {
          if (names.size() > 1) {
            result.ambiguousFolder = folder;
            result.ambiguousNames = std::move(names);
          }
          existing = false;
          resolved = exact;
        }
      }
    }
    if (!last) {
      // Keep the separators the caller wrote after this component ("a//b"
      // reads as "a/b"; a final "/" stays).
      if (resolved.empty() || resolved.back() != '/') resolved += '/';
    }
    pos = end + 1;
  }
  result.path = resolved;
  if (existing) {
    // A path ending in "/" names a folder: it exists only as one.
    result.exists = path.back() == '/' ? isDirectory(resolved) : entryExists(resolved);
  }
  return result;
}

ResolvedPath resolvePathOrThrow(const std::string& path) {
  ResolvedPath result = resolvePath(path);
  if (result.ambiguous())
    throw lha::Error(lha::ErrorKind::AmbiguousName, "names differ only in case")
        .withPath(result.ambiguousFolder)
        .withNames(result.ambiguousNames);
  return result;
}

}  // namespace unlha
