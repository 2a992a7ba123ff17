// The one reader of folders: the names in a folder, sorted, so that what is
// made of them (an archive, a choice of words) comes out the same each time.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace unlha {

// The names in `folder` but "." and "..", sorted. Throws Error(Read).
std::vector<std::string> folderEntries(const std::string& folder);

// The names in folders, each folder read once and kept for the rest of one
// call, to answer "could a longer run of words still name something here?"
// without reading the folder again for every candidate.
class FolderListings {
 public:
  // True when some entry starts with `text`: its folder part (up to the last
  // "/") is read, and one of that folder's names starts with the rest. A
  // folder that cannot be read has no entries.
  bool someEntryStartsWith(const std::string& text);

 private:
  const std::vector<std::string>& entries(const std::string& folder);

  std::map<std::string, std::vector<std::string>> folders_;  // sorted names by folder
};

}  // namespace unlha
