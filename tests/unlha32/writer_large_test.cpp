// A member over 4 GiB written and read back: 64-bit sizes end to end. It
// streams 4.5 GiB through the encoder and the decoder, so it runs only when
// PEXRA_SLOW_TESTS=1 is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "format/crc16.h"
#include "unlha/scratch_dir.h"

namespace {

constexpr uint64_t kSize = (4ull << 30) + (512ull << 20) + 12345;

// A pattern with some variety, produced on the fly.
class PatternSource final : public lha::Source {
 public:
  size_t read(uint8_t* data, size_t capacity) override {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(capacity, kSize - pos_));
    for (size_t i = 0; i < n; ++i) data[i] = byteAt(pos_ + i);
    pos_ += n;
    return n;
  }
  void rewind() override { pos_ = 0; }
  static uint8_t byteAt(uint64_t i) { return static_cast<uint8_t>((i >> 20) + (i % 251 == 0 ? i : 0)); }

 private:
  uint64_t pos_ = 0;
};

class CheckingSink final : public lha::Sink {
 public:
  void write(const uint8_t* data, size_t size) override {
    for (size_t i = 0; i < size && ok; ++i) ok = data[i] == PatternSource::byteAt(pos_ + i);
    pos_ += size;
  }
  uint64_t pos_ = 0;
  bool ok = true;
};

TEST(WriterLarge, MemberOverFourGigabytesRoundTrips) {
  const char* enabled = std::getenv("PEXRA_SLOW_TESTS");
  if (!enabled || std::strcmp(enabled, "1") != 0) GTEST_SKIP() << "set PEXRA_SLOW_TESTS=1 to run";
  for (int level : {1, 2}) {
    testsupport::ScratchDir dir;
    const auto path = dir / "large.lzh";
    {
      lha::ArchiveWriter writer(path.string(), {"-lh5-", level});
      lha::Member m;
      m.path = "large.bin";
      m.originalSize = kSize;
      PatternSource source;
      writer.addFile(m, source);
      writer.finish();
    }
    lha::ArchiveReader reader(path.string());
    lha::Member m;
    ASSERT_TRUE(reader.next(m));
    EXPECT_EQ(m.originalSize, kSize);
    CheckingSink sink;
    reader.extract(sink);
    EXPECT_EQ(sink.pos_, kSize);
    EXPECT_TRUE(sink.ok);
    EXPECT_FALSE(reader.next(m));
  }
}

}  // namespace
