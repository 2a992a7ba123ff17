// Every member of the archives other tools made comes out with the path, kind,
// size and SHA-256 (or link target) that MANIFEST.tsv and MANIFEST-variants.tsv
// list.
#include "unlha/corpus_manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/error.h"
#include "unlha/sha256.h"

namespace {

const std::filesystem::path kCorpus = PEXRA_CORPUS_DIR;
constexpr const char* kHugeArchive = testsupport::kHugeCorpusArchive;

using Row = testsupport::ManifestRow;

// What our reader makes of one archive, in the manifest's terms: the members,
// and the folders their paths imply (which a manifest may leave out).
struct Found {
  // Keyed by path, with implied folders included, so that a folder listed in the manifest is found
  // even if the archive stores no member for it.
  std::map<std::string, Row> entries;
  // Only the paths the archive really stores. The check for unlisted members uses this set, since
  // an implied folder may rightly be absent from the manifest.
  std::set<std::string> members;
};

Found readArchive(const std::filesystem::path& file) {
  Found result;
  std::map<std::string, Row>& found = result.entries;
  lha::ArchiveReader reader(file.string());
  lha::Member m;
  while (reader.next(m)) {
    // A dash marks a field that does not apply: folders keep it for size and digest, links for
    // size only.
    Row r{m.path, "-", "-", "-"};
    if (m.kind == lha::MemberKind::Directory) {
      r.kind = "dir";
    } else if (m.kind == lha::MemberKind::Symlink) {
      r.kind = "link";
      r.digest = m.linkTarget;
    } else {
      // The data goes straight through the hash, so nothing is written to disk. Extraction works
      // on the member that next() has just returned and must come before the following call.
      testsupport::Sha256Sink sink;
      reader.extract(sink);
      r.kind = "file";
      r.size = std::to_string(sink.size());
      r.digest = sink.hex();
    }
    // Folders that a member's path implies are made by extraction too.
    for (size_t slash = m.path.find('/'); slash != std::string::npos; slash = m.path.find('/', slash + 1))
      found.emplace(m.path.substr(0, slash), Row{m.path.substr(0, slash), "dir", "-", "-"});
    // A plain assignment, so a stored member replaces an entry that was only implied by an earlier
    // path, whereas the implied folders never overwrite one. For "a/b/c" the implied entries are
    // "a" and "a/b".
    found[m.path] = r;
    result.members.insert(m.path);
  }
  return result;
}

class CorpusManifest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "corpus not found at " << kCorpus;
  }
};

TEST_F(CorpusManifest, EveryListedMemberComesOutAsListed) {
  for (const auto& [archive, rows] : testsupport::readCorpusManifest(kCorpus)) {
    if (archive == kHugeArchive) continue;
    SCOPED_TRACE(archive);
    Found read;
    try {
      read = readArchive(kCorpus / archive);
    } catch (const lha::Error& e) {
      // An unreadable archive is recorded as a failure and the loop moves on, so one run reports
      // on all the archives.
      ADD_FAILURE() << e.what();
      continue;
    }
    const std::map<std::string, Row>& found = read.entries;
    std::set<std::string> listed;
    for (const Row& row : rows) {
      listed.insert(row.path);
      auto it = found.find(row.path);
      if (it == found.end()) {
        ADD_FAILURE() << "missing " << row.path;
        continue;
      }
      EXPECT_EQ(it->second.kind, row.kind) << row.path;
      EXPECT_EQ(it->second.size, row.size) << row.path;
      EXPECT_EQ(it->second.digest, row.digest) << row.path;
    }
    // The reverse check: a member that was read but is missing from the manifest is an error too.
    for (const std::string& path : read.members) EXPECT_TRUE(listed.count(path)) << "not listed: " << path;
  }
}

TEST_F(CorpusManifest, HugeMemberStreamsToItsDigest) {
#ifdef PEXRA_SANITIZED
  GTEST_SKIP() << "4.4 GiB of output is too slow under the sanitizers";
#endif
  const auto rows = testsupport::readCorpusManifest(kCorpus);
  const Row& row = rows.at(kHugeArchive).at(0);
  lha::ArchiveReader reader((kCorpus / kHugeArchive).string());
  lha::Member m;
  ASSERT_TRUE(reader.next(m));
  EXPECT_EQ(m.path, row.path);
  // 4.4 GiB does not fit in 32 bits, so a size cut to that width would show here, and again in the
  // count of streamed bytes below.
  EXPECT_EQ(std::to_string(m.originalSize), row.size);
  testsupport::Sha256Sink sink;
  reader.extract(sink);
  EXPECT_EQ(std::to_string(sink.size()), row.size);
  EXPECT_EQ(sink.hex(), row.digest);
  // The archive must end after this one member, so the reader has to find the right position
  // behind data of that length.
  EXPECT_FALSE(reader.next(m));
}

}  // namespace
