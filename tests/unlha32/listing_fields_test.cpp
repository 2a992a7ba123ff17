// The listing for programs (`l -f1`): every field escaped reversibly, one
// line per member, and the corpus archives read back from it as MANIFEST.tsv
// lists them.
#include "command/listing_fields.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "unlha/corpus_manifest.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

using testsupport::callUnlha;

// A consumer's reading of one field: each escape stands for one byte.
std::string unescapeField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    const char next = i + 1 < field.size() ? field[i + 1] : '\0';
    if (next == 'x' && i + 3 < field.size()) {
      out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      i += 3;
      continue;
    }
    EXPECT_TRUE(next == '\\' || next == 't' || next == 'n' || next == 'r') << "stray escape in " << field;
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    ++i;
  }
  return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (size_t end; (end = text.find(separator, begin)) != std::string::npos; begin = end + 1)
    parts.push_back(text.substr(begin, end - begin));
  parts.push_back(text.substr(begin));
  return parts;
}

struct Parsed {
  std::vector<std::string> before;  // report lines ahead of the listing (a failure's reason)
  std::vector<std::vector<std::string>> members;
  std::vector<std::string> total;
};

// Checks the shape of every line as it goes: the version line first, then
// members of 14 fields, then the totals agreeing with the members.
Parsed parseListing(const std::string& report) {
  Parsed parsed;
  bool started = false;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.find('\t') == std::string::npos) {
      EXPECT_FALSE(started && parsed.total.empty()) << "a line without fields inside the listing: " << line;
      if (!started) parsed.before.push_back(line);
      continue;
    }
    std::vector<std::string> fields = split(line, '\t');
    if (fields[0] == "unlha-listing") {
      EXPECT_EQ(fields, (std::vector<std::string>{"unlha-listing", "1"}));
      started = true;
    } else if (fields[0] == "member") {
      EXPECT_TRUE(started);
      EXPECT_EQ(fields.size(), 14u) << line;
      if (fields.size() == 14u) parsed.members.push_back(fields);
    } else if (fields[0] == "total") {
      parsed.total = fields;
    } else {
      ADD_FAILURE() << "unknown line: " << line;
    }
  }
  EXPECT_TRUE(started) << report;
  EXPECT_EQ(parsed.total.size(), 4u) << report;
  if (parsed.total.size() == 4u) {
    uint64_t original = 0, packed = 0;
    for (const auto& m : parsed.members) {
      original += std::stoull(m[4]);
      packed += std::stoull(m[5]);
    }
    EXPECT_EQ(parsed.total[1], std::to_string(parsed.members.size()));
    EXPECT_EQ(parsed.total[2], std::to_string(original));
    EXPECT_EQ(parsed.total[3], std::to_string(packed));
  }
  return parsed;
}

TEST(ListingFields, EscapesAreReversibleAndLeaveNoTabOrLineBreak) {
  // A byte escape ends its string, so that the text after it is no further
  // hex digit; the pairs stay on one line.
  // clang-format off
  const std::string cases[] = {
      "plain.txt",
      "日本語 の 名前.txt",
      "back\\slash\\x41",
      "tab\there",
      "line\nbreak\r",
      std::string("nul\0one", 7),
      "\x01\x1F\x7F",
      "\xC2\x9B" "c1 csi",     // U+009B
      "\xC2\xA0nbsp",          // U+00A0 stays
      "caf\xE9",               // not UTF-8
      "\x82\xA0\x82\xA2.txt",  // Shift-JIS bytes
      "\xE2\x80\xAE" "rlo",    // stays: only controls and invalid bytes are escaped
  };
  // clang-format on
  for (const std::string& text : cases) {
    const std::string field = unlha::escapeField(text);
    EXPECT_EQ(field.find_first_of(std::string("\t\n\r\0", 4)), std::string::npos) << field;
    EXPECT_EQ(unescapeField(field), text) << field;
  }
  EXPECT_EQ(unlha::escapeField("a\tb\\c\x01\xE9"), "a\\tb\\\\c\\x01\\xE9");
  EXPECT_EQ(unlha::escapeField("資料"), "資料");
}

// A name, link target or comment that escapes make longer than 4,096 bytes
// is cut to that in its middle, "\\…" where the middle was; a text that needs
// no escapes stays whole however long, so that a deep path keeps its folders.
// An escaped backslash before "…" is no mark.
TEST(ListingFields, TextsThatEscapesMakeHugeAreCutAndMarked) {
  struct Case {
    const char* what;
    std::string text;
    bool cut;
  };
  std::string deep;
  for (int i = 0; i < 3000; ++i) deep += "folder" + std::to_string(i) + "/";
  const Case cases[] = {
      {"65,000 control characters", "a" + std::string(65000, '\x01') + "z.txt", true},
      {"2,100 tabs: 4,201 bytes escaped", std::string(2100, '\t') + "t", true},
      {"5,000 bytes that are not UTF-8", std::string(5000, '\xE9'), true},
      {"900 control characters: 3,601 bytes escaped", "b" + std::string(900, '\x01'), false},
      {"a plain path of 3,000 folders", deep + "file.txt", false},
      {"a backslash before an ellipsis", "x\\…" + std::string(1000, 'y'), false},
      {"a backslash in 5,000 bytes: escaped, longer", "x\\…" + std::string(5000, 'y'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string whole = unlha::escapeField(c.text);
    const std::string field = unlha::listedText(c.text);
    const size_t mark = unlha::findCutMark(field);
    if (!c.cut) {
      EXPECT_EQ(mark, std::string::npos);
      EXPECT_EQ(field, whole);
      continue;
    }
    ASSERT_NE(mark, std::string::npos);
    EXPECT_LE(field.size(), 4096u);
    EXPECT_GT(field.size(), 4000u);
    EXPECT_EQ(field.find('\t'), std::string::npos);
    EXPECT_EQ(whole.rfind(field.substr(0, mark), 0), 0u) << "the start kept as it was";
    const std::string end = field.substr(mark + unlha::kCutMark.size());
    EXPECT_EQ(whole.substr(whole.size() - end.size()), end) << "the end kept as it was";
  }
}

// A caller that names a member as the listing cut it (-p1) chooses it, and
// not the member whose name differs only past the cut.
TEST(ListingFields, ACutNameChoosesItsMember) {
  testsupport::ScratchDir scratch;
  const std::string controls(20000, '\x01');
  const std::string archive = (scratch / "cut.lzh").string();
  testsupport::writeFile(archive, testsupport::rawLevel2Archive({testsupport::rawFile("a" + controls + "1.txt", "one"),
                                                                 testsupport::rawFile("a" + controls + "2.txt", "two"),
                                                                 testsupport::rawFile("plain.txt", "three")}));
  const Parsed listed = parseListing(callUnlha("l -f1 " + archive).output);
  ASSERT_EQ(listed.members.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string name = listed.members[i][1];
    EXPECT_NE(unlha::findCutMark(name), std::string::npos);
    const auto call = callUnlha("l -f1 -p1 " + archive + " " + name);
    ASSERT_EQ(call.result, 0) << call.output.substr(0, 300);
    const Parsed chosen = parseListing(call.output);
    ASSERT_EQ(chosen.members.size(), 1u);
    EXPECT_EQ(chosen.members[0][1], name);
    EXPECT_EQ(chosen.members[0][4], "3");
  }
}

TEST(ListingFields, TimesAreUtcInIso8601) {
  EXPECT_EQ(unlha::isoTimeText(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(unlha::isoTimeText(1714532400), "2024-05-01T03:00:00Z");
}

TEST(ListingFields, ScratchArchiveGivesEveryField) {
  testsupport::ScratchDir scratch;
  std::filesystem::create_directories(scratch / "src/sub folder");
  testsupport::writeFile(scratch / "src/sub folder/メモ 1.txt", std::string(3000, 'm'));
  std::filesystem::create_symlink("sub folder/メモ 1.txt", scratch / "src/link");
  std::filesystem::last_write_time(scratch / "src/sub folder/メモ 1.txt",
                                   std::filesystem::file_time_type::clock::now());
  const std::string archive = (scratch / "a.lzh").string();
  ASSERT_EQ(callUnlha("u -r2x1h1 " + archive + " " + (scratch / "src").string() + "/*.*").result, 0);

  const auto call = callUnlha("l -f1 " + archive);
  ASSERT_EQ(call.result, 0) << call.output;
  const Parsed parsed = parseListing(call.output);
  EXPECT_TRUE(parsed.before.empty());
  std::map<std::string, std::vector<std::string>> byName;
  for (const auto& m : parsed.members) byName[unescapeField(m[1])] = m;
  ASSERT_EQ(byName.size(), 3u) << call.output;

  const auto& file = byName.at("sub folder/メモ 1.txt");
  EXPECT_EQ(file[2], "file");
  EXPECT_EQ(file[3], "");
  EXPECT_EQ(file[4], "3000");
  EXPECT_LT(std::stoull(file[5]), 3000u);
  EXPECT_EQ(file[6], "-lh5-");
  EXPECT_TRUE(std::regex_match(file[7], std::regex("[0-9A-F]{4}"))) << file[7];
  EXPECT_TRUE(std::regex_match(file[8], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << file[8];
  EXPECT_EQ(file[9], "U");
  EXPECT_EQ(file[10], "1");
  EXPECT_TRUE(std::regex_match(file[11], std::regex("100[0-7]{3}"))) << file[11];
  EXPECT_TRUE(std::regex_match(file[12], std::regex("[0-9A-F]{2}"))) << file[12];
  EXPECT_EQ(file[13], "");

  EXPECT_EQ(byName.at("sub folder")[2], "folder");
  EXPECT_EQ(byName.at("sub folder")[6], "-lhd-");
  EXPECT_EQ(byName.at("link")[2], "link");
  EXPECT_EQ(unescapeField(byName.at("link")[3]), "sub folder/メモ 1.txt");

  // Patterns choose members as for the table; none chosen fails before the fields.
  const Parsed one = parseListing(callUnlha("l -f1 " + archive + " *.txt").output);
  EXPECT_EQ(one.members.size(), 1u);
  const auto none = callUnlha("l -f1 " + archive + " nothing.here");
  EXPECT_EQ(none.result, 3);
  const Parsed empty = parseListing(none.output);
  EXPECT_EQ(empty.before.size(), 1u);
  EXPECT_TRUE(empty.members.empty());
}

TEST(ListingFields, DamagedArchiveListsTheMembersBeforeTheDamageAfterItsReason) {
  testsupport::ScratchDir scratch;
  testsupport::writeFile(scratch / "a.txt", std::string(5000, 'a'));
  testsupport::writeFile(scratch / "b.txt", std::string(5000, 'b'));
  const std::string archive = (scratch / "a.lzh").string();
  ASSERT_EQ(callUnlha("u " + archive + " " + (scratch / "a.txt").string() + " " + (scratch / "b.txt").string()).result,
            0);
  std::string bytes = testsupport::readFile(archive);
  bytes.resize(bytes.size() - 20);  // the second member's data cut short
  testsupport::writeFile(archive, bytes);
  const auto call = callUnlha("l -f1 " + archive);
  EXPECT_NE(call.result, 0);
  const Parsed parsed = parseListing(call.output);
  EXPECT_EQ(parsed.before.size(), 1u) << call.output;
  EXPECT_GE(parsed.members.size(), 1u);
}

// Each corpus archive's listing, read back, names every member of the
// manifest with its kind, size and link target.
TEST(ListingFields, CorpusArchivesAgreeWithTheManifest) {
  const std::filesystem::path corpus = PEXRA_CORPUS_DIR;
  if (!std::filesystem::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "corpus not found at " << corpus;
  for (const auto& [archive, rows] : testsupport::readCorpusManifest(corpus)) {
    SCOPED_TRACE(archive);
    const auto call = callUnlha("l -f1 \"" + (corpus / archive).string() + "\"", 16 << 20);
    ASSERT_EQ(call.result, 0) << call.output;
    const Parsed parsed = parseListing(call.output);
    std::map<std::string, std::vector<std::string>> listed;
    for (const auto& m : parsed.members) {
      EXPECT_TRUE(m[2] == "file" || m[2] == "folder" || m[2] == "link") << m[2];
      EXPECT_EQ(m[6].size(), 5u) << m[6];
      EXPECT_TRUE(std::regex_match(m[10], std::regex("[0-3]"))) << m[10];
      EXPECT_TRUE(std::regex_match(m[9], std::regex(R"(|[ -~]|\\x[0-9A-F]{2})"))) << m[9];
      listed[unescapeField(m[1])] = m;
    }
    for (const testsupport::ManifestRow& row : rows) {
      const auto it = listed.find(row.path);
      if (row.kind == "dir" && it == listed.end()) continue;  // a folder that the paths imply
      ASSERT_NE(it, listed.end()) << "missing " << row.path;
      const std::vector<std::string>& m = it->second;
      EXPECT_EQ(m[2], row.kind == "dir" ? "folder" : row.kind) << row.path;
      // A Macintosh member's stored size counts its MacBinary wrapping too.
      if (row.kind == "file" && m[9] != "m") {
        EXPECT_EQ(m[4], row.size) << row.path;
      }
      if (row.kind == "link") {
        EXPECT_EQ(unescapeField(m[3]), row.digest) << row.path;
      }
    }
    for (const auto& [path, m] : listed) {
      bool inManifest = false;
      for (const auto& row : rows) inManifest = inManifest || row.path == path;
      EXPECT_TRUE(inManifest) << "not in the manifest: " << path;
    }
  }
}

}  // namespace
