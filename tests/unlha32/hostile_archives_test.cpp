// Archives made to write outside the target folder: absolute names, "..",
// links out of the folder, a file written through a link, control
// characters in names. Whatever they hold, nothing lands outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::rawFile;
using testsupport::rawLink;
using testsupport::RawMember;
using testsupport::readFile;
using testsupport::writeFile;

// The result expected when a member is refused because its name or link would lead out of the
// target folder.
constexpr int32_t kUnsafe = 10;

// Gives each test a scratch folder with "target" to extract into and, beside it, "outside" holding
// one known file. A test calls extract() and then expectNothingOutside(), which compares the whole
// tree around the target, so a stray file is caught wherever it lands in the scratch folder.
class HostileArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "outside");
    writeFile(scratch_ / "outside/keep.txt", "keep");
    fs::create_directories(scratch_ / "target");
  }

  // The archive goes to the same file each time, so a second call in one test replaces the first
  // archive and the tree outside the target still holds just one. The large output buffer leaves
  // room for reports on several members.
  testsupport::UnlhaCall extract(const std::string& archive, const std::string& verb = "x") {
    const fs::path file = scratch_ / "hostile.lzh";
    writeFile(file, archive);
    return callUnlha(verb + " " + file.string() + " " + (scratch_ / "target").string() + "/ *.*", 1 << 16);
  }

  // Everything below the scratch folder except the target folder's contents.
  std::set<std::string> outsideTarget() const {
    std::set<std::string> found;
    // The iterator does not enter linked folders by default, so a link inside the target cannot
    // make outside files appear under a second name.
    for (auto it = fs::recursive_directory_iterator(scratch_.path()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string relative = fs::relative(it->path(), scratch_.path()).string();
      // The slash in the prefix matters: "target" itself is kept in the result, and so would be a
      // sibling such as "target2".
      if (relative.rfind("target/", 0) == 0) continue;
      found.insert(relative);
    }
    return found;
  }

  void expectNothingOutside() {
    // The set includes hostile.lzh, so this holds only after extract() has run. The contents of
    // keep.txt are compared as well because overwriting it would not change the set of names.
    EXPECT_EQ(outsideTarget(), (std::set<std::string>{"hostile.lzh", "outside", "outside/keep.txt", "target"}));
    EXPECT_EQ(readFile(scratch_ / "outside/keep.txt"), "keep");
  }

  testsupport::ScratchDir scratch_;
};

TEST_F(HostileArchive, AbsoluteNamesAreMadeRelative) {
  const std::string absolute = (scratch_ / "outside/abs.txt").string();
  const auto call = extract(testsupport::rawLevel0Archive({rawFile(absolute, "abs")}));
  EXPECT_EQ(call.result, 0) << call.output;
  EXPECT_NE(call.output.find("絶対パス"), std::string::npos) << call.output;
  // The leading "/" is cut off because joining an absolute path with operator/ would discard the
  // target folder. "/tmp/s/outside/abs.txt" is thus looked for at target/tmp/s/outside/abs.txt.
  EXPECT_EQ(readFile(scratch_ / "target" / absolute.substr(1)), "abs");
  expectNothingOutside();
}

TEST_F(HostileArchive, DotDotIsRefusedAndTheRestExtracted) {
  const struct {
    const char* name;
    std::string archive;
  } cases[] = {
      {"level 0", testsupport::rawLevel0Archive({rawFile("../outside/up.txt", "up"), rawFile("fine.txt", "fine")})},
      {"level 2",
       testsupport::rawLevel2Archive({rawFile("sub/../../outside/up.txt", "up"), rawFile("fine.txt", "fine")})},
      {"flat e", testsupport::rawLevel2Archive({rawFile("../../x/../up.txt", "up"), rawFile("fine.txt", "fine")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The refusal must not depend on the command: the third archive is extracted with e, the
    // others with x. In each, the harmless member after the refused one must still arrive.
    const auto call = extract(c.archive, std::string(c.name) == "flat e" ? "e" : "x");
    EXPECT_EQ(call.result, kUnsafe) << call.output;
    EXPECT_NE(testsupport::firstLine(call.output).find(".."), std::string::npos) << call.output;
    EXPECT_EQ(readFile(scratch_ / "target/fine.txt"), "fine");
    expectNothingOutside();
  }
}

TEST_F(HostileArchive, LinksLeadingOutAreNotMadeAndLinksInsideAre) {
  // A relative link is read from the folder it lies in: "sub/good2" to "../real.txt" ends at
  // target/real.txt, while "up" to "../outside" leaves the target. "trick" looks harmless as text,
  // since "self/.." seems to cancel out and leave "outside" within the target. On disk "self" is
  // the target folder, so ".." climbs to the scratch folder and the link reaches the real
  // "outside".
  const auto call = extract(testsupport::rawLevel2Archive({
      rawFile("real.txt", "real"),
      rawLink("good", "real.txt"),
      rawLink("sub/good2", "../real.txt"),
      rawLink("up", "../outside"),
      rawLink("abs", (scratch_ / "outside").string()),
      rawLink("sub/deep", "../../outside/keep.txt"),
      // A link to the folder itself, and one that climbs out through it.
      rawLink("self", "."),
      rawLink("trick", "self/../outside"),
  }));
  EXPECT_EQ(call.result, kUnsafe) << call.output;
  const fs::path target = scratch_ / "target";
  EXPECT_EQ(fs::read_symlink(target / "good"), "real.txt");
  EXPECT_EQ(readFile(target / "sub/good2"), "real");
  EXPECT_TRUE(fs::is_symlink(target / "self"));
  for (const char* refused : {"up", "abs", "sub/deep", "trick"}) {
    // symlink_status looks at the entry itself; without it a link that points to nothing would
    // pass as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / refused))) << refused;
    EXPECT_NE(call.output.find(std::string(refused) + " -> "), std::string::npos) << refused << "\n" << call.output;
  }
  expectNothingOutside();
}

TEST_F(HostileArchive, ALinkReplacedLaterCannotLeadAnEarlierOneOut) {
  // "a" stays inside while "b" leads two folders down; the second "b" then
  // makes "a" climb out of the target folder.
  RawMember sub, deep;
  sub.name = "sub";
  sub.directory = true;
  deep.name = "sub/deep";
  deep.directory = true;
  // The order of the members is the point of the test. With "b" at "sub/deep", "b/.." is "sub";
  // once "b" is ".", the same text means target/.., the scratch folder. Judging "a" only at the
  // moment it is met would let it through.
  const auto call = extract(
      testsupport::rawLevel2Archive({sub, deep, rawLink("b", "sub/deep"), rawLink("a", "b/.."), rawLink("b", ".")}));
  EXPECT_EQ(call.result, 14) << call.output;  // the first "b" is overwritten by the second, told first
  EXPECT_NE(call.output.find("展開先の外を指すリンクは作りません"), std::string::npos) << call.output;
  const fs::path target = scratch_ / "target";
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "a"))) << call.output;
  EXPECT_NE(call.output.find("a -> b/.."), std::string::npos) << call.output;
  EXPECT_EQ(fs::read_symlink(target / "b"), ".");
  expectNothingOutside();

  // "a" passes a missing "c", which a later link makes lead to a link
  // already on disk that points out.
  fs::remove_all(target);
  // Starts from an empty target again, so that the "b" left by the first archive plays no part.
  fs::create_directories(target / "sub");
  fs::create_symlink(scratch_ / "outside", target / "sub/x");
  // When "a" is met, "c" does not exist and "c/x" leads nowhere. With "c" at "sub" it becomes
  // sub/x, which points to the outside folder. So "a" has to go, while "c" stays inside and is
  // kept.
  const auto second = extract(testsupport::rawLevel2Archive({rawLink("a", "c/x"), rawLink("c", "sub")}));
  EXPECT_EQ(second.result, kUnsafe) << second.output;
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "a"))) << second.output;
  EXPECT_EQ(fs::read_symlink(target / "c"), "sub");
}

TEST_F(HostileArchive, NoFileIsWrittenThroughALink) {
  // The archive's own link, then a file below it.
  const auto own = extract(testsupport::rawLevel2Archive({
      rawLink("lnk", "../outside"),
      rawFile("lnk/pwned.txt", "pwned"),
      rawLink("in", "."),
      rawFile("in/also.txt", "also"),
  }));
  // Which failure is reported is left open here; what counts is that pwned.txt did not reach the
  // outside folder through "lnk".
  EXPECT_NE(own.result, 0) << own.output;
  expectNothingOutside();

  // A link already in the target folder that leads out.
  fs::remove_all(scratch_ / "target");
  fs::create_directories(scratch_ / "target");
  fs::create_directory_symlink(scratch_ / "outside", scratch_ / "target/pre");
  // "pre2" begins with the same letters as the link "pre" but is another folder, so its file must
  // be extracted although its neighbour is refused.
  const auto existing =
      extract(testsupport::rawLevel2Archive({rawFile("pre/pwned.txt", "pwned"), rawFile("pre2/ok.txt", "ok")}));
  EXPECT_EQ(existing.result, kUnsafe) << existing.output;
  EXPECT_NE(existing.output.find("pre"), std::string::npos) << existing.output;
  EXPECT_EQ(readFile(scratch_ / "target/pre2/ok.txt"), "ok");
  expectNothingOutside();
}

TEST_F(HostileArchive, ControlCharactersNeverReachTheOutputRaw) {
  // On a terminal these sequences would set the window title and clear the screen.
  const std::string name = "evil\x1b]2;pwned\x07\x1b[2J.txt";
  const std::string archive = testsupport::rawLevel2Archive({rawFile(name, "x"), rawFile("../\x1b[31mred", "y")});
  const fs::path file = scratch_ / "hostile.lzh";
  // "x" has to come first: extract() writes the hostile.lzh that "l" and "t" then read.
  for (const std::string verb : {"x", "l", "t"}) {
    const auto call = verb == "x" ? extract(archive) : callUnlha(verb + " " + file.string(), 1 << 16);
    SCOPED_TRACE(verb);
    for (char c : call.output) {
      // Where char is signed, the bytes of Japanese text are negative and would fail the
      // comparison with 0x20.
      const unsigned char byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 || c == '\n') << "raw control byte " << int(byte) << " in\n" << call.output;
    }
    if (verb != "t") {
      EXPECT_NE(call.output.find("\\x1B"), std::string::npos) << call.output;
    }
  }
  // Only the output is escaped; on disk the file keeps its name with the raw control bytes.
  EXPECT_EQ(readFile(scratch_ / "target" / name), "x");
  expectNothingOutside();
}

TEST_F(HostileArchive, NamesWithNulBytesOrNothingLeft) {
  std::string nul = "ok";
  // Appended as a single char, because a string built from a literal would end at the NUL. Code
  // that stops there sees "ok", code that reads on sees a path climbing out of the target; neither
  // may write outside.
  nul += '\0';
  nul += "/../../outside/x.txt";
  // "/" and "./." hold nothing but separators and dots, so no file name is left to create.
  const auto call =
      extract(testsupport::rawLevel0Archive({rawFile(nul, "n"), rawFile("/", "root"), rawFile("./.", "dot")}));
  EXPECT_NE(call.result, 0) << call.output;
  expectNothingOutside();
}

}  // namespace
