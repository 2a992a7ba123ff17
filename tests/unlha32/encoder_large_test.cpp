// A member of more than 4 GiB packs and unpacks streamed, never held in
// memory: 64-bit sizes in the header, positions and counters past 2^32.
// Slow (minutes), so it runs only with PEXRA_SLOW_TESTS=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace {

constexpr uint64_t kSize = (uint64_t{4} << 30) + 123457;  // past 4 GiB, not a multiple of anything
constexpr size_t kBlock = size_t{1} << 20;

// The same bytes every time: each MiB is one prose-like MiB with 64 bytes
// changed at places that depend on the MiB's number, so the compressor
// finds long matches that keep breaking off.
class Generated {
 public:
  Generated() : base_(kBlock), block_(kBlock) {
    uint32_t x = 1;
    static const char* const words[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta, "};
    size_t i = 0;
    while (i < kBlock) {
      x = x * 1103515245u + 12345u;
      for (const char* w = words[(x >> 16) % 6]; *w && i < kBlock; ++w) base_[i++] = static_cast<uint8_t>(*w);
    }
  }

  // Copies bytes [pos, pos + n) of the stream to `out`.
  void read(uint64_t pos, uint8_t* out, size_t n) {
    while (n > 0) {
      const uint64_t k = pos / kBlock;
      if (k != current_) makeBlock(k);
      const size_t at = static_cast<size_t>(pos % kBlock);
      const size_t take = std::min(n, kBlock - at);
      std::memcpy(out, block_.data() + at, take);
      out += take;
      pos += take;
      n -= take;
    }
  }

 private:
  void makeBlock(uint64_t k) {
    block_ = base_;
    for (uint64_t j = 0; j < 64; ++j) block_[(k * 7919 + j * 4099) % kBlock] = static_cast<uint8_t>(k * 31 + j);
    current_ = k;
  }

  std::vector<uint8_t> base_, block_;
  uint64_t current_ = UINT64_MAX;
};

class GeneratedSource : public lha::Source {
 public:
  size_t read(uint8_t* data, size_t capacity) override {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(capacity, kSize - pos_));
    gen_.read(pos_, data, n);
    pos_ += n;
    return n;
  }
  void rewind() override { pos_ = 0; }

 private:
  Generated gen_;
  uint64_t pos_ = 0;
};

// Compares what it receives with the generated stream.
class CheckingSink : public lha::Sink {
 public:
  void write(const uint8_t* data, size_t size) override {
    expected_.resize(std::max(expected_.size(), size));
    gen_.read(pos_, expected_.data(), static_cast<size_t>(std::min<uint64_t>(size, kSize - std::min(pos_, kSize))));
    if (pos_ + size > kSize || std::memcmp(expected_.data(), data, size) != 0) {
      if (firstDifference == UINT64_MAX) firstDifference = pos_;
    }
    pos_ += size;
  }
  uint64_t received() const { return pos_; }
  uint64_t firstDifference = UINT64_MAX;

 private:
  Generated gen_;
  std::vector<uint8_t> expected_;
  uint64_t pos_ = 0;
};

TEST(EncoderLarge, MemberOverFourGiBRoundTripsStreamed) {
  const char* slow = std::getenv("PEXRA_SLOW_TESTS");
  if (slow == nullptr || std::string(slow) != "1") GTEST_SKIP() << "set PEXRA_SLOW_TESTS=1 to run";
  testsupport::ScratchDir dir;
  const char* keep = std::getenv("PEXRA_LARGE_ARCHIVE");  // keep the archive there, for looking at it
  const std::string archive = keep ? std::string(keep) : (dir / "large.lzh").string();
  {
    lha::ArchiveWriter writer(archive, {"-lh5-", 2});
    lha::Member m;
    m.path = "large.bin";
    m.mtime = 1700000000;
    m.unixMode = 0644;
    m.originalSize = kSize;
    GeneratedSource source;
    writer.addFile(m, source);
    writer.finish();
  }

  lha::ArchiveReader reader(archive);
  lha::Member m;
  ASSERT_TRUE(reader.next(m));
  EXPECT_EQ(m.method, "-lh5-");
  EXPECT_EQ(m.originalSize, kSize);
  EXPECT_LT(m.packedSize, kSize / 5);
  CheckingSink sink;
  reader.extract(sink);  // checks the CRC too
  EXPECT_EQ(sink.received(), kSize);
  EXPECT_EQ(sink.firstDifference, UINT64_MAX);
  EXPECT_FALSE(reader.next(m));

  // Of the independent tools only bsdtar reads the 64-bit sizes (lhasa and
  // 7zz take the low 32 bits); it checks the CRC as it extracts.
  if (testsupport::haveTool("bsdtar")) {
    const auto listed = testsupport::runTool({"bsdtar", "-tvf", archive});
    EXPECT_NE(listed.out.find(" " + std::to_string(kSize) + " "), std::string::npos) << listed.out;
    const auto run = testsupport::runTool({"sh", "-c", "bsdtar -xOf \"$1\" > /dev/null", "sh", archive});
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

}  // namespace
