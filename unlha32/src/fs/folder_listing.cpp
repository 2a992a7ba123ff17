/*
 * Reads a folder's names into a sorted vector and answers prefix questions by binary search on it.
 * someEntryStartsWith() splits the text, and entries() supplies the names from the map, reading
 * the folder on first use.
 */
#include "fs/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/error.h"
#include "fs/long_path.h"

namespace unlha {

std::vector<std::string> folderEntries(const std::string& folder) {
  const int fd = openLongPath(folder, O_RDONLY | O_DIRECTORY);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fd >= 0 ? fdopendir(fd) : nullptr, closedir);
  if (!dir) {
    // Saved first because close() may change errno. The descriptor is still ours to close:
    // fdopendir() takes it over only when it succeeds.
    const int error = errno;
    if (fd >= 0) close(fd);
    throw lha::Error(lha::ErrorKind::Read, error, folder);
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string>& FolderListings::entries(const std::string& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  // Inserted before reading, so that a failed folder stays known as empty and is not tried again.
  std::vector<std::string>& names = folders_[folder];
  try {
    names = folderEntries(folder);
  } catch (const lha::Error&) {
    // A folder that cannot be read has no entries.
  }
  return names;
}

bool FolderListings::someEntryStartsWith(const std::string& text) {
  const size_t slash = text.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
  const std::string prefix = slash == std::string::npos ? text : text.substr(slash + 1);
  const std::vector<std::string>& names = entries(folder);
  // No name with the prefix sorts below the prefix itself, so the first name not less than it
  // decides: "src/ma" looks for "ma" in "src", and among "lib" and "main.c" lands on "main.c".
  const auto candidate = std::lower_bound(names.begin(), names.end(), prefix);
  return candidate != names.end() && candidate->compare(0, prefix.size(), prefix) == 0;
}

}  // namespace unlha
