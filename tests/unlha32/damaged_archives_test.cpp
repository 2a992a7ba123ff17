// Archives damaged in each way, at each header level: which members `l`, `t`
// and `x` reach with and without -s1, the stretches -s1 reports passed over
// (checked against where the damage is), and what `d` and `u` make of them:
// a refusal without -s1 where the chain of headers is broken, a rebuild of
// the members reached with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::rawFile;
using testsupport::RawMember;
using Names = std::set<std::string>;
using Regions = std::vector<std::pair<uint64_t, uint64_t>>;

// An archive and where its members start.
struct Layout {
  std::string bytes;
  std::vector<uint64_t> headers;  // each member's header offset
  uint64_t endMarker = 0;
};

// The bytes go to disk first because ArchiveReader opens a path. The offsets come from walking the
// chain of headers, so the bytes must be an undamaged archive: a broken one would give too few
// entries in headers, or none.
Layout layoutOf(const fs::path& file, std::string bytes) {
  testsupport::writeFile(file, bytes);
  Layout layout{std::move(bytes), {}, 0};
  lha::ArchiveReader reader(file.string());
  lha::Member m;
  while (reader.next(m)) {
    layout.headers.push_back(m.headerOffset);
    layout.endMarker = m.dataOffset + m.packedSize;
  }
  return layout;
}

// Text without a "-", so that no member's data looks like a header.
std::string text(int member, size_t size) {
  // Lines carry the length reached so far, so they differ from one another; the last one usually
  // runs past size.
  std::string s;
  while (s.size() < size) s += "member " + std::to_string(member) + " line " + std::to_string(s.size()) + "\n";
  s.resize(size);
  return s;
}

std::vector<RawMember> members(const std::string& prefix, int count) {
  std::vector<RawMember> out;
  // Sizes run from 637 bytes for member 1 to 822 for member 6, so a 50-byte overwrite halfway
  // between two headers stays clear of both.
  for (int i = 1; i <= count; ++i) out.push_back(rawFile(prefix + std::to_string(i) + ".txt", text(i, 600 + 37 * i)));
  return out;
}

std::string garbage(size_t size) {
  // The fixed seed makes garbage(300) the same bytes on each call and platform, so a failure can
  // be repeated.
  std::mt19937 random(7);
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(random() & 0xFF);
    // Without a "-" no method id such as -lh5- can turn up in the noise and be taken for a header.
    s += c == '-' ? '+' : c;
  }
  return s;
}

// names({1, 3}) gives f1.txt and f3.txt; another prefix gives the members of a joined archive or
// the file that `u` adds.
Names names(std::initializer_list<int> numbers, const std::string& prefix = "f") {
  Names out;
  for (int n : numbers) out.insert(prefix + std::to_string(n) + ".txt");
  return out;
}

Names operator+(Names a, const Names& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Names in b that a lacks are ignored, so a set can be taken away without checking first.
Names operator-(Names a, const Names& b) {
  for (const std::string& name : b) a.erase(name);
  return a;
}

// The member names that a listing shows, of those that could be there.
Names listed(const std::string& report) {
  Names out;
  // The name has to follow white space and end its line, so a path ending in /n1.txt does not
  // count. The result is a set: a member listed twice looks the same as one listed once.
  const std::regex line(R"(\s([fgn]\d+\.txt)\n)");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

// std::stoull stops at the first comma and would read "1,234" as 1, so the grouping goes first.
uint64_t number(std::string grouped) {
  std::erase(grouped, ',');
  return std::stoull(grouped);
}

Regions regions(const std::string& report) {
  Regions out;
  // The message is compared byte by byte, so this source and the report must share one encoding.
  // The commas in the classes let grouped numbers through to number().
  const std::regex skipped("([0-9,]+)〜([0-9,]+) バイト目を飛ばしました");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), skipped); it != std::sregex_iterator(); ++it)
    out.emplace_back(number((*it)[1]), number((*it)[2]));
  // Pairs keep the order of the report. The second number is compared below with the offset of the
  // next header reached, so it is one past the last byte skipped.
  return out;
}

// A missing folder counts as empty, so a case where `x` reaches no member passes whether or not
// the folder was made.
Names filesIn(const fs::path& folder) {
  Names out;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
  return out;
}

// One row of the table below. make and skipped are functions because header offsets differ between
// levels, while the names reached are the same at all three.
struct Damage {
  const char* what;
  std::function<std::string(const Layout&)> make;
  Names plain;     // reached without -s1
  Names salvaged;  // reached with it
  // An empty result also means that -s1 loses nothing and has to end with UNLHA_OK.
  std::function<Regions(const Layout&)> skipped;
  bool chainBroken;    // u and d refuse without -s1; l and t fail
  bool hint;           // the first line without -s1 says that -s1 may reach more
  Names badData = {};  // reached, but their data does not check
};

class DamagedArchives : public ::testing::Test {
 protected:
  // The commands below join these paths without quotes, so they rely on a scratch folder without
  // spaces in its path.
  std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }

  testsupport::ScratchDir scratch_;
};

// Builds six members at each level, damages them by each row of the table, and runs `l`, `t`, `x`,
// `d` and `u` on the result without and with -s1. A new kind of damage needs only a new row.
TEST_F(DamagedArchives, EachDamageAtEachLevelIsReachedReportedAndRebuiltAsFarAsItCanBe) {
  const Names all = names({1, 2, 3, 4, 5, 6});
  // Takes its own copy of the bytes, so the intact layout survives for the next row. As long as
  // the text ends inside the archive the length stays the same, and so do the offsets in Layout.
  const auto overwrite = [](std::string bytes, uint64_t at, const std::string& with) {
    return bytes.replace(at, with.size(), with);
  };
  // clang-format off
  const std::vector<Damage> damages = {
      {"data of one member",
       [&](const Layout& l) { return overwrite(l.bytes, (l.headers[2] + l.headers[3]) / 2, std::string(50, 'Z')); },
       all, all, [](const Layout&) { return Regions{}; }, false, false, names({3})},
      {"one header", [&](const Layout& l) { return overwrite(l.bytes, l.headers[2] + 3, std::string(10, 'X')); },
       names({1, 2}), all - names({3}),
       [](const Layout& l) {
         // The ten X's also cover the packed size, so the end of member 3 is known only from the
         // next header: its data is passed over along with its header.
         return Regions{{l.headers[2], l.headers[3]}};
       },
       true, true},
      {"two headers in a row",
       [&](const Layout& l) {
         // Offset 3 is the second character of the method id, so one such as -lh5- becomes -XXXX
         // in both headers.
         return overwrite(overwrite(l.bytes, l.headers[2] + 3, "XXXX"), l.headers[3] + 3, "XXXX");
       },
       names({1, 2}), names({1, 2, 5, 6}),
       [](const Layout& l) {
         // Members 3 and 4 lie side by side, so one stretch is expected, not two.
         return Regions{{l.headers[2], l.headers[4]}};
       },
       true, true},
      {"a cut in a header", [](const Layout& l) { return l.bytes.substr(0, l.headers[3] + 10); }, names({1, 2, 3}),
       names({1, 2, 3}),
       [](const Layout& l) {
         // Ten bytes of header 4 are left and the file ends there. With no later member to find,
         // -s1 reaches no more than a plain run, hence no hint.
         return Regions{{l.headers[3], l.headers[3] + 10}};
       },
       true, false},
      {"a zero byte where a header starts", [&](const Layout& l) { return overwrite(l.bytes, l.headers[2], {'\0'}); },
       names({1, 2}), all - names({3}),
       [](const Layout& l) {
         // A zero byte where a header should start normally ends an archive. Here members follow
         // it, so the chain counts as broken instead of ended.
         return Regions{{l.headers[2], l.headers[3]}};
       },
       true, true},
      {"a member zeroed whole",
       [&](const Layout& l) {
         // Index 4 is member 5: everything from its header up to header 6 becomes zero, with the
         // length unchanged.
         return overwrite(l.bytes, l.headers[4], std::string(l.headers[5] - l.headers[4], '\0'));
       },
       names({1, 2, 3, 4}), all - names({5}),
       [](const Layout& l) {
         return Regions{{l.headers[4], l.headers[5]}};
       },
       true, true},
      // Bytes in front that are no program: damage, not a self-extractor.
      {"garbage prepended", [](const Layout& l) { return garbage(300) + l.bytes; }, Names{}, all,
       [](const Layout&) {
         // These offsets are those of the damaged file, where the first member now starts at 300.
         return Regions{{0, 300}};
       },
       true, true},
      {"the first header's method", [&](const Layout& l) { return overwrite(l.bytes, 2, "XXXXX"); }, Names{},
       all - names({1}),
       [](const Layout& l) {
         // The first header starts at 0, so the stretch covers member 1 whole, up to header 2.
         return Regions{{0, l.headers[1]}};
       },
       true, true},
      {"the first header's start", [&](const Layout& l) { return overwrite(l.bytes, 0, "XXXXXXX"); }, Names{},
       all - names({1}),
       [](const Layout& l) {
         return Regions{{0, l.headers[1]}};
       },
       true, true},
      {"a program in front", [](const Layout& l) { return "MZ" + garbage(300) + l.bytes; }, all, all,
       [](const Layout&) { return Regions{}; }, false, false},
      {"a script in front", [](const Layout& l) { return "#!/bin/sh\nexit 0\n" + l.bytes; }, all, all,
       [](const Layout&) { return Regions{}; }, false, false},
      {"garbage appended", [](const Layout& l) { return l.bytes + garbage(300); }, all, all,
       [](const Layout&) { return Regions{}; }, false, false},
      {"padding appended", [](const Layout& l) { return l.bytes + std::string(511, '\0') + std::string(128, '\x1A'); },
       all, all, [](const Layout&) { return Regions{}; }, false, false},
      {"a second archive joined",
       [](const Layout& l) { return l.bytes + testsupport::rawLevel2Archive(members("g", 2)); }, all,
       all + names({1, 2}, "g"), [](const Layout&) { return Regions{}; }, true, true},
  };
  // clang-format on
  const std::vector<std::pair<int, std::function<std::string(const std::vector<RawMember>&)>>> levels = {
      {0, testsupport::rawLevel0Archive}, {1, testsupport::rawLevel1Archive}, {2, testsupport::rawLevel2Archive}};
  // The prefix n keeps the added file from replacing a member and is one that listed() knows.
  testsupport::writeFile(scratch_.path() / "n1.txt", "new");

  for (const auto& [level, build] : levels) {
    const Layout intact = layoutOf(scratch_.path() / "intact.lzh", build(members("f", 6)));
    // The rows index headers up to 5, so a wrong count has to stop the test here.
    ASSERT_EQ(intact.headers.size(), 6u);
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(d.what) + " at level " + std::to_string(level));
      const std::string bytes = d.make(intact);
      const std::string archive = path("d.lzh");
      // `d` and `u` may rewrite the archive, so the damaged bytes are put back after each of them.
      const auto fresh = [&] { testsupport::writeFile(archive, bytes); };
      fresh();
      // The joined archive shows why this is separate from chainBroken: a plain run fails there,
      // but -s1 reaches all eight members, skips nothing and succeeds.
      const bool lossless = d.skipped(intact).empty();
      for (const bool salvage : {false, true}) {
        SCOPED_TRACE(salvage ? "-s1" : "without -s1");
        const std::string s = salvage ? " -s1" : "";
        const Names& reached = salvage ? d.salvaged : d.plain;
        const bool fails = salvage ? !lossless : d.chainBroken;

        const auto list = callUnlha("l" + s + " " + archive);
        EXPECT_EQ(list.result, fails ? UNLHA_E_CORRUPT : UNLHA_OK) << list.output;
        EXPECT_EQ(listed(list.output), reached) << list.output;
        EXPECT_EQ(regions(list.output), salvage ? d.skipped(intact) : Regions{}) << list.output;
        EXPECT_EQ(testsupport::firstLine(list.output).find("unlha -s1") != std::string::npos, !salvage && d.hint)
            << list.output;

        const auto test = callUnlha("t" + s + " " + archive);
        // `l` reads no data, so a member with bad data leaves its result at UNLHA_OK while `t`
        // gives UNLHA_E_CRC. In the other rows both give the same result.
        EXPECT_EQ(test.result, !d.badData.empty() && !fails ? UNLHA_E_CRC : list.result) << test.output;
        // Members with bad data count as tested: the first row still expects 6 here, with 1
        // damaged.
        EXPECT_NE(test.output.find(std::to_string(reached.size()) + " 個のファイルを検査しました"), std::string::npos)
            << test.output;
        if (!d.badData.empty()) {
          EXPECT_NE(test.output.find("破損 1 個"), std::string::npos) << test.output;
        }

        const fs::path target = scratch_.path() / (salvage ? "x-s1" : "x");
        // The rows share these folders, so files from the row before would be counted as
        // extracted.
        fs::remove_all(target);
        callUnlha("x" + s + " " + archive + " " + target.string() + "/");
        // A member whose data fails the check must leave no file behind.
        EXPECT_EQ(filesIn(target), reached - d.badData);

        // d and u: refused where the chain is broken, unless -s1 rebuilds.
        for (const std::string& rewrite :
             {"d" + s + " " + archive + " f2.txt", "u" + s + " " + archive + " " + path("n1.txt")}) {
          SCOPED_TRACE(rewrite);
          const auto call = callUnlha(rewrite);
          const bool refused = d.chainBroken && !salvage;
          // A rebuild that had to drop something still returns UNLHA_E_CORRUPT, so the result
          // alone does not tell a refusal from a rebuild; the checks below do.
          EXPECT_EQ(call.result, refused || fails ? UNLHA_E_CORRUPT : UNLHA_OK) << call.output;
          if (refused) {
            // A refusal must leave the archive as it was, byte for byte.
            EXPECT_EQ(testsupport::readFile(archive), bytes);
            EXPECT_NE(testsupport::firstLine(call.output).find("unlha -s1 で直せます"), std::string::npos)
                << call.output;
          } else {
            // Listed without -s1 on purpose: the rebuilt archive has to have an unbroken chain.
            const auto after = callUnlha("l " + archive);
            EXPECT_EQ(after.result, UNLHA_OK) << after.output;
            EXPECT_EQ(listed(after.output), rewrite[0] == 'd' ? reached - names({2}) : reached + names({1}, "n"));
          }
          fresh();
        }
      }
    }
  }
}

// 500 zero bytes inside a packed member's data: that member is damaged (not
// cut short), and t and x go on with the others and end with the totals.
TEST_F(DamagedArchives, DamagedPackedDataIsOneDamagedMemberAndTheOthersGoOn) {
  for (int i = 1; i <= 3; ++i)
    testsupport::writeFile(scratch_.path() / ("f" + std::to_string(i) + ".txt"), text(i, 20000));
  const std::string archive = path("packed.lzh");
  ASSERT_EQ(callUnlha("a " + archive + " " + path("f1.txt") + " " + path("f2.txt") + " " + path("f3.txt")).result,
            UNLHA_OK);
  // Writes the same bytes back to the archive and gets the header offsets on the way.
  const Layout intact = layoutOf(archive, testsupport::readFile(archive));
  std::string bytes = intact.bytes;
  // The 500 bytes must end before the third header; reaching it would break the chain and turn
  // this into another kind of damage.
  bytes.replace((intact.headers[1] + intact.headers[2]) / 2, 500, std::string(500, '\0'));
  testsupport::writeFile(archive, bytes);

  const auto test = callUnlha("t " + archive);
  EXPECT_NE(test.result, UNLHA_OK);
  const std::string first = testsupport::firstLine(test.output);
  // Zeros may stop the decoder or merely decode to wrong bytes, so either message will do. The
  // exact result is left open too, but `x` must give the same one as `t`.
  EXPECT_TRUE(first == "データが壊れています: f2.txt" || first == "CRC エラー: f2.txt") << test.output;
  EXPECT_NE(test.output.find("3 個のファイルを検査しました"), std::string::npos) << test.output;
  EXPECT_NE(test.output.find("正常 2 個、破損 1 個。"), std::string::npos) << test.output;

  const auto extract = callUnlha("x " + archive + " " + path("out") + "/");
  EXPECT_EQ(extract.result, test.result) << extract.output;
  // `t` counts the three members it tested, `x` only the two files it extracted.
  EXPECT_NE(extract.output.find("2 個のファイルを解凍しました"), std::string::npos) << extract.output;
  EXPECT_NE(extract.output.find("正常 2 個、破損 1 個。"), std::string::npos) << extract.output;
  EXPECT_EQ(filesIn(scratch_.path() / "out"), names({1, 3}));
}

// A member whose data is an archive of its own: its headers stay data while
// the chain around it is intact, with salvage too.
TEST_F(DamagedArchives, AnArchiveStoredAsAMemberIsNotSplit) {
  const std::string inner = testsupport::rawLevel2Archive(members("n", 2));
  const std::string archive = path("outer.lzh");
  testsupport::writeFile(archive, testsupport::rawLevel0Archive(
                                      {rawFile("f1.txt", "one"), rawFile("f2.txt", inner), rawFile("f3.txt", "3")}));
  for (const char* command : {"l ", "l -s1 "}) {
    SCOPED_TRACE(command);
    const auto call = callUnlha(command + archive);
    EXPECT_EQ(call.result, UNLHA_OK) << call.output;
    // Splitting f2.txt would add n1.txt and n2.txt to this set.
    EXPECT_EQ(listed(call.output), names({1, 2, 3})) << call.output;
  }
}

// One header damaged among 100,000: without -s1 the test stops there and
// says so; with it the other 99,999 are tested and a rebuild keeps them.
TEST_F(DamagedArchives, OneHeaderAmongAHundredThousandMembers) {
  constexpr int kMembers = 100000;
  std::vector<RawMember> many;
  for (int i = 0; i < kMembers; ++i) many.push_back(rawFile("m" + std::to_string(i), std::to_string(i % 10)));
  const Layout intact = layoutOf(scratch_.path() / "many.lzh", testsupport::rawLevel2Archive(many));
  ASSERT_EQ(intact.headers.size(), static_cast<size_t>(kMembers));
  // This is m50000, with m0 to m49999 before it, hence the 50000 members tested without -s1.
  const uint64_t damaged = intact.headers[kMembers / 2];
  std::string bytes = intact.bytes;
  // Six bytes from offset 3 cover the rest of the method id and the first two bytes of the packed
  // size.
  bytes.replace(damaged + 3, 6, "XXXXXX");
  const std::string archive = path("many.lzh");
  testsupport::writeFile(archive, bytes);

  const auto plain = callUnlha("t " + archive);
  EXPECT_EQ(plain.result, UNLHA_E_CORRUPT) << plain.output;
  EXPECT_NE(plain.output.find("50000 個のファイルを検査しました"), std::string::npos) << plain.output;
  EXPECT_NE(testsupport::firstLine(plain.output).find("unlha -s1"), std::string::npos) << plain.output;

  const auto salvaged = callUnlha("t -s1 " + archive);
  EXPECT_EQ(salvaged.result, UNLHA_E_CORRUPT) << salvaged.output;
  EXPECT_NE(salvaged.output.find("99999 個のファイルを検査しました"), std::string::npos) << salvaged.output;
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(regions(salvaged.output), (Regions{{damaged, intact.headers[kMembers / 2 + 1]}})) << salvaged.output;

  EXPECT_EQ(callUnlha("d " + archive + " m0").result, UNLHA_E_CORRUPT);
  EXPECT_EQ(testsupport::readFile(archive), bytes);
  // The result reports the lost member, yet the rebuild is done: 100,000 less the damaged member
  // and m0 leaves the 99,998 tested next.
  EXPECT_EQ(callUnlha("d -s1 " + archive + " m0").result, UNLHA_E_CORRUPT);
  const auto rebuilt = callUnlha("t " + archive);
  EXPECT_EQ(rebuilt.result, UNLHA_OK) << rebuilt.output;
  EXPECT_NE(rebuilt.output.find("99998 個のファイルを検査しました"), std::string::npos) << rebuilt.output;
}

}  // namespace
