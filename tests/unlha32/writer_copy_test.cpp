// Updating an archive copies the members it keeps as they stand, header and
// packed data byte for byte, whatever level, OS or method they came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "codec/encoder.h"
#include "format/crc16.h"
#include "format/header.h"
#include "unlha/process.h"
#include "unlha/scratch_dir.h"

namespace {

// Checks that copying members between archives leaves their bytes alone, and that a 4 KiB window
// stream can be read under its own label. readAll reads an archive into memory with both decoded
// and packed data, and memberBytes cuts a member's raw bytes out of the file by the offsets the
// reader reports. The copy test gathers both from the sample archives, copies the members into one
// target, and compares after the writer has finished. Without the sample folder it is skipped.
const std::filesystem::path kCorpus = PEXRA_CORPUS_DIR;

struct Seen {
  lha::Member member;
  std::string data, packed;
};

std::vector<Seen> readAll(const std::filesystem::path& archive) {
  std::vector<Seen> out;
  lha::ArchiveReader reader(archive.string());
  lha::Member m;
  while (reader.next(m)) {
    lha::VectorSink data, packed;
    // Both calls work on the member that next() has just given, so extract must still succeed
    // after the packed bytes have been copied.
    reader.copyPacked(packed);
    reader.extract(data);
    out.push_back(
        {m, std::string(data.bytes.begin(), data.bytes.end()), std::string(packed.bytes.begin(), packed.bytes.end())});
  }
  return out;
}

// The bytes of one member, header and packed data, as they stand in `archive`.
std::string memberBytes(const std::filesystem::path& archive, const lha::Member& m) {
  const std::string whole = testsupport::readFile(archive);
  // Runs from the start of the header to the end of the packed data: with a header at 100, data at
  // 140 and 60 packed bytes it takes 100 bytes.
  return whole.substr(m.headerOffset, m.dataOffset + m.packedSize - m.headerOffset);
}

TEST(WriterCopy, CopiedMembersAreTheOldBytesAndReadBackTheSame) {
  if (!std::filesystem::exists(kCorpus)) GTEST_SKIP() << "corpus not found at " << kCorpus;
  const char* sources[] = {"lharc113/lh1.lzh",           "larc333/lz5.lzs",
                           "lha_unix114i/h0_lh6.lzh",    "explzh_723/h1_lh7.lzh",
                           "lha_unix114i/h2_subdir.lzh", "lha_unix114i/h1_symlink2.lzh"};
  testsupport::ScratchDir dir;
  const auto target = dir / "copy.lzh";
  std::vector<Seen> expected;
  std::vector<std::string> bytes;
  {
    // The options differ from the method or level of several sources on purpose, since copied
    // members must keep their own.
    lha::ArchiveWriter writer(target.string(), {"-lh5-", 2});
    for (const char* source : sources) {
      const auto archive = kCorpus / source;
      for (const Seen& seen : readAll(archive)) {
        expected.push_back(seen);
        bytes.push_back(memberBytes(archive, seen.member));
      }
      // A second pass with a fresh reader: copyMember takes the member the reader stands at, so
      // next() must come first.
      lha::ArchiveReader reader(archive.string());
      lha::Member m;
      while (reader.next(m)) writer.copyMember(reader);
    }
    // The archive must be finished before it is read back below.
    writer.finish();
  }
  const auto copied = readAll(target);
  ASSERT_EQ(copied.size(), expected.size());
  for (size_t i = 0; i < copied.size(); ++i) {
    SCOPED_TRACE(expected[i].member.path);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary data.
    EXPECT_TRUE(memberBytes(target, copied[i].member) == bytes[i]);
    EXPECT_EQ(copied[i].member.headerLevel, expected[i].member.headerLevel);
    EXPECT_EQ(copied[i].member.osId, expected[i].member.osId);
    EXPECT_EQ(copied[i].member.path, expected[i].member.path);
    EXPECT_EQ(copied[i].member.linkTarget, expected[i].member.linkTarget);
    EXPECT_TRUE(copied[i].data == expected[i].data);
  }
}

// -lh4- (4 KiB window) has no sample archive: a stream the encoder makes with
// a 4 KiB window, labelled -lh4-, reads back through our decoder and lhasa's.
TEST(WriterCopy, FourKilobyteWindowStreamReadsAsLh4) {
  std::string text;
  // The numbers start over after 91 rows, which is 10 * 20 + 81 * 21 = 1901 bytes, so the repeats
  // lie within reach of a 4096-byte window.
  for (int i = 0; i < 4000; ++i) text += "row " + std::to_string(i % 91) + " of the table; ";
  lha::MemorySource in(text);
  lha::VectorSink packed;
  // The 12 is the window size in bits: 2^12 = 4096.
  const lha::EncodeResult r = lha::encodeLh(12, in, packed, text.size());
  // A stored result would hold no compressed stream to try under the -lh4- label.
  if (!r.shrank) GTEST_SKIP() << "the encoder stored the sample";
  lha::Member m;
  m.path = "table.txt";
  m.method = "-lh4-";
  // The header is built after encoding because it needs the packed size. The CRC is that of the
  // unpacked text.
  m.packedSize = r.packedSize;
  m.originalSize = text.size();
  m.crc = lha::crc16(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const auto header = lha::buildHeader(m, 2, false);
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "lh4.lzh", std::string(header.begin(), header.end()) +
                                              std::string(packed.bytes.begin(), packed.bytes.end()) +
                                              std::string(1, '\0'));
  const auto seen = readAll(dir / "lh4.lzh");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].data == text);
  if (testsupport::haveTool("lha")) {
    const auto t = testsupport::runTool({"lha", "t", (dir / "lh4.lzh").string()});
    EXPECT_EQ(t.status, 0) << t.out << t.err;
  }
}

}  // namespace
