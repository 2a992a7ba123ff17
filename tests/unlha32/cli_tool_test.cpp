// The unlha tool: each argument becomes one name of the command text, its
// output is the report (whole, however long), its exit status the result; and
// the archives it writes come out right in the independent LHA tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "unlha/oracles.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::writeFile;

// Runs the unlha program as a separate process and judges it by its exit status, standard output
// and standard error. The arguments are passed as a list, one element for each, so blanks and
// quotes in a name need no shell quoting. Archives are either packed by the tool itself or
// assembled by the raw helpers, where a test needs odd name bytes or a huge number of members.
// Each test works in a scratch folder of its own. The last test is run once for each set of
// switches and has other LHA tools unpack the result.
const std::string kUnlha = PEXRA_BIN_DIR "/unlha";

TEST(UnlhaTool, ArgumentsWithBlanksAndExitStatus) {
  testsupport::ScratchDir scratch;
  fs::create_directories(scratch / "My Folder");
  writeFile(scratch / "My Folder/My File.txt", "contents of my file");
  // Given without an extension; the later calls open "My Arc.lzh", so packing must have added it.
  const std::string archive = (scratch / "My Folder/My Arc").string();

  const auto pack = runTool({kUnlha, "u", archive, (scratch / "My Folder/My File.txt").string()});
  EXPECT_EQ(pack.status, 0) << pack.out;
  EXPECT_NE(pack.out.find("1 個を圧縮しました"), std::string::npos) << pack.out;

  const auto list = runTool({kUnlha, "l", archive + ".lzh"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find(" My File.txt\n"), std::string::npos) << list.out;

  // "Out Here" does not exist yet, so extraction has to create it. The file lands directly in it,
  // without "My Folder", since the member is stored under its bare name.
  const auto extract = runTool({kUnlha, "x", archive + ".lzh", (scratch / "Out Here").string() + "/"});
  EXPECT_EQ(extract.status, 0) << extract.out;
  EXPECT_EQ(readFile(scratch / "Out Here/My File.txt"), "contents of my file");

  // Success reports go to standard output, failures to standard error.
  EXPECT_EQ(pack.err, "");
  const auto missing = runTool({kUnlha, "l", (scratch / "none.lzh").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("書庫が見つかりません"), std::string::npos) << missing.err;
  const auto unknown = runTool({kUnlha, "q", archive});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("不明なコマンド"), std::string::npos) << unknown.err;
}

// The switch naming the names' encoding goes through as it is.
TEST(UnlhaTool, NameEncodingSwitchReachesTheLibrary) {
  testsupport::ScratchDir scratch;
  // The byte E9 followed by a dot is no valid character in UTF-8 or Shift_JIS, but in Latin-1 it
  // is é.
  writeFile(scratch / "a.lzh", testsupport::rawLevel2Archive({testsupport::rawFile("caf\xE9.txt", "x")}));
  const auto plain = runTool({kUnlha, "l", (scratch / "a.lzh").string()});
  // The doubled backslash makes this the four visible characters \xE9: the undecodable byte is
  // listed as an escape.
  EXPECT_NE(plain.out.find(" caf\\xE9.txt\n"), std::string::npos) << plain.out;
  const auto latin1 = runTool({kUnlha, "l", "-nlatin1", (scratch / "a.lzh").string()});
  EXPECT_EQ(latin1.status, 0) << latin1.err;
  EXPECT_NE(latin1.out.find(" café.txt\n"), std::string::npos) << latin1.out;
}

TEST(UnlhaTool, UsageAndVersion) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool usageOnStdout;  // else on standard error
  };
  // Asking for help succeeds; calling the tool with nothing is an error, so the same text goes to
  // standard error with status 1.
  const Case cases[] = {{{"--help"}, 0, true}, {{"-h"}, 0, true}, {{}, 1, false}};
  for (const Case& c : cases) {
    std::vector<std::string> argv = {kUnlha};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const auto run = runTool(argv);
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    EXPECT_EQ(run.status, c.status);
    const std::string& usage = c.usageOnStdout ? run.out : run.err;
    EXPECT_EQ(c.usageOnStdout ? run.err : run.out, "");
    EXPECT_TRUE(usage.starts_with("使い方: unlha ")) << usage;
    // Every verb and every switch, each on a line of its own.
    for (const char* item : {"u",   "a",    "e",    "x",    "l",    "t",   "d",   "-r0", "-r1",    "-r2", "-x0",
                             "-x1", "-lh0", "-lh5", "-lh6", "-lh7", "-h0", "-h1", "-h2", "-nCODE", "--"})
      EXPECT_NE(usage.find(std::string("\n  ") + item + " "), std::string::npos) << item;
  }

  const auto version = runTool({kUnlha, "--version"});
  EXPECT_EQ(version.status, 0);
  // The literals are joined by the compiler, so PEXRA_VERSION must itself be a string literal.
  EXPECT_EQ(version.out, "unlha (pexra) " PEXRA_VERSION "\n");
  EXPECT_EQ(version.err, "");
  // Only alone are they the tool's own: after a verb they are the command's.
  EXPECT_EQ(runTool({kUnlha, "l", "--help"}).status, UNLHA_E_BAD_COMMAND);
}

TEST(UnlhaTool, HugeListingsComeWhole) {
  // 100,000 members list to some 8 MB.
  constexpr int kMembers = 100000;
  std::vector<testsupport::RawMember> members;
  members.reserve(kMembers);
  // Counting from 1000000 gives every name seven digits, up to 1099999, so a search for one number
  // cannot match part of a longer one.
  for (int i = 0; i < kMembers; ++i)
    members.push_back(testsupport::rawFile("member " + std::to_string(1000000 + i) + " of a long listing.txt", ""));
  testsupport::ScratchDir scratch;
  writeFile(scratch / "many.lzh", testsupport::rawLevel0Archive(members));

  const auto list = runTool({kUnlha, "l", (scratch / "many.lzh").string()});
  EXPECT_EQ(list.status, 0);
  // 4 << 20 is 4,194,304 bytes, about half of the expected size: a lower bound that leaves room
  // for changes in the line layout.
  EXPECT_GT(list.out.size(), size_t{4} << 20);
  EXPECT_EQ(list.out.find("省略"), std::string::npos);
  // The first member, the last one and the total together show that neither end of the listing was
  // cut off.
  EXPECT_NE(list.out.find("member 1000000 of"), std::string::npos);
  EXPECT_NE(list.out.find("member 1099999 of"), std::string::npos);
  EXPECT_NE(list.out.find("合計 100000 個"), std::string::npos);
}

TEST(UnlhaTool, EachArgumentIsOneNameWhateverItHolds) {
  testsupport::ScratchDir scratch;
  const auto at = [&](const char* name) { return (scratch / name).string(); };
  writeFile(scratch / "file1", "one");
  writeFile(scratch / "file2", "two");
  writeFile(scratch / "z.txt", "zed");
  writeFile(scratch / "say \"hi\".txt", "quoted");

  // A missing name is an error that names it; nothing is written, not even
  // under a name joined from several arguments.
  const auto missing = runTool({kUnlha, "a", at("backup.lzh"), at("file1"), at("missing"), at("file2")});
  EXPECT_EQ(missing.status, 3) << missing.err;
  EXPECT_NE(missing.err.find(at("missing")), std::string::npos) << missing.err;
  // A mistyped switch is a name like any other.
  const auto mistyped = runTool({kUnlha, "a", "-r2", at("x1"), "--", at("a.lzh"), at("z.txt")});
  EXPECT_EQ(mistyped.status, 3) << mistyped.err;
  // Counts the folder's entries: the four input files written above and no archive from either
  // failed call. This has to come before q.lzh is packed.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 4);

  // A double quote in a name passes through.
  const auto pack = runTool({kUnlha, "a", at("q.lzh"), at("say \"hi\".txt"), at("file1")});
  ASSERT_EQ(pack.status, 0) << pack.out;
  const auto list = runTool({kUnlha, "l", at("q.lzh"), "say \"hi\".txt"});
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find(" say \"hi\".txt\n"), std::string::npos) << list.out;
  // The archive holds two members, so a total of 1 shows that the quoted name also worked as a
  // filter.
  EXPECT_NE(list.out.find("合計 1 個"), std::string::npos) << list.out;
}

class Oracles : public ::testing::TestWithParam<const char*> {};

TEST_P(Oracles, ArchivesOfUnlhaExtractInTheOtherTools) {
  testsupport::ScratchDir scratch;
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree / "Sub Dir/Empty");
  std::string text;
  // The text repeats every 97 lines and packs well, while the random bytes below hardly shrink, so
  // both kinds of data are covered.
  for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i % 97) + " of a text that repeats itself\n";
  std::string noise(40000, '\0');
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(3);
  for (char& c : noise) c = static_cast<char>(random());
  writeFile(tree / "Top File.txt", text);
  writeFile(tree / "noise.bin", noise);
  writeFile(tree / "Sub Dir/inner.txt", text.substr(0, 5000));
  writeFile(tree / "empty.txt", "");

  // Appended to "-r2x1" to form a single argument: "lh6h0" gives "-r2x1lh6h0", and the empty
  // string leaves method and level at their defaults.
  const std::string switches = GetParam();
  const fs::path archive = scratch / "arc.lzh";
  const auto pack = runTool({kUnlha, "u", "-r2x1" + switches, archive.string(), tree.string() + "/*.*"});
  ASSERT_EQ(pack.status, 0) << pack.out;

  for (testsupport::Oracle oracle : testsupport::kAllOracles) {
    SCOPED_TRACE(testsupport::oracleName(oracle));
    // A tool that is not installed is passed over; the packing itself has been checked by then.
    if (!testsupport::haveOracle(oracle)) continue;
    // A folder for each tool, so files unpacked by one cannot satisfy the checks on the next.
    const fs::path out = scratch / (std::string("out-") + testsupport::oracleName(oracle));
    fs::create_directories(out);
    const auto run = testsupport::oracleExtract(oracle, archive, out);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(out / "Top File.txt"), text);
    EXPECT_EQ(readFile(out / "noise.bin"), noise);
    EXPECT_EQ(readFile(out / "Sub Dir/inner.txt"), text.substr(0, 5000));
    EXPECT_EQ(readFile(out / "empty.txt"), "");
    // The folder holds no files, so it exists here only if the archive has an entry for the folder
    // itself.
    EXPECT_TRUE(fs::is_directory(out / "Sub Dir/Empty"));
  }
}

// Each value becomes a test of its own, with a fresh scratch folder; the last one combines a
// method with a header level.
INSTANTIATE_TEST_SUITE_P(MethodsAndLevels, Oracles, ::testing::Values("", "lh6", "lh7", "lh0", "h1", "lh6h0"));

}  // namespace
