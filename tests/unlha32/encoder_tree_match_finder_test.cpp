// The best mode's tree match finder reports, at every position, exactly the
// matches a search of the whole window would: each one longer than every
// nearer one, at its nearest distance. (3-byte matches come from a table of
// the newest position per hash and are checked only for being real.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/tree_match_finder.h"

namespace {

using Match = lha::TreeMatchFinder::Match;

// Few distinct bytes, long repeats with edits, and a long run: every kind of
// tree (deep, degenerate, replaced nodes at full length).
std::vector<uint8_t> input() {
  std::vector<uint8_t> data;
  uint32_t x = 12345;
  auto next = [&] { return x = x * 1103515245u + 12345u, x >> 16; };
  while (data.size() < 30000) {
    const unsigned kind = next() % 4;
    if (kind == 0 || data.size() < 100) {
      for (unsigned k = 0; k < 20; ++k) data.push_back(static_cast<uint8_t>('a' + next() % 3));
    } else if (kind == 3 && next() % 8 == 0) {
      data.insert(data.end(), 300 + next() % 300, 'z');
    } else {
      const size_t distance = 1 + next() % std::min<size_t>(data.size(), 4500);
      const size_t length = 3 + next() % 400;
      for (size_t k = 0; k < length; ++k) data.push_back(data[data.size() - distance]);
      data.push_back(static_cast<uint8_t>('a' + next() % 4));
    }
  }
  data.resize(30000);
  return data;
}

std::vector<Match> bruteForce(const std::vector<uint8_t>& data, uint32_t pos, unsigned maxLength, uint32_t window) {
  std::vector<Match> out;
  unsigned best = 3;
  for (uint32_t d = 1; d <= pos && d <= window; ++d) {
    unsigned len = 0;
    while (len < maxLength && data[pos - d + len] == data[pos + len]) ++len;
    if (len > best) {
      best = len;
      out.push_back(Match{static_cast<uint16_t>(len), static_cast<uint16_t>(d - 1)});
    }
  }
  return out;
}

TEST(TreeMatchFinder, FindsTheNearestMatchOfEveryLength) {
  std::vector<uint8_t> data = input();
  const uint32_t size = static_cast<uint32_t>(data.size());
  data.resize(size + 8, 0);
  const unsigned bits = 12;
  lha::TreeMatchFinder finder(bits, 1u << 20);
  finder.reset(data.data(), size);
  const uint32_t start = 3000;  // history before it is inserted unsearched
  finder.insert(0, start);
  std::vector<Match> found(lha::TreeMatchFinder::maxMatches(1u << 20));
  unsigned mismatches = 0;
  for (uint32_t pos = start; pos + 3 <= size && mismatches < 5; ++pos) {
    const unsigned maxLength = std::min<uint32_t>(size - pos, 256);
    const unsigned n = finder.find(pos, maxLength, found.data());
    if (pos % 4 != 0) continue;  // every position is searched, a quarter checked
    std::vector<Match> tree;
    for (unsigned k = 0; k < n; ++k) {
      const Match m = found[k];
      if (m.length == 3) {
        const uint32_t from = pos - m.distanceValue - 1;
        EXPECT_TRUE(data[from] == data[pos] && data[from + 1] == data[pos + 1] && data[from + 2] == data[pos + 2]);
        continue;
      }
      tree.push_back(m);
    }
    const std::vector<Match> expected = bruteForce(data, pos, maxLength, (1u << bits) - 1);
    bool same = tree.size() == expected.size();
    for (size_t k = 0; same && k < tree.size(); ++k)
      same = tree[k].length == expected[k].length && tree[k].distanceValue == expected[k].distanceValue;
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "position " << pos << ": " << tree.size() << " matches, expected " << expected.size();
    }
  }
}

}  // namespace
