// Header forms of tools that store things their own way, and the near misses
// that must still read the ordinary way or be refused: letter case by OS ID,
// 0xFF between folders, the OS-9/68K level-2 size, MacBinary wrappers,
// PMarc's comments and padding, OS/2's folder members.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/error.h"
#include "format/crc16.h"
#include "format/macbinary.h"
#include "format/names.h"
#include "unlha/scratch_dir.h"

namespace {

// Builds small archives byte by byte, runs them through the real reader, and checks the path,
// comment, kind and data that come back, or that an lha::Error is thrown. The little-endian and
// checksum helpers feed one builder per header level, which returns a member with its header and
// data but no end mark; the tests add the closing zero byte or some other ending. readArchive puts
// the bytes in a scratch file and collects the members. The MacBinary tests first call the wrapper
// check directly on built streams, then put such streams inside members.
std::string le(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// The braces build the string from four chars, so zero bytes are kept: 300 gives 00 00 01 2C.
// MacBinary numbers are big-endian, unlike those of the archive headers.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

uint16_t crcOf(const std::string& s) { return lha::crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Puts the size byte and the sum of the bytes modulo 256 in front of a level 0 or 1 base header.
// The size leaves out these two bytes and must fit in one, so `base` may be at most 255 bytes
// long.
std::string withChecksum(std::string base) {
  uint8_t sum = 0;
  for (unsigned char c : base) sum = static_cast<uint8_t>(sum + c);
  return std::string(1, static_cast<char>(base.size())) + static_cast<char>(sum) + base;
}

struct Ext {
  uint8_t type;
  std::string body;
};

// Extended headers as a chain: each followed by the next one's size.
std::string chain(const std::vector<Ext>& exts) {
  std::string s;
  // A size counts the type byte, the body and the two bytes of the next size, hence body + 3; the
  // last one gets 0. The first header's own size is not in the chain: level1 and level2 write it
  // at the end of their fixed part. A lone "FILE.TXT" is 8 + 3 = 11 bytes.
  for (size_t i = 0; i < exts.size(); ++i)
    s += static_cast<char>(exts[i].type) + exts[i].body + le(i + 1 < exts.size() ? exts[i + 1].body.size() + 3 : 0, 2);
  return s;
}

// A stored member at level 0: the name field as given, then `area`.
std::string level0(const std::string& name, const std::string& data, const std::string& area = "",
                   const std::string& method = "-lh0-", uint8_t attribute = 0x20) {
  // Both sizes are equal because the data is stored. The area comes after the CRC but still inside
  // the base header, so the size byte and the checksum cover it.
  return withChecksum(method + le(data.size(), 4) + le(data.size(), 4) + le(0x5A210000, 4) +
                      static_cast<char>(attribute) + '\0' + static_cast<char>(name.size()) + name + le(crcOf(data), 2) +
                      area) +
         data;
}

std::string level1(const std::string& name, const std::string& data, char osId, const std::vector<Ext>& exts = {}) {
  const std::string tail = chain(exts);
  // At level 1 the first size field counts the extended headers along with the data, while the
  // second counts the data alone. With the folder "SUBDIR\xFFSUBDIR2\xFF" the chain is 15 + 3 = 18
  // bytes, so for "x" the fields hold 19 and 1.
  return withChecksum("-lh0-" + le(data.size() + tail.size(), 4) + le(data.size(), 4) + le(0x5A210000, 4) + '\x20' +
                      '\1' + static_cast<char>(name.size()) + name + le(crcOf(data), 2) + osId +
                      le(exts.empty() ? 0 : exts[0].body.size() + 3, 2)) +
         tail + data;
}

// Level 2 with the size field off by `sizeError` and `padding` bytes after
// the chain.
std::string level2(const std::string& data, char osId, const std::vector<Ext>& exts, int sizeError = 0,
                   size_t padding = 0) {
  const std::string tail = chain(exts) + std::string(padding, '\0');
  // The fixed part is 26 bytes: 2 for the size, 5 for the method, 12 for sizes and time, 2 for
  // attribute and level, 2 for the CRC, 1 for the OS ID and 2 for the first extended size.
  const size_t total = 26 + tail.size();
  // Only the written size is shifted by `sizeError`; the bytes themselves stay where they are, so
  // the data still begins at `total`.
  return le(static_cast<uint64_t>(static_cast<int>(total) + sizeError), 2) + "-lh0-" + le(data.size(), 4) +
         le(data.size(), 4) + le(1600000000, 4) + '\x20' + '\2' + le(crcOf(data), 2) + osId +
         le(exts.empty() ? 0 : exts[0].body.size() + 3, 2) + tail + data;
}

struct ReadMember {
  lha::Member m;
  std::string data;
};

// Extracts every member as well as listing it, so damage in the data shows up too. An lha::Error
// from the reader passes through to the caller, which the EXPECT_THROW checks count on.
std::vector<ReadMember> readArchive(const std::string& bytes) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "a.lzh", bytes);
  std::vector<ReadMember> out;
  lha::ArchiveReader reader((dir / "a.lzh").string());
  lha::Member m;
  while (reader.next(m)) {
    lha::VectorSink sink;
    reader.extract(sink);
    out.push_back({m, std::string(sink.bytes.begin(), sink.bytes.end())});
  }
  return out;
}

// Adds the zero byte that ends an archive and gives the first member's path. at() throws if
// nothing was read, so a missing member fails the test.
std::string path(const std::string& archive) { return readArchive(archive + std::string(1, '\0')).at(0).m.path; }

// The explicit length 2 keeps the NUL after the letter, which a plain C string would lose. The
// areas differ in length as well as in their first letter: 12 bytes here, 16 for 'K' and 22 for
// '9'.
const std::string kUnixArea = std::string("U\0", 2) + le(1600000000, 4) + le(0100644, 2) + le(0, 4);
const std::string kOs9_68kArea = std::string("K\0", 2) + le(1, 4) + le(1, 4) + le(3, 2) + le(0, 4);
// The OS-9 (6809) area: the attribute byte 0xCC at 9, the time stored twice.
std::string os9Area() {
  std::string a = "9" + std::string(21, '\0');
  a[1] = a[17] = 0x12;
  a[2] = a[18] = 0x34;
  a[9] = static_cast<char>(0xCC);
  return a;
}

// Level 0 has no OS ID, so its area decides: the U, K and 9 areas keep the case, while no area or
// an unknown one lowers it. From level 1 up the ID decides: M, 2 and a are lowered, the others
// here are not. One small letter anywhere in the path, folder included, leaves all of it alone, as
// "Sub/HELLO.TXT" shows.
TEST(ReaderVariants, NamesInCapitalsAreLowerCasedOnlyForSystemsThatStoredThem) {
  // Converted to Shift-JIS, the form a name has in the archive. 0xFF is not a byte of any
  // double-byte character there, so splitting at it cannot cut one in half.
  const std::string sjis = lha::nameFromUtf8("日本語");
  struct Case {
    const char* what;
    std::string archive;
    std::string path;
  };
  // The literal "a\xFF" "b.txt" is in two pieces because b is a hex digit and would otherwise be
  // read as part of the escape.
  const std::vector<Case> cases = {
      {"level 0, no OS area", level0("SUBDIR\\HELLO.TXT", "x"), "subdir/hello.txt"},
      {"level 0, '/' separators", level0("SUBDIR/SUBDIR2/HELLO.TXT", "x"), "subdir/subdir2/hello.txt"},
      {"level 0, a small letter somewhere", level0("subdir\\subdir2\\HELLO.TXT", "x"), "subdir/subdir2/HELLO.TXT"},
      {"level 0, Unix area", level0("README", "x", kUnixArea), "README"},
      {"level 0, OS-9/68K area", level0("README", "x", kOs9_68kArea), "README"},
      {"level 0, OS-9 area", level0("README", "x", os9Area()), "README"},
      {"level 0, an area of no known system", level0("README", "x", std::string(5, 'z')), "readme"},
      {"level 1, MS-DOS", level1("FILE.TXT", "x", 'M'), "file.txt"},
      {"level 1, OS/2", level1("FILE.TXT", "x", '2'), "file.txt"},
      {"level 1, Atari", level1("GPL2", "x", 'a'), "gpl2"},
      {"level 1, Human68K", level1("GPL-2.GZ", "x", 'H'), "GPL-2.GZ"},
      {"level 1, LHark", level1("GPL-2", "x", ' '), "GPL-2"},
      {"level 1, Unix", level1("README", "x", 'U'), "README"},
      {"level 1, Macintosh", level1("README", "x", 'm'), "README"},
      {"level 1, MS-DOS, folders in capitals", level1("HELLO.TXT", "x", 'M', {{0x02, "SUBDIR\xFFSUBDIR2\xFF"}}),
       "subdir/subdir2/hello.txt"},
      {"level 1, MS-DOS, a small letter in the folder", level1("HELLO.TXT", "x", 'M', {{0x02, "Sub\xFF"}}),
       "Sub/HELLO.TXT"},
      {"level 2, OS/2", level2("x", '2', {{0x01, "FILE.TXT"}}), "file.txt"},
      {"level 2, Atari", level2("x", 'a', {{0x01, "FILE.TXT"}}), "file.txt"},
      {"level 2, Unix", level2("x", 'U', {{0x01, "FILE.TXT"}}), "FILE.TXT"},
      {"level 0, 0xFF between folders", level0("t\xFFsub\xFFhi.txt", "x", kUnixArea), "t/sub/hi.txt"},
      {"level 0, 0xFF, no area", level0("T\xFFSUB\xFFHI.TXT", "x"), "t/sub/hi.txt"},
      {"level 0, 0xFF and Shift-JIS", level0("t\xFF" + sjis + "\xFFmemo", "x"), "t/日本語/memo"},
      {"level 1, 0xFF in the name field",
       level1("a\xFF"
              "b.txt",
              "x", 'U'),
       "a/b.txt"},
  };
  // A wrong path names its case and the loop goes on to the next one.
  for (const Case& c : cases) EXPECT_EQ(path(c.archive), c.path) << c.what;
}

TEST(ReaderVariants, PmarcCommentsAndPadding) {
  // A -pm?- member's level-0 area is its comment, even where it starts like
  // a Unix area; 0x1A bytes after the last member end the archive.
  const std::string comment = "Unix? No: a comment.";
  // The second member has no comment, which shows that the first one's does not carry over
  // although readArchive reuses its Member.
  const std::string pmarc = level0("GPL-2.", "text", comment, "-pm0-") + level0("B.", "more", "", "-pm0-");
  // The archive may end with a zero byte and padding, with padding alone, or with nothing at all.
  // Taken as a header, a first byte of 0x1A would promise 26 more bytes, so the reader has to know
  // the padding for what it is.
  for (const std::string& end :
       {std::string(1, '\0') + std::string(50, '\x1A'), std::string(70, '\x1A'), std::string()}) {
    const auto members = readArchive(pmarc + end);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].m.path, "gpl-2.");
    EXPECT_EQ(members[0].m.comment, comment);
    // The capitals of "GPL-2." were lowered and no mode was set, so the comment's leading U was
    // not taken for a Unix area.
    EXPECT_FALSE(members[0].m.unixMode);
    EXPECT_EQ(members[0].data, "text");
    EXPECT_EQ(members[1].m.comment, "");
  }
  // The comment header of levels 1 and up.
  const auto members = readArchive(level2("x", 'U', {{0x01, "a.txt"}, {0x3F, "a note"}}) + std::string(1, '\0'));
  EXPECT_EQ(members.at(0).m.comment, "a note");
  // Padding that is not all 0x1A is a damaged header.
  EXPECT_THROW(readArchive(pmarc + std::string(20, '\x1A') + "x"), lha::Error);
}

TEST(ReaderVariants, Os9LevelTwoSizeTwoShortOnlyWithItsOsIdAndAnExactChain) {
  // These come to 5 + 7 + 8 = 20 bytes, so the true header size is 46 and "2 short" writes 44. The
  // data still starts at 46, where the chain ends.
  const std::vector<Ext> exts = {{0x50, le(3, 2)}, {0x51, le(0, 4)}, {0x01, "gpl-2"}};
  struct Case {
    const char* what;
    char osId;
    int sizeError;
    size_t padding;
    bool reads;
  };
  // One spare byte after the chain is accepted with a size that counts it (47), but two (48) are
  // refused. "1 too long" also writes 47, yet has no spare byte, so the size would take in the
  // first byte of the data.
  const Case cases[] = {
      {"OS-9/68K, 2 short", 'K', -2, 0, true},
      {"OS-9/68K, right", 'K', 0, 0, true},
      {"writers' padding byte", 'U', 0, 1, true},
      {"2 short with another OS ID", 'U', -2, 0, false},
      {"2 short, MS-DOS", 'M', -2, 0, false},
      {"OS-9/68K, 1 short", 'K', -1, 0, false},
      {"OS-9/68K, 3 short", 'K', -3, 0, false},
      {"OS-9/68K, 1 too long", 'K', 1, 0, false},
      {"chain ends 2 before the size", 'U', 0, 2, false},
  };
  for (const Case& c : cases) {
    const std::string archive = level2("data", c.osId, exts, c.sizeError, c.padding) + std::string(1, '\0');
    if (c.reads) {
      const auto members = readArchive(archive);
      ASSERT_EQ(members.size(), 1u) << c.what;
      EXPECT_EQ(members[0].m.path, "gpl-2") << c.what;
      // The right data proves that the reader found where it starts, even when the size field says
      // two bytes less.
      EXPECT_EQ(members[0].data, "data") << c.what;
    } else {
      EXPECT_THROW(readArchive(archive), lha::Error) << c.what;
    }
  }
}

TEST(ReaderVariants, OsTwoFolderMemberIsAFolder) {
  // LH/2 keeps a folder's extended attributes as a level-0 member with the
  // folder bit; the next member goes inside that folder.
  const std::string ea = le(8, 4) + "EAEA";
  const auto members =
      readArchive(level0("SUBDIR", ea, "", "-lh0-", 0x10) + level0("SUBDIR\\A.TXT", "a") + std::string(1, '\0'));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].m.kind, lha::MemberKind::Directory);
  EXPECT_EQ(members[0].m.path, "subdir");
  EXPECT_EQ(members[1].m.kind, lha::MemberKind::File);
  EXPECT_EQ(members[1].m.path, "subdir/a.txt");
}

// ---- MacBinary ----

struct Wrapper {
  std::string name = "gpl";
  uint32_t dataFork = 300;
  uint32_t resourceFork = 0;
  // MacBinary counts seconds from 1904, which puts 1970 at 2082844800. This value is above that;
  // the 1000 used in a near miss is far below.
  uint32_t modified = 3000000000u;  // 1999
};

std::string padded(std::string s) {
  // Rounds up to whole 128-byte blocks: 428 becomes 512, while an exact multiple or an empty
  // string stays as it is.
  s.resize((s.size() + 127) / 128 * 128, '\0');
  return s;
}

std::string macBinary(const Wrapper& w) {
  std::string head(128, '\0');
  head[1] = static_cast<char>(w.name.size());
  head.replace(2, w.name.size(), w.name);
  head.replace(0x41, 8, "????????");
  head.replace(0x53, 4, be32(w.dataFork));
  head.replace(0x57, 4, be32(w.resourceFork));
  head.replace(0x5B, 4, be32(w.modified));
  head.replace(0x5F, 4, be32(w.modified));
  std::string data(w.dataFork, 'd'), resource(w.resourceFork, 'r');
  // The data fork is padded only when a resource fork follows, since that one starts on a block
  // boundary. The end is left unpadded: forks of 100 and 50 give 128 + 128 + 50 = 306 bytes.
  return head + (w.dataFork && w.resourceFork ? padded(data) + resource : data + resource);
}

std::optional<lha::MacBinaryFork> forkOf(std::string stream, const std::string& fileName = "gpl") {
  // The stream is padded first, so its size is a whole number of blocks. The buffer is gone on
  // return, so callers use only whether there is a fork and its length.
  stream = padded(stream);
  return lha::macBinaryFork(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), fileName);
}

TEST(MacBinary, OnlyAWrapperForTheMembersOwnNameAndSizeIsUnwrapped) {
  EXPECT_EQ(forkOf(macBinary({}))->length, 300u);
  // With no data fork, the resource fork is what gets unwrapped. With neither, the result is a
  // fork of length 0, which is not the same as a refusal.
  EXPECT_EQ(forkOf(macBinary({.dataFork = 0, .resourceFork = 200}))->length, 200u);
  EXPECT_EQ(forkOf(macBinary({.dataFork = 0, .resourceFork = 0}))->length, 0u);

  struct NearMiss {
    const char* what;
    std::string stream;
    std::string fileName = "gpl";
  };
  // Starts from a wrapper that passes and alters one byte, so a refusal can only come from that
  // byte.
  const auto changed = [](size_t at, char value) {
    std::string s = macBinary({});
    s[at] = value;
    return s;
  };
  // Offset 2 + 3 + 5 = 10 is past the three-letter name, where zeros are expected. Writing 0x10 at
  // 0x54 turns the length 300 into 0x0010012C, or 1048876, far more than the 512-byte stream. The
  // extra 128 bytes make the stream 640 after padding, where the forks account for 512.
  std::vector<NearMiss> misses = {
      {"another name", macBinary({}), "x.bin"},
      {"a name that only starts the same", macBinary({.name = "gpl-2"})},
      {"MacBinary II (version bytes at 0x7A, 0x7B)", changed(0x7A, '\x81')},
      {"MacBinary II's second version byte", changed(0x7B, '\x81')},
      {"first byte not 0", changed(0x00, '\x01')},
      {"byte 0x4A not 0", changed(0x4A, '\x01')},
      {"byte 0x52 not 0", changed(0x52, '\x01')},
      {"bytes after the name", changed(2 + 3 + 5, 'x')},
      {"name length 0", changed(1, '\0')},
      {"name length over 63", changed(1, '\x40')},
      {"sizes that do not add up", macBinary({}) + std::string(128, '\0')},
      {"a data fork longer than the stream", changed(0x54, '\x10')},
      {"modified before 1970", macBinary({.modified = 1000})},
  };
  for (const NearMiss& m : misses) EXPECT_FALSE(forkOf(m.stream, m.fileName)) << m.what;

  // Random heads never pass, even carrying the right name.
  std::mt19937 random(3);
  for (int i = 0; i < 2000; ++i) {
    std::string head(128, '\0');
    for (char& c : head) c = static_cast<char>(random());
    // Odd rounds get the right name and length, so the name check cannot refuse them and the other
    // fields have to.
    if (i % 2) {
      head[1] = 3;
      head.replace(2, 3, "gpl");
    }
    EXPECT_FALSE(forkOf(head + std::string(random() % 2000, 'x'))) << i;
  }
}

TEST(MacBinary, UnwrappedOnExtractionOnlyFromMacintoshHeadersOfLevelOneAndUp) {
  // With both forks present the data fork is handed out: 100 bytes from a stream that padding
  // brings to 384.
  Wrapper both{.dataFork = 100, .resourceFork = 50};
  const std::string stream = padded(macBinary(both));
  const std::string fork(100, 'd');
  struct Case {
    const char* what;
    std::string archive;
    std::string data;
  };
  const Case cases[] = {
      {"level 1, Macintosh", level1("gpl", stream, 'm'), fork},
      {"level 2, Macintosh", level2(stream, 'm', {{0x01, "gpl"}}), fork},
      {"level 1, Unix", level1("gpl", stream, 'U'), stream},
      {"level 0", level0("gpl", stream), stream},
      {"level 1, Macintosh, another name", level1("gpl.bin", stream, 'm'), stream},
  };
  for (const Case& c : cases) {
    const auto members = readArchive(c.archive + std::string(1, '\0'));
    ASSERT_EQ(members.size(), 1u) << c.what;
    EXPECT_EQ(members[0].data, c.data) << c.what;
    // The size in the header stays that of the whole stream, 384, even where extraction gives only
    // 100 bytes.
    EXPECT_EQ(members[0].m.originalSize, stream.size()) << c.what;
  }
  // The CRC covers the whole stream: a damaged resource fork is noticed.
  std::string damaged = level1("gpl", stream, 'm');
  // The stream is the last thing in `damaged`, so this is its byte 384 - 60 = 324. The data fork
  // covers bytes 128 to 227, so what is handed out is unchanged and only a CRC over the whole
  // stream can tell. The end mark is added afterwards to keep this count right.
  damaged[damaged.size() - 60] ^= 1;
  EXPECT_THROW(readArchive(damaged + std::string(1, '\0')), lha::Error);
}

}  // namespace
