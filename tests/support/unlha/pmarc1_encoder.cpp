/*
 * Packs bytes into a -pm1- bit stream, either from items a test chooses or from plain data parsed
 * greedily. The stream opens with the five-bit range code; literal runs and matches follow, all
 * adding their bits to one shared accumulator until finish() pads it. A literal is coded as its
 * place in a move-to-front list, and the form of a match depends on the output position p, so
 * callers must pass the p the decoder will have reached. encodePmarc1() keeps both in step, moving
 * matched bytes to the front as well as literal ones.
 */
#include "unlha/pmarc1_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "codec/pmarc1_range_codes.h"

namespace testsupport {
namespace {

using lha::pm1::kRangeBase;
using lha::pm1::kRangeBits;
using lha::pm1::kRangeWords;

// Searches down from the last range for the first base not above the index, so the bases must rise
// with r.
unsigned rangeOf(unsigned index) {
  unsigned r = 5;
  while (index < kRangeBase[r]) --r;
  return r;
}

// Distance fields by kind: base and extra bits at position p.
unsigned distanceBase(unsigned kind) {
  static const unsigned base[6] = {0, 64, 0, 64, 576, 2624};
  return base[kind];
}
// In kinds 3 to 5 the field widens with p until it spans the kind's whole reach. Kind 3 at p = 300
// has 8 bits for distances 64..319; from p = 320 it has 9, for 64..575.
unsigned distanceBits(unsigned kind, uint64_t p) {
  switch (kind) {
    case 0:
    case 2: return 6;
    case 1: return 8;
    case 3: return p < 320 ? 8 : 9;
    case 4: return p < 832 ? 8 : p < 1088 ? 9 : p < 1600 ? 10 : 11;
    default: return p < 2880 ? 8 : p < 3136 ? 9 : p < 3648 ? 10 : p < 4672 ? 11 : p < 6720 ? 12 : 13;
  }
}

}  // namespace

Pmarc1Writer::Pmarc1Writer(unsigned rangeCode) : rangeCode_(rangeCode) { put(rangeCode, 5); }

// Most significant bit first; bits of value above the given count are dropped.
void Pmarc1Writer::put(uint32_t value, unsigned bits) {
  for (unsigned i = bits; i-- > 0;) {
    pending_ = pending_ << 1 | ((value >> i) & 1);
    if (++pendingBits_ == 8) {
      bytes_ += static_cast<char>(pending_);
      pending_ = pendingBits_ = 0;
    }
  }
}

void Pmarc1Writer::putWord(const char* word) {
  for (const char* c = word; *c; ++c) put(*c == '1', 1);
}

bool Pmarc1Writer::canCode(unsigned rangeCode, unsigned index) {
  return rangeCode == 31 ? index < 16 : kRangeWords[rangeCode][rangeOf(index)][0] != '\0';
}

// Each field's top values escape to a longer form. A run of 30 is sent as 3 in two bits, 7 in
// three, 14 in four, then 30 - 25 = 5 in six.
void Pmarc1Writer::putRunLength(unsigned c) {
  if (c < 1 || c > 216) throw std::invalid_argument("run of " + std::to_string(c) + " literals");
  if (c <= 3) return put(c - 1, 2);
  put(3, 2);
  if (c <= 10) return put(c - 4, 3);
  put(7, 3);
  if (c <= 24) return put(c - 11, 4);
  if (c <= 88) return put(14, 4), put(c - 25, 6);
  put(15, 4);
  put(c - 89, 7);
}

void Pmarc1Writer::literals(const std::vector<unsigned>& indices, bool alternate) {
  put(1, 1);
  putRunLength(static_cast<unsigned>(indices.size()));
  for (unsigned index : indices) {
    if (!canCode(rangeCode_, index)) throw std::invalid_argument("literal index without a code word");
    const unsigned r = rangeOf(index);
    if (rangeCode_ == 17 && alternate && (r == 3 || r == 4))
      putWord(lha::pm1::kRow17SecondWords[r - 3]);
    else if (rangeCode_ != 31)
      putWord(kRangeWords[rangeCode_][r]);
    // The place within the range follows the range's word. Code 31 has no words, so this offset is
    // all it sends for a literal.
    put(index - kRangeBase[r], kRangeBits[r]);
  }
}

// Escapes as in putRunLength(), with other limits: length 90 becomes 3 in two bits, 7 in three, 62
// in six, then 90 - 85 = 5 in five.
void Pmarc1Writer::putLength(unsigned length) {
  if (length < 3 || length > 244) throw std::invalid_argument("match length " + std::to_string(length));
  if (length <= 5) return put(length - 3, 2);
  put(3, 2);
  if (length <= 10) return put(length - 6, 3);
  if (length <= 14) return put(5, 3), put(length - 11, 2);
  if (length <= 22) return put(6, 3), put(length - 15, 3);
  put(7, 3);
  if (length <= 84) return put(length - 23, 6);
  if (length <= 116) return put(62, 6), put(length - 85, 5);
  put(63, 6);
  put(length - 117, 7);
}

// The nearest distance is 0, one byte back, and the farthest is p - 1, the first byte of the
// output. At p = 64 kind 1 is reachable but starts at 64, past p - 1 = 63, so the result is still
// false.
bool Pmarc1Writer::distanceRange(unsigned kind, uint64_t p, unsigned& first, unsigned& last) {
  // Which kinds the bits that p allows can select at all.
  const bool reachable[6] = {true, p >= 64, true, p >= 64, p >= 576, p >= 2624};
  if (!reachable[kind] || p == 0) return false;
  first = distanceBase(kind);
  last = static_cast<unsigned>(std::min<uint64_t>(p - 1, first + (1u << distanceBits(kind, p)) - 1));
  return first <= last;
}

// Two-byte matches have kinds of their own because kinds 0 and 1 send no length. Within each group
// the distance ranges do not overlap, so the result holds at most one kind.
std::vector<unsigned> Pmarc1Writer::kindsFor(unsigned length, unsigned distance, uint64_t p) {
  std::vector<unsigned> kinds;
  if (length < 2) return kinds;
  for (unsigned kind : length == 2 ? std::vector<unsigned>{0, 1} : std::vector<unsigned>{2, 3, 4, 5}) {
    unsigned first, last;
    if (distanceRange(kind, p, first, last) && distance >= first && distance <= last) kinds.push_back(kind);
  }
  return kinds;
}

void Pmarc1Writer::match(unsigned kind, unsigned length, unsigned distance, uint64_t p, bool itemBit) {
  const std::vector<unsigned> kinds = kindsFor(length, distance, p);
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
    throw std::invalid_argument("match kind " + std::to_string(kind) + " cannot express this match");
  if (itemBit) put(0, 1);
  // The kind's bits; a bit that p does not allow is not sent.
  const auto bitIf = [&](uint64_t from, unsigned bit) {
    if (p >= from) put(bit, 1);
  };
  // The decoder leaves out the same bits by comparing p with the same limits. Kind 2 is sent as 1
  // at p = 50, as 1 1 at p = 100 and as 1 1 1 from p = 2624.
  switch (kind) {
    case 0:
    case 1:
      put(0, 1);
      bitIf(576, 0);
      bitIf(64, kind);
      break;
    case 4:
      put(0, 1);
      put(1, 1);
      break;
    case 3:
      put(1, 1);
      put(0, 1);
      break;
    default:  // 2, 5
      put(1, 1);
      bitIf(64, 1);
      bitIf(2624, kind == 2 ? 1 : 0);
      break;
  }
  if (kind >= 2) putLength(length);
  put(distance - distanceBase(kind), distanceBits(kind, p));
}

std::string Pmarc1Writer::finish() {
  if (pendingBits_) put(0, 8 - pendingBits_);
  return bytes_;
}

std::string encodePmarc1(const std::string& data, unsigned rangeCode) {
  Pmarc1Writer writer(rangeCode);
  SimpleMoveToFront list;
  std::vector<unsigned> run;
  // Earlier positions by their first two bytes, for the match search.
  std::vector<std::vector<uint32_t>> positions(65536);
  const size_t n = data.size();
  const auto key = [&](size_t at) { return static_cast<uint8_t>(data[at]) << 8 | static_cast<uint8_t>(data[at + 1]); };
  // Writes the pending run; whether a match after it needs its item bit.
  const auto endRun = [&] {
    // With no run pending, the previous item was a match, a full run or nothing, and the item bit
    // is needed.
    if (run.empty()) return true;
    writer.literals(run);
    const bool full = run.size() == 216;
    run.clear();
    return full;
  };
  size_t p = 0;
  while (p < n) {
    unsigned bestLength = 0, bestDistance = 0;
    if (p + 1 < n) {
      const std::vector<uint32_t>& earlier = positions[key(p)];
      unsigned tried = 0;
      // Newest first, so the distance only grows and the first one beyond 10815, the end of kind
      // 5, stops the search. On equal lengths the nearer match stays.
      for (auto it = earlier.rbegin(); it != earlier.rend() && tried < 512; ++it, ++tried) {
        const unsigned distance = static_cast<unsigned>(p - *it - 1);
        if (distance > 10815) break;
        unsigned length = 0;
        while (length < 244 && p + length < n && data[*it + length] == data[p + length]) ++length;
        // A kind for it, shortening the match to 2 where only a 2-byte kind
        // reaches that far.
        if (Pmarc1Writer::kindsFor(length, distance, p).empty()) length = 2;
        if (length > bestLength && !Pmarc1Writer::kindsFor(length, distance, p).empty()) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    const size_t step = bestLength >= 2 ? bestLength : 1;
    if (bestLength >= 2) {
      const bool itemBit = endRun();
      writer.match(Pmarc1Writer::kindsFor(bestLength, bestDistance, p).front(), bestLength, bestDistance, p, itemBit);
    } else {
      // The index is taken before use() moves the byte, as the decoder looks it up in the list as
      // it stood.
      run.push_back(list.indexOf(static_cast<uint8_t>(data[p])));
      if (run.size() == 216) endRun();
    }
    // Positions inside a match are entered too, so later matches can start there. In "aaaa" the
    // first byte is a literal and the rest one match of length 3 at distance 0, overlapping its
    // own output.
    for (size_t i = p; i < p + step; ++i) {
      list.use(static_cast<uint8_t>(data[i]));
      if (i + 1 < n) positions[key(i)].push_back(static_cast<uint32_t>(i));
    }
    p += step;
  }
  endRun();
  return writer.finish();
}

// The five blocks hold each byte value once, so indexOf() finds any byte. At the start 0x20 has
// index 0 and 0x00 has index 96.
SimpleMoveToFront::SimpleMoveToFront() {
  for (unsigned b = 0x20; b <= 0x7F; ++b) list_.push_back(static_cast<uint8_t>(b));
  for (unsigned b = 0x00; b <= 0x1F; ++b) list_.push_back(static_cast<uint8_t>(b));
  for (unsigned b = 0xA0; b <= 0xDF; ++b) list_.push_back(static_cast<uint8_t>(b));
  for (unsigned b = 0x80; b <= 0x9F; ++b) list_.push_back(static_cast<uint8_t>(b));
  for (unsigned b = 0xE0; b <= 0xFF; ++b) list_.push_back(static_cast<uint8_t>(b));
}

unsigned SimpleMoveToFront::indexOf(uint8_t byte) const {
  return static_cast<unsigned>(std::find(list_.begin(), list_.end(), byte) - list_.begin());
}

void SimpleMoveToFront::use(uint8_t byte) {
  list_.erase(list_.begin() + indexOf(byte));
  list_.insert(list_.begin(), byte);
}

}  // namespace testsupport
