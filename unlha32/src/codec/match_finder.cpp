// Hash-chain match finder.
//
// Two tables point into the history:
//   head4  the newest position of each hash of 4 bytes, and through prev_
//          (one slot per window position) every older one: the chain that
//          is searched, newest (nearest, cheapest to code) first;
//   head3  the newest position of each hash of 3 bytes, nothing older.
// Chaining only 4-byte hashes keeps the chains free of the many candidates
// that match just 3 bytes; a 3-byte match is worth coding only when it is
// near, and the newest position with those 3 bytes is the nearest there is.
// (head3 is kept only for parsers that want 3-byte matches.)
//
// The heads hold int32 stamps and a missing entry is far below any
// position, so "too far back" and "none" are one comparison. A prev_ slot
// holds the distance to the next older position of the chain as 16 bits
// (half the cache footprint of a position), 0xFFFF for any distance beyond
// the window. prev_ needs no clearing: it is only reached through positions
// inserted since the last reset(), and the slot of a position inside the
// window is not overwritten before that position leaves the window. Neither
// do the heads, thanks to base_ (see the header): clearing them for each
// 32 KiB segment cost more than all the searching of some inputs.
#include "codec/match_finder.h"

#include <algorithm>
#include <cstring>

#include "codec/match_bytes.h"

namespace lha {

namespace {

constexpr int32_t kNone = INT32_MIN / 2;
constexpr unsigned kHash3Bits = 14;

inline uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;  // only compared for equality: byte order does not matter
}

// The chain link from `s` to the older position `older`: its distance,
// 0xFFFF for any beyond the window (a link that long leads below every
// search's limit, since the position it starts from is itself behind the
// one searched).
inline uint16_t link(int32_t s, int32_t older) {
  return static_cast<uint16_t>(std::min<uint32_t>(static_cast<uint32_t>(s - older), 0xFFFF));
}

}  // namespace

MatchFinder::MatchFinder(unsigned dictionaryBits, uint32_t threeByteReach)
    : threeByteReach_(static_cast<int32_t>(std::min<uint32_t>(threeByteReach, (1u << dictionaryBits) - 1))),
      hash4Bits_(std::min(dictionaryBits + 2, 16u)),
      maxDistance_((1 << dictionaryBits) - 1),
      windowMask_((1u << dictionaryBits) - 1),
      head4_(size_t{1} << hash4Bits_, kNone),
      head3_(threeByteReach != 0 ? size_t{1} << kHash3Bits : 0, kNone),
      prev_(size_t{1} << dictionaryBits) {}

void MatchFinder::reset(const uint8_t* data, uint32_t size) {
  data_ = data;
  const int64_t window = int64_t{maxDistance_} + 1;
  const int64_t next = (int64_t{base_} + size_ + window + window - 1) / window * window;
  if (next + size > INT32_MAX / 2) {
    std::fill(head4_.begin(), head4_.end(), kNone);
    std::fill(head3_.begin(), head3_.end(), kNone);
    base_ = 0;
  } else {
    base_ = static_cast<int32_t>(next);
  }
  size_ = size;
}

namespace {

// The insertion loop, with the tables in locals: stores through them could
// alias the members, which would then be reloaded at every position.
template <bool kThree>
void insertRange(const uint8_t* data, uint32_t from, uint32_t to, int32_t base, int32_t* head4, unsigned shift,
                 uint16_t* prev, uint32_t mask, int32_t* head3) {
  for (uint32_t pos = from; pos < to; ++pos) {
    const uint32_t seq = load32(data + pos);
    const int32_t s = static_cast<int32_t>(pos) + base;
    int32_t& head = head4[(seq * kHashMultiplier) >> shift];
    prev[pos & mask] = link(s, head);
    head = s;
    if constexpr (kThree) head3[hash3(seq, kHash3Bits)] = s;
  }
}

}  // namespace

void MatchFinder::insert(uint32_t from, uint32_t to) {
  if (threeByteReach_ != 0)
    insertRange<true>(data_, from, to, base_, head4_.data(), 32 - hash4Bits_, prev_.data(), windowMask_, head3_.data());
  else
    insertRange<false>(data_, from, to, base_, head4_.data(), 32 - hash4Bits_, prev_.data(), windowMask_, nullptr);
}

// A 3-byte match comes only from head3: the chain has to beat 3 even when
// any match would do.
unsigned MatchFinder::find(uint32_t pos, unsigned maxLength, unsigned shorterThan, unsigned depth, unsigned niceLength,
                           uint32_t* distance) {
  // The walk runs on positions, not stamps: a stamp minus base_ is the
  // position, below `limit` for every entry from before the last reset().
  const uint8_t* const data = data_;
  const uint16_t* const prev = prev_.data();
  const uint32_t mask = windowMask_;
  const int32_t base = base_;
  const uint8_t* const cur = data + pos;
  const uint32_t seq = load32(cur);
  const int32_t self = static_cast<int32_t>(pos) + base;
  const int32_t limit = static_cast<int32_t>(pos) - maxDistance_;

  int32_t& head = head4_[(seq * kHashMultiplier) >> (32 - hash4Bits_)];
  int32_t cand = head - base;
  prev_[pos & mask] = link(self, head);
  head = self;
  unsigned found = 0;
  if (threeByteReach_ != 0) {
    int32_t& head3 = head3_[hash3(seq, kHash3Bits)];
    const int32_t cand3 = head3;
    head3 = self;
    if (shorterThan < 3 && cand3 >= self - threeByteReach_ && ((load32(data + (cand3 - base)) ^ seq) & 0xFFFFFF) == 0) {
      *distance = static_cast<uint32_t>(self - cand3);
      found = 3;
    }
  }
  // Chain candidates share 4 bytes (hash collisions aside), so the chain
  // only has to beat 3 even when any match would do.
  unsigned best = std::max(shorterThan, 3u);
  if (best >= maxLength) return found;
  // A longer match must also agree at offset `best`: test that byte pair
  // first, it rejects most candidates with one load.
  uint16_t pair = load16(cur + best - 1);
  while (cand >= limit && depth-- != 0) {
    const uint8_t* m = data + static_cast<uint32_t>(cand);
    if (load16(m + best - 1) == pair && load32(m) == seq) {
      const unsigned len = commonLength(m, cur, 4, maxLength);
      if (len > best) {
        best = len;
        found = len;
        *distance = pos - static_cast<uint32_t>(cand);
        if (len >= niceLength || len >= maxLength) break;
        pair = load16(cur + best - 1);
      }
    }
    cand -= prev[static_cast<uint32_t>(cand) & mask];
  }
  return found;
}

}  // namespace lha
