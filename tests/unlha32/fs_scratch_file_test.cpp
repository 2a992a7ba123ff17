// The scratch file behind the atomic archive and every extracted file: it has
// no name in its folder until commit(), which puts it over an old entry in one
// step, or commitIfFree(), which never replaces one; a file that is never
// committed leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_handle.h"
#include "fs/scratch_file.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Hidden entries are listed too, so a temporary name left behind would show up. The order of a
// directory iterator is unspecified, which is why callers sort before comparing several names.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// A failed ASSERT here leaves only this helper; the test that called it is marked as failed but
// runs on.
void writeAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// O_DIRECTORY makes the open fail on anything but a folder. The handle owns the descriptor, so it
// has to outlive the uses of folder.fd().
lha::FileHandle openFolder(const fs::path& folder) { return lha::FileHandle(folder.string(), O_RDONLY | O_DIRECTORY); }

TEST(ScratchFile, CommitPutsTheWholeFileAtItsNameAndNothingElse) {
  ScratchDir dir;
  writeFile(dir / "old.txt", "old content");
  fs::create_symlink("elsewhere", dir / "link.txt");
  // One free name, one taken by a file and one taken by a link that points to nothing. Following
  // the link would create "elsewhere", which the list of names at the end would reveal.
  for (const std::string name : {"new.txt", "old.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    const lha::FileHandle folder = openFolder(dir.path());
    unlha::ScratchFile file(folder.fd(), 0644, name);
    writeAll(file.fd(), "fresh " + name);
    file.commit(name);
    EXPECT_FALSE(fs::is_symlink(dir / name));  // the entry itself is replaced
    EXPECT_EQ(readFile(dir / name), "fresh " + name);
  }
  std::vector<std::string> names = namesIn(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.txt", "new.txt", "old.txt"}));
}

TEST(ScratchFile, CommitIfFreeTakesOnlyAFreeName) {
  ScratchDir dir;
  writeFile(dir / "file.txt", "old content");
  fs::create_symlink("elsewhere", dir / "link.txt");
  fs::create_directory(dir / "folder");
  const lha::FileHandle folder = openFolder(dir.path());
  // All three names are taken. The link points to nothing, so a check that followed it would
  // wrongly find the name free.
  for (const std::string name : {"file.txt", "link.txt", "folder"}) {
    SCOPED_TRACE(name);
    unlha::ScratchFile file(folder.fd(), 0644, name, unlha::ScratchFile::Folder::Borrowed);
    writeAll(file.fd(), "fresh");
    // A refusal comes back as false, not as an exception, and does not use up the scratch file:
    // the first round goes on to commit the same bytes.
    EXPECT_FALSE(file.commitIfFree(name));
    if (name == "file.txt") {
      file.commit(name);  // still the caller's to commit over the old entry
      EXPECT_EQ(readFile(dir / name), "fresh");
    }
  }
  // In the rounds for the link and the folder the scratch file was destroyed after its refusal,
  // without a commit; both entries must have survived that.
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  {
    unlha::ScratchFile file(folder.fd(), 0640, "new.txt", unlha::ScratchFile::Folder::Borrowed);
    writeAll(file.fd(), "new");
    EXPECT_TRUE(file.commitIfFree("new.txt"));
  }
  EXPECT_EQ(readFile(dir / "new.txt"), "new");
  std::vector<std::string> names = namesIn(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file.txt", "folder", "link.txt", "new.txt"}));
}

TEST(ScratchFile, AnUncommittedFileLeavesNothing) {
  ScratchDir dir;
  writeFile(dir / "keep.txt", "kept");
  const lha::FileHandle folder = openFolder(dir.path());
  {
    // Given the name of an existing entry on purpose: until a commit, neither creating the scratch
    // file nor writing to it may touch "keep.txt". This one is dropped by its destructor, the next
    // by an explicit discard.
    unlha::ScratchFile dropped(folder.fd(), 0600, "keep.txt");
    writeAll(dropped.fd(), "thrown away");
  }
  {
    unlha::ScratchFile discarded(folder.fd(), 0600, "keep.txt");
    writeAll(discarded.fd(), "thrown away");
    discarded.discardInBackground();
  }
  // Read right after the scopes end, with no waiting, so whatever the discard leaves to the
  // background must not be visible in the folder.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(readFile(dir / "keep.txt"), "kept");
}

TEST(ScratchFile, WithoutANameItIsReachedThroughItsDescriptors) {
  ScratchDir dir;
  const lha::FileHandle folder = openFolder(dir.path());
  unlha::ScratchFile file(folder.fd(), 0600, "scratch");
  file.dropName();
  EXPECT_TRUE(namesIn(dir.path()).empty());
  {
    // The duplicate closes at the end of its scope, while the scratch file's own descriptor stays
    // open and keeps the nameless data alive for the reader below.
    const lha::FileHandle writer = file.duplicate();
    const std::string bytes = "written through a second descriptor";
    writer.writeAt(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  const lha::FileHandle reader = file.duplicate();
  // 35 is the length in bytes of the text written above, seen through a descriptor made only after
  // the writer was closed.
  EXPECT_EQ(reader.size(), 35u);
  EXPECT_TRUE(file.identity().valid);
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

}  // namespace
