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
// Positions are int32 and a missing entry is far below any position, so
// "too far back" and "none" are one comparison. prev_ needs no clearing: it
// is only reached through positions inserted since the last reset(), and
// the slot of a position inside the window is not overwritten before that
// position leaves the window. Neither do the heads, thanks to base_ (see
// the header): clearing them for each 32 KiB segment cost more than all the
// searching of some inputs.
#include "codec/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lha {

namespace {

constexpr int32_t kNone = INT32_MIN / 2;
constexpr unsigned kHash3Bits = 14;

// Little-endian loads: byte i of the data is bits 8i..8i+7 of the value.
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

inline uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;  // only compared for equality: byte order does not matter
}

// Multiplicative hashing: the top bits of the product depend on all input bits.
inline uint32_t hash4(uint32_t seq, unsigned bits) { return (seq * 0x9E3779B1u) >> (32 - bits); }
inline uint32_t hash3(uint32_t seq) { return ((seq & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHash3Bits); }

// Length of the common prefix of a and b, from `len` up to `maxLength`.
// Eight bytes at a time: the lowest set bit of the XOR of two little-endian
// words is in the first byte that differs.
inline unsigned extend(const uint8_t* a, const uint8_t* b, unsigned len, unsigned maxLength) {
  while (len + 8 <= maxLength) {
    const uint64_t x = load64(a + len) ^ load64(b + len);
    if (x != 0) return len + static_cast<unsigned>(std::countr_zero(x)) / 8;
    len += 8;
  }
  while (len < maxLength && a[len] == b[len]) ++len;
  return len;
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
  const int64_t next = int64_t{base_} + size_ + maxDistance_ + 1;
  if (next + size > INT32_MAX / 2) {
    std::fill(head4_.begin(), head4_.end(), kNone);
    std::fill(head3_.begin(), head3_.end(), kNone);
    base_ = 0;
  } else {
    base_ = static_cast<int32_t>(next);
  }
  size_ = size;
}

void MatchFinder::insert(uint32_t from, uint32_t to) {
  for (uint32_t pos = from; pos < to; ++pos) {
    const uint32_t seq = load32(data_ + pos);
    const int32_t s = stamp(pos);
    int32_t& head = head4_[hash4(seq, hash4Bits_)];
    prev_[static_cast<uint32_t>(s) & windowMask_] = head;
    head = s;
    if (threeByteReach_ != 0) head3_[hash3(seq)] = s;
  }
}

// Inserts `pos`, walks its chain and calls onLonger(length, distance) for
// each match longer than all before it (starting above `shorterThan`, and
// above 3, so a 3-byte match comes only from head3). Returns the longest
// length found, or 0.
template <class OnLonger>
unsigned MatchFinder::search(uint32_t pos, unsigned maxLength, unsigned shorterThan, unsigned depth,
                             unsigned niceLength, OnLonger&& onLonger) {
  const uint8_t* cur = data_ + pos;
  const uint32_t seq = load32(cur);
  const int32_t self = stamp(pos);
  const int32_t limit = self - maxDistance_;

  int32_t& head = head4_[hash4(seq, hash4Bits_)];
  int32_t cand = head;
  prev_[static_cast<uint32_t>(self) & windowMask_] = cand;
  head = self;
  unsigned found = 0;
  if (threeByteReach_ != 0) {
    int32_t& head3 = head3_[hash3(seq)];
    const int32_t cand3 = head3;
    head3 = self;
    if (shorterThan < 3 && cand3 >= self - threeByteReach_ && ((load32(at(cand3)) ^ seq) & 0xFFFFFF) == 0) {
      onLonger(3u, static_cast<uint32_t>(self - cand3));
      found = 3;
    }
  }
  // Chain candidates share 4 bytes (hash collisions aside), so the chain
  // only has to beat 3 even when any match would do.
  unsigned best = std::max(shorterThan, 3u);
  if (best >= maxLength) return found;
  while (cand >= limit && depth-- != 0) {
    const uint8_t* m = at(cand);
    // A longer match must also agree at offset `best`: test that byte pair
    // first, it rejects most candidates with one load.
    if (load16(m + best - 1) == load16(cur + best - 1) && load32(m) == seq) {
      const unsigned len = extend(m, cur, 4, maxLength);
      if (len > best) {
        best = len;
        found = len;
        onLonger(len, static_cast<uint32_t>(self - cand));
        if (len >= niceLength || len >= maxLength) break;
      }
    }
    cand = prev_[static_cast<uint32_t>(cand) & windowMask_];
  }
  return found;
}

unsigned MatchFinder::find(uint32_t pos, unsigned maxLength, unsigned shorterThan, unsigned depth,
                           unsigned niceLength, uint32_t* distance) {
  return search(pos, maxLength, shorterThan, depth, niceLength,
                [distance](unsigned, uint32_t d) { *distance = d; });
}

unsigned MatchFinder::findAll(uint32_t pos, unsigned maxLength, unsigned depth, unsigned niceLength,
                              Match* out) {
  unsigned count = 0;
  search(pos, maxLength, 0, depth, niceLength, [&](unsigned length, uint32_t d) {
    // A longer match that is also nearer than the 3-byte one replaces it.
    if (count == 1 && out[0].length == 3 && d - 1 <= out[0].distanceValue) count = 0;
    out[count++] = Match{static_cast<uint16_t>(length), static_cast<uint16_t>(d - 1)};
  });
  return count;
}

}  // namespace lha
