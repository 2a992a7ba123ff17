// Header forms the writer never makes but other tools do: level 3, extended
// headers of every kind, names split over the directory-name header, Windows
// times, unknown methods, an archive behind a self-extracting program.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "base/error.h"
#include "format/crc16.h"
#include "unlha/scratch_dir.h"

namespace {

// Little-endian bytes of v, lowest first: le(26, 2) gives 1A 00. Bits above the requested width
// are dropped without notice, so the caller picks a width that holds the value.
std::string le(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Serves both the header CRC and the CRC of a member's data, which use the same CRC-16.
uint16_t crcOf(const std::string& s) { return lha::crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// The body excludes the type byte and the size field that follows it; levelTwoOrThree adds both.
struct Ext {
  uint8_t type;
  std::string body;
};

// A level 2 or 3 header holding `exts`, followed by `data` stored as `method`.
std::string levelTwoOrThree(int level, const std::string& method, const std::string& data, std::vector<Ext> exts,
                            uint16_t mode = 0100644) {
  // Width of the size fields that chain the extended headers: four bytes at level 3, two at level
  // 2.
  const int w = level == 3 ? 4 : 2;
  // The CRC header goes first, its value zero for now, so that its two CRC bytes always lie at
  // base + 1 whatever headers the caller passes.
  exts.insert(exts.begin(), Ext{0x00, le(0, 2)});
  exts.push_back({0x50, le(mode, 2)});
  std::string tail;
  for (size_t i = 0; i < exts.size(); ++i) {
    tail += static_cast<char>(exts[i].type) + exts[i].body;
    // Each extended header ends with the size of the next one, counting that one's type byte, body
    // and own size field. A two-byte body at level 2 gives 1 + 2 + 2 = 5; after the last header a
    // 0 ends the chain.
    tail += le(i + 1 < exts.size() ? 1 + exts[i + 1].body.size() + w : 0, w);
  }
  // Length of the fixed part including the size of the first extended header: 24 common bytes plus
  // 2 at level 2, or plus 4 for the total and 4 for that size at level 3.
  const size_t base = level == 3 ? 32 : 26;
  // The total covers the header only, not the data. At level 2 with the single extra header {0x01,
  // "a"} it is 26 + 5 + 4 + 5 = 40.
  const size_t total = base + tail.size();
  // Level 2 opens with its total length in two bytes. Level 3 has the constant 4 there and puts
  // the total in four bytes after the common fields.
  std::string h = le(level == 3 ? 4 : total, 2) + method + le(data.size(), 4) + le(data.size(), 4) + le(1600000000, 4) +
                  std::string(1, 0x20) + std::string(1, static_cast<char>(level)) + le(crcOf(data), 2) + "U";
  if (level == 3)
    h += le(total, 4) + le(1 + exts[0].body.size() + w, 4);
  else
    h += le(1 + exts[0].body.size() + w, 2);
  h.resize(base);
  h += tail;
  // The CRC is taken over the whole header while its own field is still zero, so it must come
  // after every other change to h.
  const std::string crc = le(crcOf(h), 2);
  h.replace(base + 1, 2, crc);
  return h + data;
}

// One member as readAll saw it; error stays empty when the extraction succeeded.
struct ReadMember {
  lha::Member m;
  std::string data;
  std::string error;  // the cause's data: the method and the member
};

// Reads the members in file order. A failing extraction is recorded and the loop goes on to the
// next header, but an error from opening the file or from next() reaches the caller.
std::vector<ReadMember> readAll(const std::filesystem::path& file) {
  std::vector<ReadMember> out;
  lha::ArchiveReader reader(file.string());
  lha::Member m;
  while (reader.next(m)) {
    ReadMember r{m, {}, {}};
    lha::VectorSink sink;
    try {
      reader.extract(sink);
    } catch (const lha::Error& e) {
      r.error = e.method() + " " + e.member();
    }
    // Runs after a failure too, so data then holds whatever reached the sink before the error.
    r.data.assign(sink.bytes.begin(), sink.bytes.end());
    out.push_back(r);
  }
  return out;
}

TEST(ReaderFormats, LevelsTwoAndThreeWithNameDirectoryAndUnknownExtensions) {
  for (int level : {2, 3}) {
    SCOPED_TRACE(level);
    testsupport::ScratchDir dir;
    const std::string sjisName = "\x93\xfa\x96\x7b.txt";  // 日本 in code page 932
    // The directory header uses 0xFF as separator and comes after the name, yet must end up in
    // front of it. The 0x54 time must win over the 1600000000 in the fixed part.
    const std::string archive = levelTwoOrThree(level, "-lh0-", "payload",
                                                {{0x01, sjisName},
                                                 {0x02, std::string("top\xFFsub\xFF")},
                                                 {0x7E, "unknown kind, skipped"},
                                                 {0x3F, "a comment"},
                                                 {0x54, le(1700000000, 4)}}) +
                                std::string(1, '\0');
    testsupport::writeFile(dir / "a.lzh", archive);
    const auto members = readAll(dir / "a.lzh");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].m.path, "top/sub/日本.txt");
    EXPECT_EQ(members[0].m.headerLevel, level);
    EXPECT_EQ(members[0].m.mtime, 1700000000);
    EXPECT_EQ(members[0].data, "payload");
    EXPECT_EQ(members[0].error, "");
  }
}

TEST(ReaderFormats, SixtyFourBitSizeHeaderReplacesThe32BitFields) {
  testsupport::ScratchDir dir;
  // The 32-bit fields say 0; the 0x42 header gives the real sizes.
  std::string member = levelTwoOrThree(2, "-lh0-", "abc", {{0x01, "big"}, {0x42, le(3, 8) + le(3, 8)}});
  // Offset 7 follows the two size bytes and the five of the method; the eight bytes there are the
  // packed and the original size.
  member.replace(7, 8, std::string(8, '\0'));
  // The header CRC covered the old fields: recompute it.
  const size_t total = static_cast<uint8_t>(member[0]) | (static_cast<uint8_t>(member[1]) << 8);
  // The CRC field at 26 + 1 must be zero again before the sum is taken, as it was when the header
  // was built.
  member.replace(27, 2, le(0, 2));
  member.replace(27, 2, le(crcOf(member.substr(0, total)), 2));
  testsupport::writeFile(dir / "a.lzh", member);
  const auto members = readAll(dir / "a.lzh");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].m.originalSize, 3u);
  EXPECT_EQ(members[0].data, "abc");
}

TEST(ReaderFormats, UnknownMethodIsReportedAndTheRestStillReads) {
  testsupport::ScratchDir dir;
  const std::string archive = levelTwoOrThree(2, "-lh0-", "first", {{0x01, "a"}}) +
                              levelTwoOrThree(2, "-pm9-", "??????", {{0x01, "b"}}) +
                              levelTwoOrThree(2, "-lh0-", "third", {{0x01, "c"}});
  testsupport::writeFile(dir / "a.lzh", archive);  // no end marker: the file just ends
  const auto members = readAll(dir / "a.lzh");
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].data, "first");
  // The error text is method, space, member, so " b" matches the member's name and not a letter of
  // the method.
  EXPECT_NE(members[1].error.find("-pm9-"), std::string::npos);
  EXPECT_NE(members[1].error.find(" b"), std::string::npos);
  EXPECT_FALSE(lha::ArchiveReader::canDecode("-pm9-"));
  EXPECT_EQ(members[2].data, "third");
}

TEST(ReaderFormats, LevelOneWithWindowsTimeAndMsDosNames) {
  // Level 1 from an MS-DOS tool: capitals, backslashes, a Windows time stamp.
  const std::string data = "dos";
  const std::string name = "DIR\\FILE.TXT";
  // Three 64-bit times, of which only the middle one is set. It counts 100 ns steps from 1601,
  // hence the offset to 1970 and the factor of ten million. The closing zero size ends the chain.
  std::string ext =
      std::string(1, 0x41) + le(0, 8) + le(116444736000000000ull + 1700000000ull * 10000000, 8) + le(0, 8) + le(0, 2);
  // At level 1 the packed size includes the extended headers: 3 data bytes + 27 = 30. The 0x21 is
  // the MS-DOS time stamp, which the Windows time must override.
  std::string base = "-lh0-" + le(data.size() + ext.size(), 4) + le(data.size(), 4) + le(0x21, 4) +
                     std::string(1, 0x20) + std::string(1, 1) + std::string(1, static_cast<char>(name.size())) + name +
                     le(crcOf(data), 2) + "M" + le(ext.size(), 2);
  // The checksum is the byte sum modulo 256 of the base header without its first two bytes, the
  // length (37 here) and the sum itself.
  uint8_t sum = 0;
  for (unsigned char c : base) sum = static_cast<uint8_t>(sum + c);
  const std::string member =
      std::string(1, static_cast<char>(base.size())) + static_cast<char>(sum) + base + ext + data;
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "a.lzh", member + std::string(1, '\0'));
  const auto members = readAll(dir / "a.lzh");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].m.path, "dir/file.txt");
  EXPECT_EQ(members[0].m.mtime, 1700000000);
  EXPECT_EQ(members[0].m.osId, 'M');
  EXPECT_EQ(members[0].data, "dos");
}

TEST(ReaderFormats, ArchiveBehindASelfExtractingProgram) {
  testsupport::ScratchDir dir;
  const std::string archive = levelTwoOrThree(2, "-lh0-", "inside", {{0x01, "x.txt"}}) + std::string(1, '\0');
  // A program that mentions a method name itself, which must not be taken
  // for the first header.
  std::string program = "MZ" + std::string(70000, '\x90');
  // A method name sits two bytes into a header, so this looks like one starting at offset 1000.
  // The real header begins at 70002.
  program.replace(1000, 7, "xx-lh5-");
  testsupport::writeFile(dir / "sfx.exe", program + archive);
  const auto members = readAll(dir / "sfx.exe");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].m.path, "x.txt");
  EXPECT_EQ(members[0].data, "inside");

  // No archive: a plain program, and one crafted so that every 24 bytes look
  // like the start of a header (the scan must stay quick).
  std::string crafted = "MZ";
  while (crafted.size() < (3u << 20)) crafted += std::string("\xFF\x00-lh5-", 7) + std::string(17, '\0');
  for (const std::string& bytes : {program, crafted}) {
    testsupport::writeFile(dir / "none.bin", bytes);
    try {
      // The constructor itself must throw; no call to next() is needed to learn that there is no
      // archive.
      lha::ArchiveReader reader((dir / "none.bin").string());
      ADD_FAILURE() << "found an archive in a file without one";
    } catch (const lha::Error& e) {
      EXPECT_EQ(e.kind(), lha::ErrorKind::Corrupt);
    }
  }
}

TEST(ReaderFormats, SecondReaderStartsAtAMembersHeaderOffset) {
  testsupport::ScratchDir dir;
  std::string archive;
  // Each name doubles as the member's data, so the path and the extracted bytes both show which
  // member was read.
  for (const char* n : {"one", "two", "three"}) archive += levelTwoOrThree(2, "-lh0-", n, {{0x01, n}});
  testsupport::writeFile(dir / "a.lzh", archive + std::string(1, '\0'));
  const auto members = readAll(dir / "a.lzh");
  ASSERT_EQ(members.size(), 3u);
  // The offset comes from the first reader's walk; the new reader starts there, and its first
  // next() yields "two" without passing over "one".
  lha::ArchiveReader second((dir / "a.lzh").string(), members[1].m.headerOffset);
  lha::Member m;
  ASSERT_TRUE(second.next(m));
  EXPECT_EQ(m.path, "two");
  lha::VectorSink sink;
  second.extract(sink);
  EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), "two");
}

TEST(ReaderFormats, EmptyArchives) {
  testsupport::ScratchDir dir;
  // A file of no bytes and a lone end marker both read as an archive without members, not as an
  // error.
  for (const std::string& bytes : {std::string(), std::string(1, '\0')}) {
    testsupport::writeFile(dir / "e.lzh", bytes);
    EXPECT_TRUE(readAll(dir / "e.lzh").empty());
  }
  lha::ArchiveWriter writer((dir / "w.lzh").string(), {});
  writer.finish();
  // A writer that was given no members still writes the end marker.
  EXPECT_EQ(testsupport::readFile(dir / "w.lzh"), std::string(1, '\0'));
}

TEST(ReaderFormats, ReadersOnSeveralThreadsDecodeTheSameArchive) {
  // Members of several methods, written here so the test needs no corpus.
  testsupport::ScratchDir dir;
  const auto path = dir / "m.lzh";
  std::vector<std::string> contents;
  {
    // The writer lives in its own block, so it is finished and destroyed before any reader opens
    // the file.
    lha::ArchiveWriter writer(path.string(), {"-lh7-", 2});
    for (int i = 0; i < 12; ++i) {
      std::string text;
      for (int k = 0; k < 20000; ++k) text += std::to_string((k * (i + 3)) % 1013) + (k % 9 ? "," : "\n");
      contents.push_back(text);
      lha::Member m;
      m.path = "part" + std::to_string(i);
      m.originalSize = text.size();
      lha::MemorySource source(text);
      writer.addFile(m, source);
    }
    writer.finish();
  }
  const auto members = readAll(path);
  ASSERT_EQ(members.size(), contents.size());
  std::vector<std::string> results(members.size());
  std::vector<std::thread> threads;
  // t is captured by value, since the loop changes it while the threads run.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes every fourth member: thread 1 gets 1, 5 and 9. No two threads write the
      // same element of results, which keeps its size, so no lock is needed.
      for (size_t i = t; i < members.size(); i += 4) {
        lha::ArchiveReader reader(path.string(), members[i].m.headerOffset);
        lha::Member m;
        // A member that is not found leaves its result empty, and the comparison at the end fails
        // for it.
        if (!reader.next(m)) continue;
        lha::VectorSink sink;
        reader.extract(sink);
        results[i].assign(sink.bytes.begin(), sink.bytes.end());
      }
    });
  for (auto& t : threads) t.join();
  // Comparing inside EXPECT_TRUE makes a failure print the member's index rather than two long
  // texts.
  for (size_t i = 0; i < contents.size(); ++i) EXPECT_TRUE(results[i] == contents[i]) << i;
}

}  // namespace
