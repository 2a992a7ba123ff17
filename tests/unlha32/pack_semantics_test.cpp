// What u and a store: member names for each kind of operand and switch,
// unchanged members copied without recompressing, the archive never packed
// into itself, methods and header levels, and the failures that write
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "archive/archive_reader.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::readFile;
using testsupport::writeFile;

// Gives the members in the order the reader meets them, which is what lets tests index the result,
// as in members[0]. One Member is reused for every read and copied into the vector.
std::vector<lha::Member> membersOf(const fs::path& archive) {
  std::vector<lha::Member> members;
  lha::ArchiveReader reader(archive.string());
  lha::Member member;
  while (reader.next(member)) members.push_back(member);
  return members;
}

// Member names, folders with a final "/".
std::set<std::string> namesOf(const fs::path& archive) {
  // Being a set, this drops order and hides a name stored twice, so a test that cares about
  // duplicates must also check membersOf(archive).size().
  std::set<std::string> names;
  for (const lha::Member& m : membersOf(archive))
    names.insert(m.path + (m.kind == lha::MemberKind::Directory ? "/" : ""));
  return names;
}

// Returns the data of the first member of that name as stored, still compressed. For an -lh0-
// member these bytes are the file's content itself, so they can be compared with plain text. A
// name not found gives "(missing)", which then shows up in the failed comparison.
std::string packedData(const fs::path& archive, const std::string& path) {
  lha::ArchiveReader reader(archive.string());
  lha::Member member;
  while (reader.next(member)) {
    if (member.path != path) continue;
    lha::VectorSink sink;
    // Copies the data of the member that next() has just returned, so it has to run before another
    // next().
    reader.copyPacked(sink);
    return std::string(sink.bytes.begin(), sink.bytes.end());
  }
  return "(missing)";
}

// Each member's bytes as they stand in the archive: header and packed data.
std::vector<std::string> memberBytesOf(const fs::path& archive) {
  const std::string whole = readFile(archive);
  std::vector<std::string> bytes;
  // The offsets count from the start of the archive file. With a header at 100, data at 140 and 60
  // packed bytes, the slice starts at 100 and is 140 + 60 - 100 = 100 bytes long. Bytes outside
  // the members, such as an end mark, are left out.
  for (const lha::Member& m : membersOf(archive))
    bytes.push_back(whole.substr(m.headerOffset, m.dataOffset + m.packedSize - m.headerOffset));
  return bytes;
}

// A file rewritten within the same second as its first version could look no newer than its
// member. Two hours ahead puts it clearly past the stored time.
void makeNewer(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::hours(2));
}

// Each test gets a fresh fixture, and so its own copy of the tree that SetUp builds. The expected
// name sets and member counts below are spelled out from that tree, so a file added here changes
// them.
class Packing : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "base/Dir/Deep");
    // Shows up only where folders are stored as members of their own: the -r2 rows list "Empty/",
    // the -r1 rows do not.
    fs::create_directories(scratch_ / "base/Empty");
    writeFile(scratch_ / "base/top.txt", std::string(3000, 't'));
    writeFile(scratch_ / "base/Dir/in.txt", "inside inside inside inside");
    writeFile(scratch_ / "base/Dir/Deep/deep.txt", "deep");
    writeFile(scratch_ / "base/Dir/Deep/data.bin", "bin");
  }
  // Commands join these paths with spaces and no quotes, so the scratch path itself must not
  // contain a space.
  std::string path(const std::string& below) const { return (scratch_ / below).string(); }

  testsupport::ScratchDir scratch_;
};

TEST_F(Packing, MemberNamesForEachOperandAndSwitch) {
  const struct {
    const char* switches;
    const char* operand;
    std::set<std::string> names;
  } cases[] = {
      {"", "base/top.txt", {"top.txt"}},
      {"-x1 ", "base/Dir/in.txt", {"in.txt"}},
      {"", "base/Dir", {"Dir/", "Dir/in.txt", "Dir/Deep/", "Dir/Deep/deep.txt", "Dir/Deep/data.bin"}},
      {"", "base/*.*", {"top.txt"}},
      {"-x1 ", "base/*.*", {"top.txt"}},
      {"-r1 ", "base/*.*", {"top.txt", "in.txt", "deep.txt", "data.bin"}},
      {"-r1x1 ", "base/*.*", {"top.txt", "Dir/in.txt", "Dir/Deep/deep.txt", "Dir/Deep/data.bin"}},
      {"-r2x1 ",
       "base/*.*",
       {"top.txt", "Dir/", "Dir/in.txt", "Dir/Deep/", "Dir/Deep/deep.txt", "Dir/Deep/data.bin", "Empty/"}},
      {"-r2x1 ", "base/*.txt", {"top.txt", "Dir/", "Dir/in.txt", "Dir/Deep/", "Dir/Deep/deep.txt", "Empty/"}},
      {"-r1x1 ", "base/Dir/Deep/*.TXT", {"deep.txt"}},
      {"", "base/t?p.*", {"top.txt"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.switches) + c.operand);
    // A new archive for each row, since u would keep the members of an earlier one. The name has
    // no extension, so the command adds the ".lzh" that namesOf is given below.
    const std::string archive = path("arc" + std::to_string(n++));
    const auto call = callUnlha("u " + std::string(c.switches) + archive + " " + path(c.operand));
    ASSERT_EQ(call.result, 0) << call.output;
    EXPECT_EQ(namesOf(archive + ".lzh"), c.names);
  }
}

// The steps share one archive and depend on their order: create it, update with nothing newer,
// update with one file newer, then replace with a.
TEST_F(Packing, UpdateCopiesUnchangedMembersAndReplacesNewerOnes) {
  const std::string archive = path("base/arc.lzh");
  const std::string files = path("base/top.txt") + " " + path("base/Dir/in.txt");
  ASSERT_EQ(callUnlha("u " + archive + " " + files).result, 0);
  // Kept to show later that the member was copied: its packed bytes must still be these after an
  // update that asks for another method.
  const std::string topPacked = packedData(archive, "top.txt");
  const std::string before = readFile(archive);

  // Nothing newer: nothing to do, the archive stays as it is.
  const auto same = callUnlha("u " + archive + " " + files);
  EXPECT_EQ(same.result, 0);
  EXPECT_NE(same.output.find("変更はありません"), std::string::npos) << same.output;
  EXPECT_EQ(readFile(archive), before);

  // One file newer, and -lh0 asked for: only that one is packed again.
  writeFile(scratch_ / "base/Dir/in.txt", "changed changed changed changed");
  // Without this the rewrite could carry the same time as the stored member, and u would count it
  // as unchanged.
  makeNewer(scratch_ / "base/Dir/in.txt");
  const auto update = callUnlha("u -lh0 " + archive + " " + files);
  EXPECT_EQ(update.result, 0) << update.output;
  EXPECT_NE(update.output.find("変更なし 1 個"), std::string::npos) << update.output;
  const std::vector<lha::Member> members = membersOf(archive);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].path, "top.txt");
  // Still -lh5- although the command said -lh0: the method switch applies to what is packed now,
  // not to members carried over.
  EXPECT_EQ(members[0].method, "-lh5-");
  EXPECT_EQ(packedData(archive, "top.txt"), topPacked);
  EXPECT_EQ(members[1].method, "-lh0-");
  EXPECT_EQ(packedData(archive, "in.txt"), "changed changed changed changed");

  // a replaces whatever it names.
  ASSERT_EQ(callUnlha("a -lh0 " + archive + " " + path("base/top.txt")).result, 0);
  // The file on disk is no newer than its member, so u would have left it alone. The replaced
  // member also keeps its place at index 0.
  EXPECT_EQ(membersOf(archive)[0].method, "-lh0-");
  EXPECT_EQ(packedData(archive, "top.txt"), std::string(3000, 't'));
}

TEST_F(Packing, TheArchiveIsNeverPackedIntoItself) {
  // Two rounds, because the archive does not exist before the first. Only in the second does "*.*"
  // find a finished self.lzh among its own inputs.
  for (int round = 0; round < 2; ++round) {
    const auto call = callUnlha("u -r2x1 " + path("base/self") + " " + path("base") + "/*.*");
    ASSERT_EQ(call.result, 0) << call.output;
  }
  EXPECT_EQ(namesOf(path("base/self.lzh")).count("self.lzh"), 0u);
  // Named outright beside another file, the archive is passed over without an error. Only when
  // nothing else remains, as below, does the command fail.
  const auto named = callUnlha("u " + path("base/self") + " " + path("base/self.lzh") + " " + path("base/top.txt"));
  EXPECT_EQ(named.result, 0) << named.output;
  EXPECT_EQ(namesOf(path("base/self.lzh")).count("self.lzh"), 0u);
  // Naming the archive alone: the reason says so, not that nothing matched.
  const auto alone = callUnlha("u " + path("base/self") + " " + path("base/self.lzh"));
  EXPECT_EQ(alone.result, UNLHA_E_NO_MATCH);
  // rfind with position 0 matches only at the start, so this asks that the output begin with the
  // reason.
  EXPECT_EQ(alone.output.rfind("書庫そのものは格納しません", 0), 0u) << alone.output;
}

// Two different files that would get one member name are refused. With -r1, base/top.txt and
// base/Dir/top.txt both become "top.txt"; with -r2x1 the names keep their paths, but base and
// other each give "Dir/in.txt".
TEST_F(Packing, FailuresWriteNothing) {
  writeFile(scratch_ / "base/Dir/top.txt", "another top");
  fs::create_directories(scratch_ / "other/Dir");
  writeFile(scratch_ / "other/Dir/in.txt", "another in");
  const struct {
    std::string command;
    int32_t result;
  } cases[] = {
      {"u " + path("new") + " " + path("base/*.xyz"), 3},
      {"u " + path("new") + " " + path("base/missing.txt"), 3},
      {"u " + path("new") + " " + path("nowhere/*.*"), 3},
      {"u " + path("new"), 1},
      {"u -r1 " + path("new") + " " + path("base/*.*"), 12},  // top.txt twice without paths
      {"u " + path("new") + " " + path("base/top.txt") + " " + path("base/Dir/top.txt"), 12},
      {"u -r2x1 " + path("new") + " " + path("base/*.*") + " " + path("other/*.*"), 12},  // Dir/in.txt twice
      {"u " + path("no/such/folder/new") + " " + path("base/top.txt"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto call = callUnlha(c.command, 120);
    EXPECT_EQ(call.result, c.result) << call.output;
    // Checked after every row, so a failing command leaves no partial archive and the next row
    // starts without one.
    EXPECT_FALSE(fs::exists(scratch_ / "new.lzh"));
  }
}

// Unlike the clashes above, these operands reach the very same files: Dir/in.txt comes from both
// the wildcard and the folder, top.txt from the wildcard and its own path. That is no error.
TEST_F(Packing, AFileNamedByTwoOperandsIsStoredOnce) {
  const auto call = callUnlha("u -r2x1 " + path("twice") + " " + path("base/*.*") + " " + path("base/Dir") + " " +
                              path("base/top.txt"));
  ASSERT_EQ(call.result, 0) << call.output;
  // The count is needed beside the names, as a set would hide a second copy: four files and three
  // folders make 7.
  EXPECT_EQ(membersOf(scratch_ / "twice.lzh").size(), 7u);
  EXPECT_EQ(namesOf(scratch_ / "twice.lzh"),
            (std::set<std::string>{"top.txt", "Dir/", "Dir/in.txt", "Dir/Deep/", "Dir/Deep/deep.txt",
                                   "Dir/Deep/data.bin", "Empty/"}));
}

TEST_F(Packing, MethodsHeaderLevelsAndStoredAttributes) {
  // A mode that differs from the common default of 0644, so a match below means it was read from
  // the file.
  fs::permissions(scratch_ / "base/top.txt", fs::perms(0640));
  // Switches may be joined or apart: "-lh0h0" sets both method and level, "-lh7- -h1" does it in
  // two. With none given, the result is -lh5- at level 2.
  const struct {
    const char* switches;
    const char* method;
    int level;
  } cases[] = {
      {"", "-lh5-", 2},        {"-lh6 ", "-lh6-", 2}, {"-lh7- -h1 ", "-lh7-", 1},
      {"-lh0h0 ", "-lh0-", 0}, {"-h0 ", "-lh5-", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    const std::string archive = path("m" + std::to_string(n++) + ".lzh");
    ASSERT_EQ(callUnlha(std::string("u ") + c.switches + archive + " " + path("base/top.txt")).result, 0);
    const std::vector<lha::Member> members = membersOf(archive);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].method, c.method);
    EXPECT_EQ(members[0].headerLevel, c.level);
    struct stat st;
    ASSERT_EQ(stat(path("base/top.txt").c_str(), &st), 0);
    // Levels 0 and 1 have an MS-DOS time field that counts in steps of two seconds, so 12:00:03
    // may come back as 12:00:02. Level 2 holds whole seconds and must match exactly.
    EXPECT_NEAR(static_cast<double>(members[0].mtime), static_cast<double>(st.st_mtime), c.level < 2 ? 2.0 : 0.0);
    ASSERT_TRUE(members[0].unixMode.has_value());
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(*members[0].unixMode & 07777, 0640);
  }
}

// Members packed ahead on several threads, one member split over several,
// or everything on one thread: the same archive, byte for byte. Best mode
// packs smaller and reads back the same.
TEST_F(Packing, ArchiveDoesNotDependOnTheThreadCount) {
  std::string big;
  // Varied text that is the same on every run: i = 13 gives 102947 % 100003 = 2944. At about 19
  // bytes a line this takes some 167,000 lines, and i * 7919 reaches about 1.3 billion, within a
  // 32-bit int; a target twice as large would overflow it.
  for (int i = 0; big.size() < (size_t{3} << 20); ++i)
    big += "line " + std::to_string(i * 7919 % 100003) + " of text\n";
  writeFile(scratch_ / "base/big.txt", big);
  // Six overlapping slices, starting 90,000 bytes apart; the last ends at 650,000, well inside the
  // text, so each is a full 200,000 bytes.
  for (int i = 0; i < 6; ++i) writeFile(scratch_ / ("base/Dir/f" + std::to_string(i)), big.substr(i * 90000, 200000));
  const std::string inputs = path("base/big.txt") + " " + path("base/Dir/*.*") + " " + path("base/top.txt");
  for (const char* method : {"-lh5", "-lh7"}) {
    SCOPED_TRACE(method);
    std::string archives[3];
    const char* threads[] = {"-j1", "-j3", "-j16"};
    for (int k = 0; k < 3; ++k) {
      const std::string archive = path(std::string("t") + method + threads[k] + ".lzh");
      ASSERT_EQ(callUnlha(std::string("a ") + method + " " + threads[k] + " " + archive + " " + inputs).result, 0);
      archives[k] = readFile(archive);
    }
    // archives[0] is the single-thread run and serves as the reference for both others.
    EXPECT_EQ(archives[1], archives[0]);
    EXPECT_EQ(archives[2], archives[0]);
    const std::string best = path(std::string("b") + method + ".lzh");
    ASSERT_EQ(callUnlha(std::string("a -b1 ") + method + " " + best + " " + inputs).result, 0);
    EXPECT_LT(readFile(best).size(), archives[0].size());
    EXPECT_EQ(callUnlha("t " + best).result, 0);
  }
}

// Needs a file system that tells case apart, as Arc.lzh and arc.lzh must exist side by side.
TEST_F(Packing, ArchiveAndFileNamesAreExactAndKeepTheirExtension) {
  ASSERT_EQ(callUnlha("u " + path("base/Arc") + " " + path("base/top.txt")).result, 0);
  ASSERT_TRUE(fs::exists(scratch_ / "base/Arc.lzh"));
  // The lower-cased name is another archive; the lower-cased folder is missing.
  ASSERT_EQ(callUnlha("u " + path("base/arc") + " " + path("base/Dir/in.txt")).result, 0);
  EXPECT_EQ(namesOf(scratch_ / "base/Arc.lzh"), (std::set<std::string>{"top.txt"}));
  EXPECT_EQ(namesOf(scratch_ / "base/arc.lzh"), (std::set<std::string>{"in.txt"}));
  // A plain name must match the disk in case, whereas the wildcard "*.TXT" above finds deep.txt.
  EXPECT_EQ(callUnlha("u " + path("base/arc") + " " + path("base/dir/in.txt")).result, 3);
  // Files whose names differ only in case are two members, and u keeps them apart.
  writeFile(scratch_ / "base/Top.txt", "capital");
  ASSERT_EQ(callUnlha("u " + path("base/Arc") + " " + path("base/Top.txt")).result, 0);
  EXPECT_EQ(namesOf(scratch_ / "base/Arc.lzh"), (std::set<std::string>{"top.txt", "Top.txt"}));
  // A name with an extension keeps it.
  ASSERT_EQ(callUnlha("u " + path("base/bundle.dat") + " " + path("base/top.txt")).result, 0);
  EXPECT_TRUE(fs::exists(scratch_ / "base/bundle.dat"));
}

TEST_F(Packing, KeptMembersOfEveryLevelAndToolAreTheOldBytes) {
  const fs::path corpus = PEXRA_CORPUS_DIR;
  if (!fs::exists(corpus)) GTEST_SKIP() << "corpus not found at " << corpus;
  const char* sources[] = {"lharc113/subdir.lzh", "lha255e/subdir.lzh", "explzh_723/h0_subdir.lzh",
                           "explzh_723/h1_subdir.lzh", "explzh_723/h2_subdir.lzh", "morphos_lha_2717/h1_subdir.lzh",
                           "lha_unix114i/h2_symlink3.lzh", "larc333/subdir.lzs",
                           // Tools that store things their own way.
                           "pmarc2/long.pma", "pmarc2/comment.pma", "pmarc2/sfx.com", "lhark04d/lh7.lzh",
                           "maclha_224/l1_lh5.lzh", "lha_osk_201/h2_lh5.lzh", "lharc_atari_313a/h1_lh5.lzh",
                           "lh2_222/easubdir.lzh", "lha_unix114i_ac/a0.lzh", "lha_unix114i_ac/a1.lzh",
                           "lha_unix114i_ac/ag.lzh"};
  writeFile(scratch_ / "added.txt", "a new member");
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    // Works on a copy, so the corpus stays as it is; each source overwrites the one before.
    const fs::path archive = scratch_ / "copy.lzh";
    fs::copy_file(corpus / source, archive, fs::copy_options::overwrite_existing);
    const std::vector<std::string> before = memberBytesOf(archive);

    const auto update = callUnlha("u " + archive.string() + " " + path("added.txt"));
    ASSERT_EQ(update.result, 0) << update.output;
    std::vector<std::string> after = memberBytesOf(archive);
    // Stops the test before pop_back if the count is off. The new member goes last, so dropping
    // the last entry must leave exactly the old members.
    ASSERT_EQ(after.size(), before.size() + 1);
    after.pop_back();
    // EXPECT_TRUE on the comparison keeps a failure from printing the members' binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(after == before);

    // Deleting rewrites the archive once more, and the members left must again be the same bytes,
    // headers included.
    const auto removed = callUnlha("d " + archive.string() + " added.txt");
    ASSERT_EQ(removed.result, 0) << removed.output;
    EXPECT_TRUE(memberBytesOf(archive) == before);

    const auto added = callUnlha("a " + archive.string() + " " + path("added.txt"));
    ASSERT_EQ(added.result, 0) << added.output;
    after = memberBytesOf(archive);
    ASSERT_EQ(after.size(), before.size() + 1);
    after.pop_back();
    EXPECT_TRUE(after == before);
  }
}

}  // namespace
