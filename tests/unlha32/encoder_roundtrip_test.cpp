// The compressor's streams, decoded by the independent tools, give back the
// input: for each method, the inputs that reach each corner of the block
// format (one-symbol tables, long runs, many blocks, window wraps, segment
// joins), and the give-up rule that makes the writer store a member.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/stream.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "format/crc16.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace {

using testsupport::Oracle;

struct Method {
  int bits;
  const char* name;
};
constexpr Method kMethods[] = {{13, "-lh5-"}, {15, "-lh6-"}, {16, "-lh7-"}};

#ifdef PEXRA_SANITIZED
constexpr size_t kBigInput = size_t{1} << 20;
#else
constexpr size_t kBigInput = size_t{6} << 20;
#endif

std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Words drawn with a skewed distribution: compresses like prose.
std::string text(size_t n, uint32_t seed) {
  static const char* const words[] = {"the ", "of ", "and ", "a ", "to ", "in ", "is ", "you ", "that ", "it ",
                                      "he ", "was ", "for ", "on ", "are ", "as ", "with ", "his ", "they ",
                                      "archive ", "compression ", "window ", "Huffman ", "block.\n", "member, "};
  std::mt19937 rng(seed);
  std::geometric_distribution<int> pick(0.15);
  std::string s;
  while (s.size() < n) s += words[pick(rng) % std::size(words)];
  s.resize(n);
  return s;
}

// A mix that crosses many blocks, segments and dictionary wraps: prose,
// long runs, incompressible stretches, and copies of earlier stretches from
// near and from beyond every dictionary.
std::string bigMixedInput(size_t n) {
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) {
    switch (rng() % 5) {
      case 0: s += text(20000 + rng() % 50000, rng()); break;
      case 1: s += std::string(1000 + rng() % 70000, static_cast<char>(rng())); break;
      case 2: s += randomBytes(500 + rng() % 20000, rng()); break;
      default:
        if (s.size() > 100000) {
          const size_t back = 1 + rng() % std::min<size_t>(s.size(), 200000);
          const size_t len = 1 + rng() % 30000;
          for (size_t i = 0; i < len; ++i) s.push_back(s[s.size() - back]);
        }
    }
  }
  s.resize(n);
  return s;
}

// Hands out at most `chunk` bytes per read, as pipes and files may.
class ChunkedSource : public lha::Source {
 public:
  ChunkedSource(const std::string& bytes, size_t chunk) : inner_(bytes), chunk_(chunk) {}
  size_t read(uint8_t* data, size_t capacity) override { return inner_.read(data, std::min(capacity, chunk_)); }
  void rewind() override { inner_.rewind(); }

 private:
  lha::MemorySource inner_;
  size_t chunk_;
};

class StringSink : public lha::Sink {
 public:
  void write(const uint8_t* data, size_t size) override { bytes.append(reinterpret_cast<const char*>(data), size); }
  std::string bytes;
};

struct Encoded {
  lha::EncodeResult result;
  std::string packed;
};

Encoded encode(int bits, const std::string& input, uint64_t giveUpAt = UINT64_MAX, unsigned threads = 0,
               size_t readChunk = SIZE_MAX, bool best = false) {
  ChunkedSource source(input, readChunk);
  StringSink sink;
  Encoded e;
  e.result = lha::encodeLh(bits, source, sink, giveUpAt, threads, best);
  e.packed = std::move(sink.bytes);
  return e;
}

// Our own decoder and every installed oracle (given the stream wrapped in a
// one-member archive) decode it to the input.
void expectDecodes(const Method& method, const std::string& input, const Encoded& e) {
  ASSERT_TRUE(e.result.shrank);
  EXPECT_EQ(e.result.originalSize, input.size());
  EXPECT_EQ(e.result.packedSize, e.packed.size());
  EXPECT_EQ(e.result.crc, lha::crc16(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  {
    lha::MemorySource packed(e.packed);
    StringSink decoded;
    EXPECT_EQ(lha::decodeMember(method.name, packed, input.size(), decoded), e.result.crc);
    EXPECT_TRUE(decoded.bytes == input) << "our decoder gave " << decoded.bytes.size() << " bytes";
  }
  testsupport::ScratchDir dir;
  const auto archive = dir / "t.lzh";
  testsupport::writeFile(archive, testsupport::level0Archive(method.name, "data.bin", e.packed,
                                                             static_cast<uint32_t>(input.size()), e.result.crc));
  for (Oracle oracle : testsupport::kAllOracles) {
    if (!testsupport::haveOracle(oracle)) continue;
    // libarchive reads no stream shorter than 8 bytes. Such a stream never
    // shrinks its input: a block takes at least 54 bits plus one per code,
    // and more than 64 once it holds a match (reaching the length symbols
    // takes a long zero run in the literal/length table), so the writer
    // stores those members and bsdtar never sees one.
    if (oracle == Oracle::Bsdtar && e.packed.size() < 8) continue;
    SCOPED_TRACE(testsupport::oracleName(oracle));
    const auto run = testsupport::oraclePrint(oracle, archive, "data.bin");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == input) << "decoded " << run.out.size() << " bytes of " << input.size();
  }
}

struct Input {
  const char* name;
  std::string bytes;
};

std::vector<Input> inputs() {
  std::vector<Input> in;
  in.push_back({"one byte (a lone literal symbol, no positions)", "x"});
  in.push_back({"two bytes (a lone temporary-table symbol)", std::string("\x00\x01", 2)});
  in.push_back({"one period (a lone position symbol)", std::string(3000, 'a') + "bcbcbcbcbcbcbcbc"});
  in.push_back({"a short run", "aaaaaaa"});
  in.push_back({"long runs", std::string(300000, 'z') + std::string(70000, '\0') + "end"});
  in.push_back({"text", text(200000, 1)});
  in.push_back({"every length and distance",
                [] {
                  // Repeats of every length 3..256 from many distances.
                  std::mt19937 rng(3);
                  std::string s = randomBytes(70000, 4);
                  for (unsigned len = 3; len <= 256; ++len) {
                    const size_t back = 1 + rng() % 65000;
                    for (unsigned i = 0; i < len; ++i) s.push_back(s[s.size() - back]);
                    s.push_back(static_cast<char>(rng()));
                  }
                  return s;
                }()});
  in.push_back({"big mixed input", bigMixedInput(kBigInput)});
  return in;
}

TEST(EncoderRoundTrip, DecodersReadEveryMethod) {
  const auto all = inputs();
  for (const Method& method : kMethods) {
    for (const bool best : {false, true}) {
      for (const Input& input : all) {
        SCOPED_TRACE(std::string(method.name) + (best ? " best " : " ") + input.name);
        expectDecodes(method, input.bytes, encode(method.bits, input.bytes, UINT64_MAX, 0, SIZE_MAX, best));
      }
    }
  }
}

TEST(EncoderRoundTrip, DecodersReadTheBenchmarkCorpus) {
  const std::filesystem::path corpus = PEXRA_BENCH_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no benchmark corpus at " << corpus;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string input = testsupport::readFile(entry.path());
    for (const Method& method : kMethods) {
      SCOPED_TRACE(std::string(method.name) + " " + entry.path().filename().string());
      const Encoded e = encode(method.bits, input);
      if (entry.path().extension() == ".jpeg") continue;  // may not shrink: covered below
      EXPECT_LT(e.packed.size(), input.size());
      expectDecodes(method, input, e);
    }
  }
}

TEST(EncoderRoundTrip, EmptyInputGivesAnEmptyStream) {
  for (const Method& method : kMethods) {
    const Encoded e = encode(method.bits, "");
    EXPECT_TRUE(e.result.shrank);
    EXPECT_EQ(e.packed, "");
    EXPECT_EQ(e.result.originalSize, 0u);
    EXPECT_EQ(e.result.crc, 0);
    // The writer passes the file's size: an empty file never "shrinks".
    EXPECT_FALSE(encode(method.bits, "", 0).result.shrank);
  }
}

TEST(EncoderRoundTrip, GivesUpExactlyWhenTheOutputReachesTheLimit) {
  const std::string input = text(300000, 9);
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    const Encoded full = encode(method.bits, input);
    const uint64_t size = full.packed.size();
    EXPECT_FALSE(encode(method.bits, input, size).result.shrank);
    const Encoded justFits = encode(method.bits, input, size + 1);
    EXPECT_TRUE(justFits.result.shrank);
    EXPECT_EQ(justFits.packed, full.packed);
  }
}

TEST(EncoderRoundTrip, RandomBytesDoNotShrink) {
  const std::string input = randomBytes(kBigInput, 11);
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    const Encoded e = encode(method.bits, input, input.size());
    EXPECT_FALSE(e.result.shrank);
    EXPECT_LT(e.packed.size(), input.size());
  }
}

TEST(EncoderRoundTrip, OutputDoesNotDependOnThreadsOrReadSizes) {
  const std::string input = bigMixedInput(kBigInput / 2);
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    const Encoded reference = encode(method.bits, input, UINT64_MAX, 1);
    EXPECT_EQ(encode(method.bits, input, UINT64_MAX, 2).packed, reference.packed);
    EXPECT_EQ(encode(method.bits, input, UINT64_MAX, 3, 4093).packed, reference.packed);
    EXPECT_EQ(encode(method.bits, input, UINT64_MAX, 8).packed, reference.packed);
    const Encoded best = encode(method.bits, input, UINT64_MAX, 1, SIZE_MAX, true);
    EXPECT_EQ(encode(method.bits, input, UINT64_MAX, 5, 4093, true).packed, best.packed);
    // Calls running at once (sharing the default threads) do not disturb each other.
    std::string concurrent[2];
    std::thread other([&] { concurrent[1] = encode(method.bits, input).packed; });
    concurrent[0] = encode(method.bits, input).packed;
    other.join();
    EXPECT_EQ(concurrent[0], reference.packed);
    EXPECT_EQ(concurrent[1], reference.packed);
  }
}

// A read error half-way (with segments on the workers) comes out of the
// call as it was thrown, and the workers are stopped, not left hanging.
TEST(EncoderRoundTrip, ReadErrorsPropagate) {
  class FailingSource : public lha::Source {
   public:
    size_t read(uint8_t* data, size_t capacity) override {
      if (pos_ >= 700000) throw lha::Error(lha::ErrorKind::Write, ENOSPC, "disk gone");
      const size_t n = std::min<size_t>(capacity, 4096);
      std::memset(data, static_cast<int>('a' + pos_ / 5000 % 20), n);
      pos_ += n;
      return n;
    }
    void rewind() override { pos_ = 0; }

   private:
    size_t pos_ = 0;
  };
  for (const Method& method : kMethods) {
    FailingSource source;
    StringSink sink;
    EXPECT_THROW(lha::encodeLh(method.bits, source, sink, UINT64_MAX, 2), lha::Error) << method.name;
  }
}

}  // namespace
