// The names in folders, each folder read once and kept for the rest of one
// call, to answer "could a longer run of words still name something here?"
// without reading the folder again for every candidate.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace unlha {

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
