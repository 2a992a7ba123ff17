// One static-Huffman block: what BlockCode says it costs is what it writes,
// the cheapest split of the zero runs is never dearer than the fixed one,
// and both decode to the block's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stream.h"
#include "codec/bit_writer.h"
#include "codec/block_writer.h"
#include "codec/decoder.h"

namespace {

using lha::LzCode;

struct Block {
  const char* name;
  std::vector<LzCode> codes;
};

// Literals with gaps of every length the temporary code splits in its own
// way (1, 2, 3..18, 19, 20 and more), so the literal/length table holds
// runs of unused symbols of all those lengths.
Block gappedLiterals() {
  Block b{"runs of unused symbols of every kind", {}};
  unsigned symbol = 0;
  for (unsigned gap : {1u, 2u, 3u, 4u, 17u, 18u, 19u, 20u, 21u, 40u, 1u, 1u, 2u, 3u, 19u, 7u}) {
    for (unsigned k = 0; k < 1 + symbol % 5; ++k) b.codes.push_back(lha::literalCode(static_cast<uint8_t>(symbol)));
    symbol += gap + 1;
    if (symbol > 255) break;
  }
  return b;
}

// Matches of every position symbol of -lh5- and many lengths, and a few
// literals, with far more of the short ones (long codes).
Block matchesOfEveryDistance() {
  Block b{"matches of every position symbol", {}};
  for (unsigned p = 0; p < 14; ++p)
    for (unsigned k = 0; k <= p * p; ++k) {
      const uint32_t value = p == 0 ? 0 : (1u << (p - 1)) + (k * 37) % (1u << (p - 1) | 1);
      b.codes.push_back(lha::matchCode(3 + (k * 11 + p) % 254, value + 1));
      if (k % 3 == 0) b.codes.push_back(lha::literalCode(static_cast<uint8_t>('a' + k % 26)));
    }
  return b;
}

std::vector<Block> blocks() {
  std::vector<Block> out{gappedLiterals(), matchesOfEveryDistance()};
  out.push_back({"one literal", {lha::literalCode('q')}});
  out.push_back({"one position symbol",
                 {lha::literalCode('a'), lha::matchCode(256, 1), lha::matchCode(7, 1), lha::literalCode('b')}});
  out.push_back({"the last length only", {lha::literalCode(0), lha::matchCode(256, 300), lha::matchCode(256, 300)}});
  return out;
}

// The bytes the codes stand for, behind a window of spaces.
std::string bytesOf(const std::vector<LzCode>& codes) {
  const size_t window = 8192;
  std::string out(window, ' ');
  for (const LzCode c : codes) {
    if (lha::codeSymbol(c) < lha::lh::kNumLiterals) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const size_t from = out.size() - (lha::codeDistanceValue(c) + 1);
    for (unsigned k = 0; k < lha::codeLength(c); ++k) out.push_back(out[from + k]);
  }
  return out.substr(window);
}

TEST(BlockCode, WritesWhatItCountsAndDecodes) {
  const lha::lh::PositionTable table{14, 4};  // -lh5-
  for (const Block& b : blocks()) {
    uint32_t symbolFreq[lha::lh::kNC] = {};
    uint32_t positionFreq[lha::lh::kMaxNP] = {};
    for (const LzCode c : b.codes) {
      ++symbolFreq[lha::codeSymbol(c)];
      if (lha::codeSymbol(c) >= lha::lh::kNumLiterals)
        ++positionFreq[lha::lh::positionSymbol(lha::codeDistanceValue(c))];
    }
    const lha::BlockCode fixed(table, symbolFreq, positionFreq, false);
    const lha::BlockCode tight(table, symbolFreq, positionFreq, true);
    EXPECT_LE(tight.headerBits(), fixed.headerBits()) << b.name;
    for (const lha::BlockCode* code : {&fixed, &tight}) {
      SCOPED_TRACE(std::string(b.name) + (code == &tight ? ", tight tables" : ", fixed tables"));
      lha::BitWriter bits;
      code->write(b.codes.data(), static_cast<unsigned>(b.codes.size()), bits);
      EXPECT_EQ(bits.bitCount(), code->bits());
      bits.alignToByte();
      const std::string expected = bytesOf(b.codes);
      const std::string packed(reinterpret_cast<const char*>(bits.data()), bits.size());
      lha::MemorySource source(packed);
      lha::VectorSink sink;
      lha::decodeMember("-lh5-", source, expected.size(), sink);
      EXPECT_TRUE(std::string(sink.bytes.begin(), sink.bytes.end()) == expected);
    }
  }
  // The gapped literals have runs that the fixed form writes dearly.
  const Block b = gappedLiterals();
  uint32_t symbolFreq[lha::lh::kNC] = {};
  uint32_t positionFreq[lha::lh::kMaxNP] = {};
  for (const LzCode c : b.codes) ++symbolFreq[lha::codeSymbol(c)];
  EXPECT_LT(lha::BlockCode(table, symbolFreq, positionFreq, true).headerBits(),
            lha::BlockCode(table, symbolFreq, positionFreq, false).headerBits());
}

}  // namespace
