// The walk keeps two open links: where the next node smaller than the new
// position hangs (on the right of the last smaller node met) and where the
// next greater one hangs, with the prefix length that each side is known to
// share with the new position; a node's own match is at least the smaller of
// those two, so the comparison starts there.
#include "codec/tree_match_finder.h"

#include <algorithm>

#include "codec/match_bytes.h"

namespace lha {

namespace {

constexpr unsigned kHash4Bits = 16;
constexpr unsigned kHash3Bits = 14;

inline uint32_t hash4(uint32_t seq) { return (seq * kHashMultiplier) >> (32 - kHash4Bits); }
}  // namespace

TreeMatchFinder::TreeMatchFinder(unsigned dictionaryBits, unsigned depth)
    : depth_(depth),
      maxDistance_((1u << dictionaryBits) - 1),
      head4_(size_t{1} << kHash4Bits),
      head3_(size_t{1} << kHash3Bits) {}

void TreeMatchFinder::reset(const uint8_t* data, uint32_t size) {
  data_ = data;
  size_ = size;
  std::fill(head4_.begin(), head4_.end(), -1);
  std::fill(head3_.begin(), head3_.end(), -1);
  smaller_.resize(size);
  greater_.resize(size);
}

void TreeMatchFinder::insert(uint32_t from, uint32_t to) {
  for (uint32_t pos = from; pos < to; ++pos) walk<false>(pos, std::min<uint32_t>(size_ - pos, 256), nullptr);
}

unsigned TreeMatchFinder::find(uint32_t pos, unsigned maxLength, Match* out) { return walk<true>(pos, maxLength, out); }

template <bool kReport>
unsigned TreeMatchFinder::walk(uint32_t pos, unsigned maxLength, Match* out) {
  const uint8_t* cur = data_ + pos;
  const uint32_t seq = load32(cur);
  const int64_t oldest = int64_t{pos} - maxDistance_;
  unsigned count = 0;
  unsigned best = 3;  // a tree match must beat this

  int32_t& head3 = head3_[hash3(seq, kHash3Bits)];
  if constexpr (kReport) {
    if (head3 >= 0 && head3 >= oldest && ((load32(data_ + head3) ^ seq) & 0xFFFFFF) == 0 && maxLength >= 3)
      out[count++] = Match{3, static_cast<uint16_t>(pos - static_cast<uint32_t>(head3) - 1)};
  }
  head3 = static_cast<int32_t>(pos);

  int32_t& head = head4_[hash4(seq)];
  int32_t node = head;
  head = static_cast<int32_t>(pos);
  int32_t* smallerLink = &smaller_[pos];  // where the next node smaller than pos goes
  int32_t* greaterLink = &greater_[pos];
  unsigned smallerLength = 0, greaterLength = 0;
  for (unsigned steps = depth_; node >= 0 && node >= oldest && steps != 0; --steps) {
    const uint8_t* m = data_ + node;
    const unsigned len = commonLength(m, cur, std::min(smallerLength, greaterLength), maxLength);
    if (len > best) {  // so the node shares the 4 hashed bytes
      best = len;
      if constexpr (kReport) {
        const Match match{static_cast<uint16_t>(len), static_cast<uint16_t>(pos - static_cast<uint32_t>(node) - 1)};
        // A longer match that is also nearer than the 3-byte one replaces it.
        if (count == 1 && out[0].length == 3 && match.distanceValue <= out[0].distanceValue) count = 0;
        out[count++] = match;
      }
    }
    if (len >= maxLength) {
      // The node continues exactly as pos does as far as can be told: pos
      // takes its place, and its subtrees.
      *smallerLink = smaller_[node];
      *greaterLink = greater_[node];
      return count;
    }
    if (m[len] < cur[len]) {
      *smallerLink = node;
      smallerLink = &greater_[node];
      node = *smallerLink;
      smallerLength = len;
    } else {
      *greaterLink = node;
      greaterLink = &smaller_[node];
      node = *greaterLink;
      greaterLength = len;
    }
  }
  *smallerLink = -1;
  *greaterLink = -1;
  return count;
}

}  // namespace lha
