/*
 * Merges two tab-separated manifests into one map keyed by archive, with each archive's rows in
 * reading order.
 */
#include "unlha/corpus_manifest.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::map<std::string, std::vector<ManifestRow>> readCorpusManifest(const std::filesystem::path& corpus) {
  std::map<std::string, std::vector<ManifestRow>> rows;
  for (const char* manifest : {"MANIFEST.tsv", "MANIFEST-variants.tsv"}) {
    // A file that cannot be opened makes both getline calls fail, so it adds no rows.
    std::ifstream in(corpus / manifest);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string archive;
      ManifestRow row;
      std::getline(fields, archive, '\t');
      std::getline(fields, row.path, '\t');
      std::getline(fields, row.kind, '\t');
      std::getline(fields, row.size, '\t');
      std::getline(fields, row.digest, '\t');
      // An archive named in both manifests collects the rows of both.
      rows[archive].push_back(row);
    }
  }
  return rows;
}

}  // namespace testsupport
