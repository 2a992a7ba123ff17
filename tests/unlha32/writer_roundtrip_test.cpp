// Archives the writer makes read back through our reader with every field
// intact, at each header level, and through the independent tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "base/error.h"
#include "format/header.h"
#include "format/names.h"
#include "unlha/process.h"
#include "unlha/scratch_dir.h"

namespace {

using lha::Member;
using lha::MemberKind;

// What to write and also what to expect: writeArchive turns a list of these into an archive, and
// the tests hold what the reader or an outside tool gives back against the same list. `mode` has
// permission bits only, without the file type.
struct Entry {
  std::string path;
  MemberKind kind;
  std::string content;  // file data, or the link target
  uint16_t mode;
};

std::string patterned(size_t size, uint32_t seed) {
  // Text-like but not trivially repetitive, so it neither vanishes under
  // compression nor stays the same size.
  std::string s;
  s.reserve(size);
  // The same seed always gives the same text. Unsigned arithmetic wraps, so the overflow is well
  // defined. The number comes from the upper bits because the low bits of such a generator repeat
  // after a short cycle.
  uint32_t x = seed;
  while (s.size() < size) {
    x = x * 1103515245 + 12345;
    s += "word" + std::to_string((x >> 16) % 97) + ((x & 0x100) ? " " : "\n");
  }
  // The loop stops only after a whole word, so it can overshoot; this cuts the text to exactly
  // `size`.
  s.resize(size);
  return s;
}

std::string noise(size_t size) {
  std::string s(size, '\0');
  // A fixed start that must not be zero, since shifts and XORs would then give zeros for ever. The
  // result hardly compresses, which is what makes the writer store it.
  uint64_t x = 88172645463325252ull;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x);
  }
  return s;
}

const int64_t kTime = 1700000000;  // an even second, so level 0/1 DOS times hold it too

std::vector<Entry> sampleEntries() {
  // Folders come before what they contain. The link target is relative to "dir", so it leads to
  // hello.txt at the top once extracted.
  return {
      {"hello.txt", MemberKind::File, "hello world\n", 0644},
      {"empty", MemberKind::File, "", 0600},
      {"dir", MemberKind::Directory, "", 0755},
      {"dir/sub", MemberKind::Directory, "", 0700},
      {"dir/sub/big.txt", MemberKind::File, patterned(2500000, 7), 0644},
      {"dir/noise.bin", MemberKind::File, noise(300000), 0640},
      {"dir/link", MemberKind::Symlink, "../hello.txt", 0777},
  };
}

void writeArchive(const std::string& path, const std::vector<Entry>& entries, const lha::WriterOptions& options) {
  lha::ArchiveWriter writer(path, options);
  for (const Entry& e : entries) {
    Member m;
    // The fields common to all kinds are set first; the branches add only the size or the link
    // target.
    m.path = e.path;
    m.mtime = kTime;
    m.unixMode = e.mode;
    m.kind = e.kind;
    if (e.kind == MemberKind::File) {
      // The size is set before addFile, and the source reads straight from the entry's content.
      m.originalSize = e.content.size();
      lha::MemorySource source(e.content);
      writer.addFile(m, source);
    } else if (e.kind == MemberKind::Directory) {
      writer.addDirectory(m);
    } else {
      m.linkTarget = e.content;
      writer.addSymlink(m);
    }
  }
  // Needed before anyone reads the file back; callers get a complete archive.
  writer.finish();
}

struct ReadBack {
  Member member;
  std::string content;
};

std::vector<ReadBack> readArchive(const std::string& path) {
  std::vector<ReadBack> out;
  lha::ArchiveReader reader(path);
  Member m;
  while (reader.next(m)) {
    lha::VectorSink sink;
    // Folders and links are extracted too, although the tests compare content only for files.
    reader.extract(sink);
    out.push_back({m, std::string(sink.bytes.begin(), sink.bytes.end())});
  }
  return out;
}

class WriterRoundTrip : public ::testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(WriterRoundTrip, EveryEntryReadsBackAsWritten) {
  // The order is that of the Combine call at the bottom, level then method; the writer options
  // take them the other way round.
  const auto [level, method] = GetParam();
  testsupport::ScratchDir dir;
  const std::string archive = (dir / "a.lzh").string();
  const auto entries = sampleEntries();
  writeArchive(archive, entries, {method, level});

  const auto back = readArchive(archive);
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const Member& m = back[i].member;
    SCOPED_TRACE(e.path);
    EXPECT_EQ(m.path, e.path);
    EXPECT_EQ(m.kind, e.kind);
    EXPECT_EQ(m.headerLevel, level);
    EXPECT_EQ(m.osId, 'U');
    EXPECT_EQ(m.mtime, kTime);
    // A missing mode ends the test here, before the next line would read an empty optional.
    ASSERT_TRUE(m.unixMode.has_value());
    // Drops the file type bits that a stored mode may have: 0100644 becomes 0644.
    EXPECT_EQ(*m.unixMode & 07777, e.mode);
    if (e.kind == MemberKind::File) {
      EXPECT_EQ(back[i].content, e.content);
      EXPECT_EQ(m.originalSize, e.content.size());
      // What does not shrink is stored.
      if (m.method != "-lh0-") {
        EXPECT_LT(m.packedSize, m.originalSize);
      }
      // These must be stored: noise does not shrink, an empty file cannot, and -lh0- asks for it.
      // Text under -lh5- may have either method here, but if packed it must be smaller.
      if (e.path == "dir/noise.bin" || e.path == "empty" || method == "-lh0-") {
        EXPECT_EQ(m.method, "-lh0-");
      }
    } else {
      EXPECT_EQ(m.method, "-lhd-");
    }
    if (e.kind == MemberKind::Symlink) {
      EXPECT_EQ(m.linkTarget, e.content);
    }
  }
}

// Three levels by two methods make six runs.
INSTANTIATE_TEST_SUITE_P(LevelsAndMethods, WriterRoundTrip,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(std::string("-lh0-"), std::string("-lh5-"))));

TEST(WriterNames, CodePage932WhereItHoldsTheNameElseUtf8) {
  struct Case {
    std::string name;
    bool cp932;
  } cases[] = {
      {"日本語のファイル.txt", true},
      {"表示.txt", true},      // second byte 0x5C, the backslash
      {"ｶﾀｶﾅ.txt", true},      // half-width katakana
      {"naïve-😀.txt", false},  // no form in code page 932
      {"plain.txt", true},
  };
  for (int level : {0, 1, 2}) {
    testsupport::ScratchDir dir;
    const std::string archive = (dir / "names.lzh").string();
    std::vector<Entry> entries;
    // The file sits in a folder, so a 0x5C inside a character must not be taken for another
    // separator.
    for (const auto& c : cases) entries.push_back({"d/" + c.name, MemberKind::File, c.name, 0644});
    writeArchive(archive, entries, {"-lh0-", level});
    const std::string bytes = testsupport::readFile(archive);
    const auto back = readArchive(archive);
    ASSERT_EQ(back.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name + " level " + std::to_string(level));
      EXPECT_EQ(back[i].member.path, "d/" + cases[i].name);
      // nameFromUtf8 gives the bytes expected in the archive: code page 932, or the UTF-8
      // unchanged if a character has no place there.
      const std::string stored = lha::nameFromUtf8(cases[i].name);
      // A changed name shows that it was converted. Plain ASCII is the same in both forms, so
      // "plain.txt" is let through by name.
      EXPECT_EQ(stored != cases[i].name || cases[i].name == "plain.txt", cases[i].cp932);
      EXPECT_NE(bytes.find(stored), std::string::npos);
    }
  }
}

TEST(WriterHeaders, SixtyFourBitSizesWhereThirtyTwoBitsCannotHoldThem) {
  Member m;
  m.path = "dir/huge.bin";
  m.method = "-lh5-";
  // Neither size fits in 32 bits. Cut down, 5 GiB would read as 1 GiB and the packed size as
  // 12345, so a lost upper half shows in the comparison.
  m.originalSize = 5ull << 30;
  m.packedSize = (4ull << 30) + 12345;
  m.crc = 0xBEEF;
  m.mtime = kTime;
  m.unixMode = 0644;
  {
    const int level = 2;
    const std::vector<uint8_t> header = lha::buildHeader(m, level, true);
    // Serves the header from memory: nothing past its end, and a short count where a read runs
    // over it. The gigabytes of packed data need not exist, as parsing asks only for the header.
    const lha::ReadAt read = [&](uint64_t offset, uint8_t* data, size_t size) -> size_t {
      if (offset >= header.size()) return 0;
      const size_t n = std::min<size_t>(size, header.size() - offset);
      std::copy_n(header.begin() + static_cast<ptrdiff_t>(offset), n, data);
      return n;
    };
    const auto parsed = lha::parseHeader(read, 0);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->originalSize, m.originalSize);
    EXPECT_EQ(parsed->packedSize, m.packedSize);
    EXPECT_EQ(parsed->dataOffset, header.size());
    EXPECT_EQ(parsed->crc, m.crc);
    EXPECT_EQ(parsed->path, m.path);
    // The provisional header has the final one's length.
    Member provisional = m;
    // The flag, not the values, decides on the 64-bit form, so a header with a packed size and CRC
    // of 0 is as long as the final one. It can then be overwritten in place without moving the
    // data behind it.
    provisional.packedSize = provisional.crc = 0;
    EXPECT_EQ(lha::buildHeader(provisional, level, true).size(), header.size());
  }
  // Readers of levels 0 and 1 take the sizes from the base header only.
  for (int level : {0, 1}) {
    // A try block rather than EXPECT_THROW, because the kind of the error is checked too.
    try {
      lha::buildHeader(m, level, true);
      ADD_FAILURE() << "level " << level << " took 64-bit sizes";
    } catch (const lha::Error& e) {
      EXPECT_EQ(e.kind(), lha::ErrorKind::Unsupported);
    }
  }
}

TEST(WriterHeaders, LevelTwoHeaderNeverHasALowSizeByteOfZero) {
  // Name lengths around one 256-byte step of the header size.
  for (size_t n = 200; n < 260; ++n) {
    Member m;
    m.path = std::string(n, 'x');
    m.unixMode = 0644;
    const auto header = lha::buildHeader(m, 2, false);
    SCOPED_TRACE(n);
    EXPECT_NE(header.size() & 0xFF, 0u);
    // The field must count the padding as well: a header brought to 257 bytes starts 01 01.
    EXPECT_EQ(header[0] | (header[1] << 8), header.size());
  }
}

// ---- the independent tools ----

struct Oracle {
  std::string tool;
  std::vector<std::string> list;     // the archive is appended
  std::vector<std::string> extract;  // likewise; run in the target folder
};

std::vector<Oracle> oracles() {
  // The archive goes last, right after -f for bsdtar, which takes the next word as the file name.
  // The -y answers any question 7zz might ask, so the test does not wait for input.
  return {
      {"lha", {"lha", "l"}, {"lha", "xq"}},
      {"7zz", {"7zz", "l"}, {"7zz", "x", "-y"}},
      {"bsdtar", {"bsdtar", "-tvf"}, {"bsdtar", "-xf"}},
  };
}

TEST(WriterOracles, IndependentToolsListAndExtractOurArchives) {
  std::vector<Entry> entries = sampleEntries();
  // A name that gives a level 2 header of 256 bytes before padding.
  entries.push_back({std::string(213, 'p') + ".txt", MemberKind::File, "padded\n", 0644});
  for (int level : {0, 1, 2}) {
    for (const Oracle& oracle : oracles()) {
      // Moves on to the next tool; GTEST_SKIP would leave the whole test.
      if (!testsupport::haveTool(oracle.tool)) {
        std::printf("skipping %s: not installed\n", oracle.tool.c_str());
        continue;
      }
      SCOPED_TRACE(oracle.tool + " level " + std::to_string(level));
      testsupport::ScratchDir dir;
      const std::string archive = (dir / "o.lzh").string();
      std::vector<Entry> used;
      // Level 0 has the name inside a base header whose size is a single byte, so the
      // 217-character name is left out there. The checks below use `used`, not `entries`, for that
      // reason.
      for (const Entry& e : entries)
        if (level > 0 || e.path.size() < 200) used.push_back(e);
      writeArchive(archive, used, {"-lh5-", level});

      auto list = oracle.list;
      list.push_back(archive);
      const auto listed = testsupport::runTool(list);
      EXPECT_EQ(listed.status, 0) << listed.out << listed.err;
      for (const Entry& e : used) {
        // Only the last part is looked for, so tools may print folders in their own way. Without a
        // slash rfind gives npos, and npos + 1 is 0, which keeps the whole name.
        const std::string last = e.path.substr(e.path.rfind('/') + 1);
        EXPECT_NE(listed.out.find(last), std::string::npos) << last << "\n" << listed.out;
      }

      const auto out = dir / "out";
      std::filesystem::create_directory(out);
      auto extract = oracle.extract;
      extract.push_back(archive);
      // The tools unpack into the current folder, so they are run inside `out`.
      const auto extracted = testsupport::runTool(extract, out);
      EXPECT_EQ(extracted.status, 0) << extracted.out << extracted.err;
      for (const Entry& e : used) {
        const auto p = out / e.path;
        if (e.kind == MemberKind::File) {
          // Stops here with the tool's output if the file is missing, before trying to read it.
          ASSERT_TRUE(std::filesystem::exists(p)) << e.path << "\n" << extracted.out << extracted.err;
          EXPECT_TRUE(testsupport::readFile(p) == e.content) << e.path;
        } else if (e.kind == MemberKind::Directory) {
          EXPECT_TRUE(std::filesystem::is_directory(p)) << e.path;
        } else if (oracle.tool != "7zz") {  // 7zz makes a link a file holding the target
          std::error_code ec;
          // With an error code the call gives an empty path instead of throwing, so a missing link
          // shows up as a mismatch with the target.
          EXPECT_EQ(std::filesystem::read_symlink(p, ec).string(), e.content) << e.path;
        }
      }
    }
  }
}

TEST(WriterOracles, LhasaVerifiesEveryCrc) {
  if (!testsupport::haveTool("lha")) GTEST_SKIP() << "lha (lhasa) not installed";
  for (int level : {0, 1, 2}) {
    testsupport::ScratchDir dir;
    const std::string archive = (dir / "t.lzh").string();
    writeArchive(archive, sampleEntries(), {"-lh5-", level});
    // Tests the members without unpacking them to disk; a nonzero status counts as a failure at
    // that level.
    const auto tested = testsupport::runTool({"lha", "t", archive});
    EXPECT_EQ(tested.status, 0) << tested.out << tested.err;
  }
}

}  // namespace
