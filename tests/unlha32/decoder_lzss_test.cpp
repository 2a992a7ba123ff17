// -lzs- has no sample in the corpus: streams made here by a small LZSS
// encoder decode to their input through our decoder and through lhasa, which
// pins the ring's starting position and initial blanks down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/stream.h"
#include "codec/decoder.h"
#include "format/crc16.h"
#include "format/header.h"
#include "unlha/process.h"
#include "unlha/scratch_dir.h"

namespace {

// Fills bytes from the highest bit down: put(1, 1) and then put(0x41, 8) give 0xA0 and, once
// finish() has padded, 0x80.
class BitPacker {
 public:
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++fill_ == 8) {
        out.push_back(static_cast<char>(acc_));
        fill_ = 0;
        acc_ = 0;
      }
    }
  }
  std::string finish() {
    // Zero bits fill up the last byte; on a byte boundary nothing is added.
    if (fill_) put(0, 8 - fill_);
    return out;
  }
  std::string out;

 private:
  uint8_t acc_ = 0;
  int fill_ = 0;
};

// Greedy LZSS in -lzs- form: 2 KiB ring starting at 2048 - 17 among blanks.
std::string encodeLzs(const std::string& data) {
  constexpr int kRing = 2048, kStart = kRing - 17;
  // Positions before the data read as blanks, like the ring's initial fill.
  auto history = [&](long i) -> char { return i < 0 ? ' ' : data[static_cast<size_t>(i)]; };
  BitPacker bits;
  size_t i = 0;
  while (i < data.size()) {
    int bestLength = 0, bestDistance = 0;
    for (int d = 1; d < kRing; ++d) {
      // A match may run into the bytes it produces itself, so l can exceed d.
      int l = 0;
      while (l < 17 && i + l < data.size() && history(static_cast<long>(i + l) - d) == data[i + l]) ++l;
      // On equal lengths the nearest distance stays.
      if (l > bestLength) {
        bestLength = l;
        bestDistance = d;
      }
    }
    // A match takes 1 + 11 + 4 = 16 bits and two literals take 18, so it pays from length 2 on.
    if (bestLength >= 2) {
      // The sum can be negative, hence the second modulo: i = 0 and distance 2047 give -16, which
      // becomes 2032.
      const int position = static_cast<int>((kStart + static_cast<long>(i) - bestDistance) % kRing + kRing) % kRing;
      bits.put(0, 1);
      bits.put(static_cast<uint32_t>(position), 11);
      // Lengths 2 to 17 are stored as 0 to 15.
      bits.put(static_cast<uint32_t>(bestLength - 2), 4);
      i += static_cast<size_t>(bestLength);
    } else {
      bits.put(1, 1);
      bits.put(static_cast<uint8_t>(data[i]), 8);
      ++i;
    }
  }
  return bits.finish();
}

std::string sampleText() {
  // The four leading blanks become a match of length 4 at distance 1, ring position 2030, before
  // any byte is written.
  std::string s = "    blanks first reach into the ring's initial fill.\n";
  // The lines repeat after 37, near enough for the ring, and their total length wraps it several
  // times.
  for (int i = 0; i < 300; ++i) s += "line " + std::to_string(i % 37) + ": the quick brown fox\n";
  return s;
}

TEST(LzsDecoder, DecodesWhatTheEncoderMade) {
  const std::string data = sampleText();
  const std::string packed = encodeLzs(data);
  // Literals alone would take 9 bits a byte, so a smaller result proves that matches were used.
  ASSERT_LT(packed.size(), data.size());
  lha::MemorySource in(packed);
  lha::VectorSink out;
  // The stream has no end mark; the size passed in tells the decoder where to stop.
  const uint16_t crc = lha::decodeMember("-lzs-", in, data.size(), out);
  EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), data);
  EXPECT_EQ(crc, lha::crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

TEST(LzsDecoder, LhasaReadsTheSameStreamTheSameWay) {
  if (!testsupport::haveTool("lha")) GTEST_SKIP() << "lha (lhasa) not installed";
  const std::string data = sampleText();
  const std::string packed = encodeLzs(data);
  lha::Member m;
  m.path = "text.txt";
  m.method = "-lzs-";
  m.packedSize = packed.size();
  m.originalSize = data.size();
  m.crc = lha::crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  m.mtime = 1700000000;
  const auto header = lha::buildHeader(m, 0, false);
  testsupport::ScratchDir dir;
  // The single zero byte after the data ends the archive.
  testsupport::writeFile(dir / "t.lzs", std::string(header.begin(), header.end()) + packed + std::string(1, '\0'));

  const auto out = dir / "out";
  std::filesystem::create_directory(out);
  const auto r = testsupport::runTool({"lha", "xq", (dir / "t.lzs").string()}, out);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Compared inside EXPECT_TRUE so that a failure does not print both texts.
  EXPECT_TRUE(testsupport::readFile(out / "text.txt") == data);

  lha::ArchiveReader reader((dir / "t.lzs").string());
  lha::Member read;
  ASSERT_TRUE(reader.next(read));
  lha::VectorSink sink;
  reader.extract(sink);
  EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), data);
}

}  // namespace
