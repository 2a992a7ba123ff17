// Resolves a path the way a file system that ignores letter case would: each
// component is the exact name when that exists, otherwise the one entry of
// its folder whose name differs only in case. A component that does not exist
// (and everything after it) stays as given, so that it can be created.
#pragma once

#include <string>
#include <vector>

namespace unlha {

struct ResolvedPath {
  std::string path;    // existing components as found on disk, the rest as given
  bool exists = false; // the whole path names an existing entry (links not followed at the end)
  // When a component matched several entries: the folder and their names. The
  // path then stops being resolved at that component.
  std::string ambiguousFolder;
  std::vector<std::string> ambiguousNames;

  bool ambiguous() const { return !ambiguousNames.empty(); }
};

ResolvedPath resolvePath(const std::string& path);

// Like resolvePath, but throws Error(AmbiguousName) naming the
// candidates instead of returning them.
ResolvedPath resolvePathOrThrow(const std::string& path);

// The names in `folder` that equal `name` ignoring case, sorted; empty when
// the folder cannot be read.
std::vector<std::string> entriesIgnoringCase(const std::string& folder, const std::string& name);

// The folder part of a path ("a/b/c" gives "a/b", "/c" gives "/", "c" gives
// ".") and its last component ("c"; "" for a path ending in "/").
std::string parentOf(const std::string& path);
std::string lastComponent(const std::string& path);

// `folder` and `name` joined with one "/".
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace unlha
