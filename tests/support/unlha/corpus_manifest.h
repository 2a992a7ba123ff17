// MANIFEST.tsv and MANIFEST-variants.tsv of the corpus of archives made by
// other tools: per archive, the members an extraction must produce.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ManifestRow {
  std::string path;    // inside the extraction folder
  std::string kind;    // file, dir, link
  std::string size;    // "-" for dir and link
  std::string digest;  // SHA-256 of a file's content; a link's target; "-" for dir
};

// The 4.4 GiB member: too large to write in the default run.
inline constexpr const char* kHugeCorpusArchive = "morphos_lha_2717/h2_huge.lzh";

// Rows by archive (relative to the corpus folder); empty when the folder is missing.
std::map<std::string, std::vector<ManifestRow>> readCorpusManifest(const std::filesystem::path& corpus);

}  // namespace testsupport
