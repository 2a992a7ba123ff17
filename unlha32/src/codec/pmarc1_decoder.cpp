// -pm1-: PMarc's older LZ77 over a 16 KiB ring, with fixed prefix codes, and
// literals coded as indices into a move-to-front list (move_to_front.h).
//
// The stream starts with 5 bits t that choose one of 32 prefix codes for the
// literals' index ranges. Then items: a 1 bit starts a run of 1..216
// literals, which is followed at once by a match unless it is full; a 0 bit
// starts a match. A match's kind, length and distance fields are read only
// as far as the output so far (p bytes) makes them possible: near the start
// the distances are short, so fewer bits are sent. There is no end code:
// decoding stops at the original size, and the last item may read a few bits
// past the packed data (they count as zeros).
//
// Why it is safe: every distance must lie inside the output so far
// (SAFETY_CHECK), so a match never reads before the first byte and, being
// at most 10,816 back, never past the window; literal indices are below 256
// by construction; every item produces output, and reading more than a few
// bytes past the packed data is Error(Truncated).
#include <algorithm>
#include <memory>

#include "base/safety_check.h"
#include "codec/bit_reader.h"
#include "codec/decoders.h"
#include "codec/match_copy.h"
#include "codec/move_to_front.h"
#include "codec/output_window.h"

namespace lha {
namespace {

constexpr size_t kWindow = 16384;
constexpr unsigned kMaxRun = 216;
// Bytes past the packed data that the last item may read.
constexpr unsigned kReadPastEnd = 8;

struct Range {
  uint16_t base;
  uint8_t bits;
};
// List indices of the literal ranges 0..5.
constexpr Range kLiteralRange[6] = {{0, 4}, {16, 4}, {32, 5}, {64, 6}, {128, 6}, {192, 6}};

// The 32 prefix codes of the literal ranges, as the bits of each range's code
// word in reading order ("" = no code for that range). Row 17 holds two words
// each for ranges 3 and 4 and none for 0, 1 and 5; it decodes as it stands.
constexpr const char* kRangeCodes[32][6] = {
    {"0000", "0001", "001", "01", "10", "11"},     {"000", "001", "010", "10", "11", "011"},
    {"000", "001", "01", "10", "110", "111"},      {"00", "010", "011", "10", "110", "111"},
    {"00", "010", "10", "011", "110", "111"},      {"00", "010", "10", "11", "0110", "0111"},
    {"00", "01", "100", "101", "110", "111"},      {"00", "01", "100", "11", "1010", "1011"},
    {"00", "01", "10", "110", "1110", "1111"},     {"0", "1000", "101", "110", "111", "1001"},
    {"0", "1000", "101", "11", "10010", "10011"},  {"0", "1000", "1001", "101", "110", "111"},
    {"0", "100", "1010", "110", "111", "1011"},    {"0", "100", "101", "110", "1110", "1111"},
    {"0", "100", "11", "1010", "10110", "10111"},  {"0", "10", "1100", "1101", "1110", "1111"},
    {"0", "10", "110", "1110", "11110", "11111"},  {"", "", "01", "000", "001", ""},
    {"00", "010", "10", "11", "011", ""},          {"00", "01", "10", "110", "111", ""},
    {"0", "1000", "101", "11", "1001", ""},        {"0", "100", "101", "110", "111", ""},
    {"0", "100", "11", "1010", "1011", ""},        {"0", "10", "110", "1110", "1111", ""},
    {"000", "001", "01", "1", "", ""},             {"00", "010", "1", "011", "", ""},
    {"00", "01", "10", "11", "", ""},              {"0", "100", "11", "101", "", ""},
    {"0", "10", "110", "111", "", ""},             {"0", "10", "11", "", "", ""},
    {"0", "1", "", "", "", ""},                    {"", "", "", "", "", ""},
};
// Row 17's second words for ranges 3 and 4.
constexpr const char* kRow17Extra[2] = {"10", "11"};

constexpr unsigned kCodeBits = 5;  // the longest code word

// Lookup of one prefix code by its next 5 bits: range in bits 0-2, length in
// bits 4-7; 0xFF where no word starts so.
struct RangeCode {
  uint8_t entry[1u << kCodeBits];
};

constexpr unsigned wordLength(const char* w) {
  unsigned n = 0;
  while (w[n]) ++n;
  return n;
}

constexpr void addWord(RangeCode& code, const char* word, unsigned range) {
  const unsigned length = wordLength(word);
  unsigned value = 0;
  for (unsigned i = 0; i < length; ++i) value = value << 1 | (word[i] == '1');
  const unsigned shift = kCodeBits - length;
  for (unsigned k = 0; k < (1u << shift); ++k) code.entry[(value << shift) | k] = static_cast<uint8_t>(range | length << 4);
}

struct RangeCodes {
  RangeCode table[32];
};

constexpr RangeCodes buildRangeCodes() {
  RangeCodes codes{};
  for (unsigned t = 0; t < 32; ++t) {
    for (uint8_t& e : codes.table[t].entry) e = 0xFF;
    for (unsigned r = 0; r < 6; ++r)
      if (wordLength(kRangeCodes[t][r]) > 0) addWord(codes.table[t], kRangeCodes[t][r], r);
  }
  addWord(codes.table[17], kRow17Extra[0], 3);
  addWord(codes.table[17], kRow17Extra[1], 4);
  // Row 31 sends no bits: every literal is of range 0.
  for (uint8_t& e : codes.table[31].entry) e = 0;
  return codes;
}
constexpr RangeCodes kRangeCodeTables = buildRangeCodes();

class Pmarc1Decoder {
 public:
  Pmarc1Decoder(Source& packed, uint64_t originalSize, Sink& sink)
      : bits_(packed), window_(kWindow, 0, originalSize, sink) {}

  uint16_t run() {
    if (window_.done()) return window_.crc();
    rangeCode_ = &kRangeCodeTables.table[bits_.read(5)];
    while (!window_.done()) {
      decodeBlockOfOutput();
      SAFETY_CHECK(!bits_.overrunBy(kReadPastEnd), Truncated, "packed data ends early");
      window_.flush();
      synced_ = window_.out;
    }
    return window_.crc();
  }

 private:
  void decodeBlockOfOutput() {
    uint8_t* out = window_.out;
    uint8_t* const stop = window_.blockEnd();
    while (out < stop) {
      bits_.refill();
      // A run of fewer than the most literals is followed by a match
      // without an item bit of its own.
      if (matchPending_ || bits_.take(1) == 0) {
        matchPending_ = false;
        out = match(out);
      } else {
        out = literalRun(out);
      }
    }
    mtf_.catchUp(synced_, out);
    synced_ = out;
    produced_ += static_cast<uint64_t>(out - window_.start());
    window_.out = out;
  }

  uint64_t position(const uint8_t* out) { return produced_ + static_cast<uint64_t>(out - window_.start()); }

  // A run of literals; its bits are read only as far as the member goes.
  uint8_t* literalRun(uint8_t* out) {
    const unsigned count = runLength();
    matchPending_ = count < kMaxRun;
    const unsigned wanted = static_cast<unsigned>(std::min<uint64_t>(count, window_.remainingAfter(out)));
    mtf_.catchUp(synced_, out);
    for (unsigned i = 0; i < wanted; ++i) {
      bits_.refill();
      const uint8_t e = rangeCode_->entry[bits_.peek(kCodeBits)];
      SAFETY_CHECK(e != 0xFF, Corrupt, "bit pattern outside the literal code");
      bits_.consume(e >> 4);
      const Range& r = kLiteralRange[e & 7];
      *out++ = mtf_.take(r.base + bits_.take(r.bits));
    }
    synced_ = out;
    return out;
  }

  unsigned runLength() {
    unsigned x = bits_.take(2);
    if (x < 3) return x + 1;
    x = bits_.take(3);
    if (x < 7) return x + 4;
    x = bits_.take(4);
    if (x < 14) return x + 11;
    if (x == 14) return 25 + bits_.take(6);
    return 89 + bits_.take(7);
  }

  uint8_t* match(uint8_t* out) {
    bits_.refill();
    const uint64_t p = position(out);
    const auto bitIf = [&](uint64_t from, unsigned otherwise) { return p >= from ? bits_.take(1) : otherwise; };
    unsigned kind;
    if (bits_.take(1) == 0) {
      kind = bitIf(576, 0) ? 4 : bitIf(64, 0);
    } else if (bitIf(64, 1) == 0) {
      kind = 3;
    } else {
      kind = bitIf(2624, 1) ? 2 : 5;
    }
    const unsigned length = kind < 2 ? 2 : matchLength();
    size_t distance;
    switch (kind) {
      case 0:
      case 2:
        distance = bits_.take(6);
        break;
      case 1:
        distance = 64 + bits_.take(8);
        break;
      case 3:
        distance = 64 + bits_.take(p < 320 ? 8 : 9);
        break;
      case 4:
        distance = 576 + bits_.take(p < 832 ? 8 : p < 1088 ? 9 : p < 1600 ? 10 : 11);
        break;
      default:
        distance = 2624 + bits_.take(p < 2880 ? 8 : p < 3136 ? 9 : p < 3648 ? 10 : p < 4672 ? 11 : p < 6720 ? 12 : 13);
        break;
    }
    SAFETY_CHECK(distance < p, Corrupt, "match reaches before the first byte");
    copyMatch(out, distance + 1, length);
    return out + length;
  }

  unsigned matchLength() {
    unsigned x = bits_.take(2);
    if (x < 3) return x + 3;
    x = bits_.take(3);
    if (x < 5) return x + 6;
    if (x == 5) return 11 + bits_.take(2);
    if (x == 6) return 15 + bits_.take(3);
    const unsigned y = bits_.take(6);
    if (y < 62) return y + 23;
    if (y == 62) return 85 + bits_.take(5);
    return 117 + bits_.take(7);
  }

  BitReader bits_;
  OutputWindow window_;
  MoveToFront mtf_;
  const RangeCode* rangeCode_ = nullptr;
  const uint8_t* synced_ = window_.out;  // the list knows every byte before this
  uint64_t produced_ = 0;                 // bytes flushed before the current block
  bool matchPending_ = false;
};

}  // namespace

uint16_t decodePmarc1(Source& packed, uint64_t originalSize, Sink& out) {
  auto decoder = std::make_unique<Pmarc1Decoder>(packed, originalSize, out);
  return decoder->run();
}

}  // namespace lha
