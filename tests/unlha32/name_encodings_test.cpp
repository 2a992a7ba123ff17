// Member names by origin, header level and the -n switch, through the C
// entry point: the name that `l` shows and the file that `x` makes, for names
// stored by many systems' tools (archives made byte by byte), UTF-16 names,
// Amiga file notes, names that decode in no encoding, and link targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::rawFile;
using testsupport::RawMember;

// UTF-16LE of an ASCII-or-BMP text given as code units.
std::string utf16(std::initializer_list<char16_t> units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

RawMember member(std::string stored, char osId, std::vector<std::pair<uint8_t, std::string>> extensions = {}) {
  RawMember m = rawFile(std::move(stored), "data");
  m.osId = osId;
  m.extensions = std::move(extensions);
  return m;
}

std::string archiveAt(int level, const std::vector<RawMember>& members) {
  switch (level) {
    case 0: return testsupport::rawLevel0Archive(members);
    case 1: return testsupport::rawLevel1Archive(members);
  }
  return testsupport::rawLevel2Archive(members);
}

class NameEncodings : public ::testing::Test {
 protected:
  // Lists and extracts the archive with `switches`; returns the listing.
  std::string listAndExtract(const std::string& archive, const std::string& switches) {
    const fs::path file = scratch_ / ("a" + std::to_string(++count_) + ".lzh");
    testsupport::writeFile(file, archive);
    const auto list = callUnlha("l " + switches + " " + file.string());
    EXPECT_EQ(list.result, 0) << list.output;
    target_ = scratch_ / ("out" + std::to_string(count_));
    fs::create_directories(target_);
    const auto extract = callUnlha("x " + switches + " " + file.string() + " " + target_.string() + "/");
    EXPECT_EQ(extract.result, 0) << extract.output;
    return list.output;
  }

  testsupport::ScratchDir scratch_;
  fs::path target_;
  int count_ = 0;
};

struct Case {
  const char* what;
  int level;
  RawMember stored;
  const char* switches;
  std::string path;    // the file extracted (its bytes)
  std::string listed;  // how the listing shows it
};

TEST_F(NameEncodings, EachOriginLevelAndSwitchGivesItsName) {
  const std::string sjisTesu = "\xC3\xBD.txt";  // ﾃｽ.txt in code page 932, and valid UTF-8 (ý.txt)
  const std::string legacy = "legacy.txt";
  const std::vector<Case> cases = {
      {"Amiga ISO-8859-1, level 1", 1,
       member("Gr\xFC\xDF"
              "e.txt",
              'A'),
       "", "Grüße.txt", "Grüße.txt"},
      {"Amiga ISO-8859-1 folder, level 2", 2, member("\xC4rger/\xD6l.txt", 'A'), "", "Ärger/Öl.txt", "Ärger/Öl.txt"},
      {"Atari ST set, level 1", 1,
       member("GR\x94\x9E"
              "E.TXT",
              'a'),
       "", "größe.txt", "größe.txt"},
      {"DOS: not code page 932, so code page 437", 1, member("Men\x81.txt", 'M'), "", "Menü.txt", "Menü.txt"},
      {"DOS: -ncp437", 1,
       member("Gr\x94\xE1"
              "e.txt",
              'M'),
       "-ncp437", "Größe.txt", "Größe.txt"},
      {"DOS: code page 932 although valid UTF-8, level 1", 1, member(sjisTesu, 'M'), "", "ﾃｽ.txt", "ﾃｽ.txt"},
      {"no OS ID: code page 932 although valid UTF-8, level 0", 0, member(sjisTesu, 'M'), "", "ﾃｽ.txt", "ﾃｽ.txt"},
      {"Human68K: code page 932, level 2", 2, member("\x93\xFA\x96\x7B.txt", 'H'), "", "日本.txt", "日本.txt"},
      {"Unix UTF-8, level 2", 2, member("ünï/emoji😀.txt", 'U'), "", "ünï/emoji😀.txt", "ünï/emoji😀.txt"},
      {"Unix code page 932 when not UTF-8, level 1", 1, member("\x93\xFA\x96\x7B.txt", 'U'), "", "日本.txt",
       "日本.txt"},
      {"Unix EUC-JP: -neuc-jp", 2, member("\xC6\xFC\xCB\xDC.txt", 'U'), "-neuc-jp", "日本.txt", "日本.txt"},
      {"Unix: -ncp932 reads ﾃｽ", 2, member(sjisTesu, 'U'), "-nCP932", "ﾃｽ.txt", "ﾃｽ.txt"},
      {"DOS header holding UTF-8: -nutf-8", 1, member("\xC3\xA9t\xC3\xA9.txt", 'M'), "-nutf-8", "été.txt", "été.txt"},
      {"-nlatin1 on a Unix header", 2, member("caf\xE9.txt", 'U'), "-niso-8859-1", "café.txt", "café.txt"},
      {"MS-DOS capitals lower-cased", 1, member("DIR/README.TXT", 'M'), "", "dir/readme.txt", "dir/readme.txt"},
      {"Amiga capitals kept", 1, member("README.TXT", 'A'), "", "README.TXT", "README.TXT"},
      {"UTF-16 name over a legacy name", 2, member(legacy, 'M', {{0x44, utf16({u'名', u'.', u't', u'x', u't'})}}), "",
       "名.txt", "名.txt"},
      {"UTF-16 name and folder, no legacy name", 2,
       member("", 'U', {{0x01, ""}, {0x44, utf16({u'f', u'é'})}, {0x45, utf16({u'd', 0xFFFF, u'ü', 0xFFFF})}}), "",
       "d/ü/fé", "d/ü/fé"},
      {"UTF-16 at level 1, capitals kept", 1, member("README.TXT", 'M', {{0x44, utf16({u'R', u'E', u'A', u'D'})}}), "",
       "READ", "READ"},
      {"UTF-16 wins over -n", 2, member(legacy, 'U', {{0x44, utf16({u'ö'})}}), "-ncp437", "ö", "ö"},
      {"UTF-16 odd length: legacy", 2, member(legacy, 'U', {{0x44, utf16({u'x'}) + "y"}}), "", legacy, legacy},
      {"UTF-16 lone high surrogate: legacy", 2, member(legacy, 'U', {{0x44, utf16({u'x', 0xD800})}}), "", legacy,
       legacy},
      {"UTF-16 lone low surrogate: legacy", 1, member(legacy, 'U', {{0x44, utf16({0xDC00, u'x'})}}), "", legacy,
       legacy},
      {"UTF-16 pair", 2, member(legacy, 'U', {{0x44, utf16({0xD83D, 0xDE00})}}), "", "😀", "😀"},
      {"empty UTF-16 name: legacy", 2, member(legacy, 'U', {{0x44, ""}}), "", legacy, legacy},
      {"Unix bytes in no encoding: kept", 2, member("caf\xE9", 'U'), "", "caf\xE9", "caf\\xE9"},
      {"-nutf-8 on bytes that are not UTF-8: kept", 1, member("x\xFE\xFE", 'M'), "-nutf8", "x\xFE\xFE", "x\\xFE\\xFE"},
      {"Unix bytes that pass for code page 932", 2, member("f\xE8te", 'U'), "", "f鑼e", "f鑼e"},
      {"the same with -nutf-8: kept", 2, member("f\xE8te", 'U'), "-nutf-8", "f\xE8te", "f\\xE8te"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string listing = listAndExtract(archiveAt(c.level, {c.stored}), c.switches);
    EXPECT_NE(listing.find(" " + c.listed + "\n"), std::string::npos) << listing;
    EXPECT_TRUE(fs::is_regular_file(target_ / c.path)) << c.path;
  }
}

TEST_F(NameEncodings, UnknownEncodingIsABadCommand) {
  const fs::path file = scratch_ / "a.lzh";
  testsupport::writeFile(file, testsupport::rawLevel2Archive({rawFile("a.txt", "a")}));
  for (const char* bad : {"-n", "-nklingon", "-nutf-9"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(callUnlha(std::string("l ") + bad + " " + file.string()).result, UNLHA_E_BAD_COMMAND);
  }
}

// Two names that differ only in a byte that decodes to nothing stay two
// files, under their own bytes.
TEST_F(NameEncodings, UndecodableNamesNeverFallIntoOneFile) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    RawMember e9 = member("caf\xE9", 'U'), e8 = member("caf\xE8", 'U');
    e9.data = "first";
    e8.data = "second";
    e9.unixArea = e8.unixArea = true;
    const std::string listing = listAndExtract(archiveAt(level, {e9, e8}), "");
    EXPECT_NE(listing.find("caf\\xE9\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("caf\\xE8\n"), std::string::npos) << listing;
    EXPECT_EQ(testsupport::readFile(target_ / "caf\xE9"), "first");
    EXPECT_EQ(testsupport::readFile(target_ / "caf\xE8"), "second");
  }
}

// Level-0 names of the Unix LHA separate folders with 0xFF; a link's target
// follows the same rule.
TEST_F(NameEncodings, LevelZeroLinkTargetsTakeTheNamesSeparators) {
  RawMember target = member("d\xFFtarget.txt", 'U');
  target.unixArea = true;
  RawMember link = testsupport::rawLink("d\xFFsub\xFFlink", "..\xFFtarget.txt");
  link.unixArea = true;
  RawMember back = testsupport::rawLink("d\xFFlink2", "sub\\link");
  back.unixArea = true;
  const std::string listing = listAndExtract(testsupport::rawLevel0Archive({target, link, back}), "");
  EXPECT_NE(listing.find("d/sub/link -> ../target.txt\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("d/link2 -> sub/link\n"), std::string::npos) << listing;
  EXPECT_EQ(fs::read_symlink(target_ / "d/sub/link"), "../target.txt");
  EXPECT_EQ(testsupport::readFile(target_ / "d/link2"), "data");
}

// The MorphOS LhA's file notes: after the name's NUL at levels 0 and 1, in a
// 0x71 header at level 2.
TEST_F(NameEncodings, AmigaFileNotesAreListedAndKeptByDelete) {
  const fs::path corpus = fs::path(PEXRA_CORPUS_DIR) / "morphos_lha_2717";
  if (!fs::exists(corpus)) GTEST_SKIP() << "corpus not found at " << corpus;
  for (const char* name : {"h0_metadata.lzh", "h1_metadata.lzh", "h2_metadata.lzh"}) {
    SCOPED_TRACE(name);
    const auto list = callUnlha("l " + (corpus / name).string());
    EXPECT_EQ(list.result, 0);
    EXPECT_NE(list.output.find(" metadata.txt\n  コメント: This is a comment on the file.\n"), std::string::npos)
        << list.output;
  }
  // A note written by the test writer, in ISO-8859-1 as the Amiga has it.
  RawMember noted = member(std::string("n.txt\0Gr\xFC\xDF"
                                       "e",
                                       11),
                           'A');
  RawMember level2 = member("m.txt", 'A', {{0x71, "Sch\xF6n"}});
  const fs::path file = scratch_ / "notes.lzh";
  testsupport::writeFile(file, testsupport::rawLevel1Archive({noted, member("other.txt", 'A')}));
  ASSERT_EQ(callUnlha("d " + file.string() + " other.txt").result, 0);
  const auto list = callUnlha("l " + file.string());
  EXPECT_NE(list.output.find(" n.txt\n  コメント: Grüße\n"), std::string::npos) << list.output;
  EXPECT_EQ(list.output.find("other.txt"), std::string::npos) << list.output;
  testsupport::writeFile(file, testsupport::rawLevel2Archive({level2}));
  EXPECT_NE(callUnlha("l " + file.string()).output.find(" m.txt\n  コメント: Schön\n"), std::string::npos);
}

// Our own archives: names from the disk, in the encoding the switch names
// (by default code page 932 where it holds the name), the UTF-16 headers at
// levels 1 and 2, and names that are not UTF-8 kept as their bytes.
TEST_F(NameEncodings, PackedNamesComeBackInEachEncodingAndLevel) {
  struct Packing {
    const char* switches;
    std::vector<std::string> names;  // on disk
    std::string legacy;              // bytes of the first name's legacy field
  };
  // A byte escape ends its string where a hex digit follows; the pairs stay on one line.
  // clang-format off
  const std::vector<Packing> packings = {
      {"", {"日本.txt", "Grüße.txt", "emoji😀.txt"}, "\x93\xFA\x96\x7B.txt"},
      {"-neuc-jp", {"日本.txt", "ｶﾅ.txt"}, "\xC6\xFC\xCB\xDC.txt"},
      {"-niso-8859-1", {"Grüße.txt", "café.txt"}, "Gr\xFC\xDF" "e.txt"},
      {"-ncp437", {"Größe.txt"}, "Gr\x94\xE1" "e.txt"},
      {"-nutf-8", {"日本.txt"}, "日本.txt"},
      {"", {"caf\xE9", "caf\xE8"}, "caf\xE9"},
  };
  // clang-format on
  for (const Packing& p : packings)
    for (int level : {0, 1, 2}) {
      SCOPED_TRACE(std::string(p.switches) + " level " + std::to_string(level));
      const fs::path in = scratch_ / ("in" + std::to_string(++count_));
      fs::create_directories(in);
      std::string operands;
      for (const std::string& name : p.names) {
        testsupport::writeFile(in / name, name);
        operands += " \"" + (in / name).string() + "\"";
      }
      const fs::path file = scratch_ / ("packed" + std::to_string(count_) + ".lzh");
      const auto pack = callUnlha("a -h" + std::to_string(level) + " " + p.switches + " " + file.string() + operands);
      ASSERT_EQ(pack.result, 0) << pack.output;
      const std::string archive = testsupport::readFile(file);
      EXPECT_NE(archive.find(p.legacy), std::string::npos);
      const std::string utf16Name = utf16({u'G', u'r', u'ü', u'ß', u'e'});
      if (p.names[0] == "Grüße.txt") {
        EXPECT_EQ(archive.find(utf16Name) != std::string::npos, level > 0);
      }
      // Read back with the same switch; and at levels 1 and 2 without it,
      // through the UTF-16 headers.
      for (const std::string& switches : {std::string(p.switches), std::string()}) {
        if (switches != p.switches && level == 0) continue;
        const fs::path out = scratch_ / ("out" + std::to_string(++count_));
        fs::create_directories(out);
        const auto extract = callUnlha("x " + switches + " " + file.string() + " " + out.string() + "/");
        EXPECT_EQ(extract.result, 0) << extract.output;
        for (const std::string& name : p.names) EXPECT_EQ(testsupport::readFile(out / name), name) << switches;
      }
    }
}

TEST_F(NameEncodings, ANameTheChosenEncodingCannotHoldFailsThePacking) {
  testsupport::writeFile(scratch_ / "日本.txt", "x");
  const fs::path file = scratch_ / "a.lzh";
  const auto pack = callUnlha("a -ncp437 " + file.string() + " " + (scratch_ / "日本.txt").string());
  EXPECT_EQ(pack.result, UNLHA_E_WRITE) << pack.output;
  EXPECT_NE(pack.output.find("日本.txt"), std::string::npos) << pack.output;
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
