// Huffman code construction for the compressor.
//
// The tree is built with the two-queue method: the leaves sorted by weight
// form one queue, and the internal nodes, which are created in order of
// non-decreasing weight, form the second, so the two lightest nodes are
// always at the heads of the two queues and no heap is needed. A parent is
// created after its children, so one backward pass over the nodes gives every
// depth.
//
// When the tree is deeper than the limit, the weights are halved (keeping
// every used symbol at least 1) and the tree is built again. Halving flattens
// the distribution that made it deep; the rare blocks that need it lose a
// fraction of a percent, and the loop ends because with all weights equal
// the depth is ceil(log2(symbols)), well within 16 for our alphabets.
#include "codec/huffman_builder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace lha {

namespace {

constexpr unsigned kMaxSymbols = 512;

// Sorts keys (weight << 16 | symbol, made in symbol order) by weight, equal
// weights in symbol order: what std::sort makes of them, but by a stable
// radix sort on the weight's bytes, as many as the largest weight has. The
// best mode sizes blocks by the thousand, and this is most of that.
void sortByWeight(uint64_t* keys, unsigned count) {
  uint64_t largest = 0;
  for (unsigned i = 0; i < count; ++i) largest = std::max(largest, keys[i] >> 16);
  uint64_t spare[kMaxSymbols];
  uint64_t* from = keys;
  uint64_t* to = spare;
  for (unsigned shift = 16; shift < 64 && (largest >> (shift - 16)) != 0; shift += 8) {
    unsigned start[257] = {};
    for (unsigned i = 0; i < count; ++i) ++start[((from[i] >> shift) & 0xFF) + 1];
    for (unsigned b = 1; b <= 256; ++b) start[b] += start[b - 1];
    for (unsigned i = 0; i < count; ++i) to[start[(from[i] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + count, keys);
}

}  // namespace

unsigned buildCodeLengths(const uint32_t* freq, unsigned n, unsigned maxLength, uint8_t* lengths) {
  assert(n <= kMaxSymbols);
  std::memset(lengths, 0, n);

  // Sort keys: weight above, symbol below, so equal weights keep symbol order.
  uint64_t keys[kMaxSymbols];
  unsigned used = 0;
  for (unsigned s = 0; s < n; ++s)
    if (freq[s] != 0) keys[used++] = static_cast<uint64_t>(freq[s]) << 16 | s;
  if (used <= 1) return used;
  sortByWeight(keys, used);

  uint64_t weight[2 * kMaxSymbols];
  uint16_t parent[2 * kMaxSymbols];
  uint16_t depth[2 * kMaxSymbols];
  for (unsigned i = 0; i < used; ++i) weight[i] = keys[i] >> 16;

  for (;;) {
    unsigned leaf = 0, node = used, next = used;
    // Ties go to the leaf: merging old nodes before new ones keeps the tree
    // as shallow as a Huffman tree for these weights can be.
    auto lightest = [&]() -> unsigned {
      if (leaf < used && (node == next || weight[leaf] <= weight[node])) return leaf++;
      return node++;
    };
    for (unsigned k = 0; k + 1 < used; ++k) {
      const unsigned a = lightest();
      const unsigned b = lightest();
      weight[next] = weight[a] + weight[b];
      parent[a] = parent[b] = static_cast<uint16_t>(next);
      ++next;
    }
    const unsigned root = next - 1;
    depth[root] = 0;
    unsigned deepest = 0;
    for (unsigned i = root; i-- > 0;) {
      depth[i] = static_cast<uint16_t>(depth[parent[i]] + 1);
      if (i < used) deepest = std::max<unsigned>(deepest, depth[i]);
    }
    if (deepest <= maxLength) break;
    for (unsigned i = 0; i < used; ++i) weight[i] = (weight[i] + 1) / 2;
  }

  for (unsigned i = 0; i < used; ++i) lengths[keys[i] & 0xFFFF] = static_cast<uint8_t>(depth[i]);
  return used;
}

void assignCanonicalCodes(const uint8_t* lengths, unsigned n, uint16_t* codes) {
  unsigned count[17] = {};
  for (unsigned s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  // next[len]: the first code of that length, one past the last code of
  // the length before, doubled.
  uint32_t next[17];
  uint32_t code = 0;
  for (unsigned len = 1; len <= 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned s = 0; s < n; ++s) codes[s] = lengths[s] != 0 ? static_cast<uint16_t>(next[lengths[s]]++) : 0;
}

}  // namespace lha
