// Length-limited Huffman codes: complete, within the limit, and no longer
// than needed.
#include <gtest/gtest.h>

#include <functional>
#include <queue>
#include <vector>

#include "codec/huffman_builder.h"

namespace {

// Sum of 2^(limit - length) over the used symbols: 2^limit for a complete code.
uint64_t kraftSum(const std::vector<uint8_t>& lengths, unsigned limit) {
  uint64_t sum = 0;
  for (uint8_t len : lengths)
    if (len != 0) sum += uint64_t{1} << (limit - len);
  return sum;
}

uint64_t totalBits(const std::vector<uint32_t>& freq, const std::vector<uint8_t>& lengths) {
  uint64_t bits = 0;
  for (size_t i = 0; i < freq.size(); ++i) bits += uint64_t{freq[i]} * lengths[i];
  return bits;
}

struct Case {
  const char* name;
  std::vector<uint32_t> freq;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"two symbols", {5, 0, 9}});
  out.push_back({"uniform 510", std::vector<uint32_t>(510, 7)});
  // Fibonacci weights make a Huffman tree as deep as there are symbols.
  std::vector<uint32_t> fib{1, 1};
  while (fib.size() < 40) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  out.push_back({"fibonacci 40", fib});
  std::vector<uint32_t> skewed(510, 1);
  skewed[0] = 65535 * 8;
  skewed[300] = 40000;
  out.push_back({"one dominant symbol among 510", skewed});
  return out;
}

TEST(HuffmanBuilder, CodesAreCompleteAndWithinTheLimit) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> lengths(c.freq.size());
    const unsigned used =
        lha::buildCodeLengths(c.freq.data(), static_cast<unsigned>(c.freq.size()), 16, lengths.data());
    unsigned nonzero = 0;
    for (size_t i = 0; i < c.freq.size(); ++i) {
      EXPECT_EQ(c.freq[i] != 0, lengths[i] != 0) << "symbol " << i;
      EXPECT_LE(lengths[i], 16) << "symbol " << i;
      nonzero += c.freq[i] != 0;
    }
    EXPECT_EQ(used, nonzero);
    EXPECT_EQ(kraftSum(lengths, 16), uint64_t{1} << 16);
  }
}

TEST(HuffmanBuilder, UnlimitedTreesAreOptimal) {
  // Known optimum: weights 1, 1, 2, 4 cost 1*3 + 1*3 + 2*2 + 4*1 = 14 bits.
  std::vector<uint32_t> freq{4, 1, 2, 1};
  std::vector<uint8_t> lengths(4);
  lha::buildCodeLengths(freq.data(), 4, 16, lengths.data());
  EXPECT_EQ(lengths, (std::vector<uint8_t>{1, 3, 2, 3}));
  EXPECT_EQ(totalBits(freq, lengths), 14u);
}

// Weights spread over one, two, three and four bytes, many of them equal: the
// code costs what a textbook Huffman tree costs (none of them needs the
// length limit).
TEST(HuffmanBuilder, TreesOfWideWeightsAreOptimal) {
  for (const uint32_t scale : {1u, 300u, 70000u, 20000000u}) {
    SCOPED_TRACE(scale);
    std::vector<uint32_t> freq(300);
    for (size_t i = 0; i < freq.size(); ++i)
      freq[i] = i % 7 == 0 ? 0 : static_cast<uint32_t>((i * 37 % 11 + 1) * scale);
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
    for (const uint32_t f : freq)
      if (f != 0) queue.push(f);
    uint64_t optimum = 0;  // each merge adds its weight once for every level below it
    while (queue.size() > 1) {
      const uint64_t a = queue.top();
      queue.pop();
      const uint64_t b = queue.top();
      queue.pop();
      optimum += a + b;
      queue.push(a + b);
    }
    std::vector<uint8_t> lengths(freq.size());
    lha::buildCodeLengths(freq.data(), static_cast<unsigned>(freq.size()), 16, lengths.data());
    EXPECT_EQ(totalBits(freq, lengths), optimum);
  }
}

TEST(HuffmanBuilder, ALoneSymbolGetsNoBits) {
  std::vector<uint32_t> freq(19, 0);
  freq[7] = 100;
  std::vector<uint8_t> lengths(19, 9);
  EXPECT_EQ(lha::buildCodeLengths(freq.data(), 19, 16, lengths.data()), 1u);
  EXPECT_EQ(lengths, std::vector<uint8_t>(19, 0));
}

TEST(HuffmanBuilder, CanonicalCodesAreOrderedByLengthThenSymbol) {
  const std::vector<uint8_t> lengths{3, 0, 2, 3, 2, 2};
  std::vector<uint16_t> codes(lengths.size());
  lha::assignCanonicalCodes(lengths.data(), static_cast<unsigned>(lengths.size()), codes.data());
  // Length 2: symbols 2, 4, 5 get 00, 01, 10; length 3: symbols 0, 3 get 110, 111.
  EXPECT_EQ(codes, (std::vector<uint16_t>{0b110, 0, 0b00, 0b111, 0b01, 0b10}));
}

}  // namespace
