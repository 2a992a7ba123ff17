// Archives other LHA programs wrote, extracted by "unlha e -x1" and compared
// with the manifest: path, kind, size and SHA-256 of every member. Links to
// absolute paths are not made, and the report says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "unlha/corpus_manifest.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"
#include "unlha/sha256.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = PEXRA_CORPUS_DIR;
const std::string kUnlha = PEXRA_BIN_DIR "/unlha";

using Row = testsupport::ManifestRow;

TEST(CorpusExtraction, EveryArchiveMatchesTheManifest) {
  if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << kCorpus;
  for (const auto& [archive, rows] : testsupport::readCorpusManifest(kCorpus)) {
    // 4.4 GiB of zeros: too much to write in the default run.
    if (archive == testsupport::kHugeCorpusArchive) continue;
    SCOPED_TRACE(archive);
    testsupport::ScratchDir out;
    const auto run =
        testsupport::runTool({kUnlha, "e", "-x1", (kCorpus / archive).string(), out.path().string() + "/"});
    const bool absoluteLink = archive.find("_symlink3") != std::string::npos;
    EXPECT_EQ(run.status, absoluteLink ? 10 : 0) << run.out << run.err;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.path);
      const fs::path entry = out.path() / row.path;
      if (row.kind == "dir") {
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(entry)));
      } else if (row.kind == "link") {
        if (row.digest.rfind("/", 0) == 0) {
          EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
          // The call failed, so its report is on standard error.
          EXPECT_NE(run.err.find("symlink -> " + row.digest), std::string::npos) << run.err;
        } else {
          ASSERT_TRUE(fs::is_symlink(entry));
          EXPECT_EQ(fs::read_symlink(entry).string(), row.digest);
        }
      } else {
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
        EXPECT_EQ(std::to_string(fs::file_size(entry)), row.size);
        EXPECT_EQ(testsupport::sha256Hex(testsupport::readFile(entry)), row.digest);
      }
    }
  }
}

}  // namespace
