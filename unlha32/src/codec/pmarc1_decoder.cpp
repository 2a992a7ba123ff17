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
#if defined(__GNUC__) && !defined(__clang__)
// GCC would otherwise pack the bit cursor's two pointers into one vector
// register and unpack them on every step (as in the static-Huffman decoder).
#pragma GCC optimize("no-tree-slp-vectorize")
#endif
#include <algorithm>
#include <memory>

#include "base/safety_check.h"
#include "codec/bit_reader.h"
#include "codec/decoders.h"
#include "codec/literal_list_window.h"
#include "codec/match_copy.h"
#include "codec/pmarc1_range_codes.h"

namespace lha {
namespace {

constexpr size_t kWindow = 16384;
constexpr unsigned kMaxRun = 216;
// Bytes past the packed data that the last item may read.
constexpr unsigned kReadPastEnd = 8;

// Lookup of one prefix code by its next 5 bits: the range in bits 0-2, the
// word's length in bits 4-7; kNoWord where no word starts so.
constexpr uint8_t kNoWord = 0xFF;

struct RangeCode {
  uint8_t entry[1u << pm1::kLongestWord];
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
  const unsigned shift = pm1::kLongestWord - length;
  for (unsigned k = 0; k < (1u << shift); ++k)
    code.entry[(value << shift) | k] = static_cast<uint8_t>(range | length << 4);
}

struct RangeCodes {
  RangeCode table[pm1::kRangeCodes];
};

constexpr RangeCodes buildRangeCodes() {
  RangeCodes codes{};
  for (unsigned t = 0; t < pm1::kRangeCodes; ++t) {
    for (uint8_t& e : codes.table[t].entry) e = kNoWord;
    for (unsigned r = 0; r < pm1::kRanges; ++r)
      if (wordLength(pm1::kRangeWords[t][r]) > 0) addWord(codes.table[t], pm1::kRangeWords[t][r], r);
  }
  addWord(codes.table[pm1::kDoubledRow], pm1::kRow17SecondWords[0], 3);
  addWord(codes.table[pm1::kDoubledRow], pm1::kRow17SecondWords[1], 4);
  for (uint8_t& e : codes.table[pm1::kNoBitsRow].entry) e = 0;
  return codes;
}
constexpr RangeCodes kRangeCodeTables = buildRangeCodes();

// From this output count on, a match's kind and distance fields all have
// their full widths.
constexpr uint64_t kEveryFieldFrom = 6720;
// The kind by the next 3 bits, for that case: the kind in bits 0-2, the
// bits its code takes in bits 4-7. "000" 0, "001" 1, "01" 4, "10" 3,
// "110" 5, "111" 2.
constexpr uint8_t kKindByPrefix[8] = {0x30, 0x31, 0x24, 0x24, 0x23, 0x23, 0x35, 0x32};
struct DistanceField {
  uint16_t base;
  uint8_t bits;
};
constexpr DistanceField kFullDistance[6] = {{0, 6}, {64, 8}, {0, 6}, {64, 9}, {576, 11}, {2624, 13}};

class Pmarc1Decoder {
 public:
  Pmarc1Decoder(Source& packed, uint64_t originalSize, Sink& sink)
      : bits_(packed), output_(kWindow, originalSize, sink) {}

  uint16_t run() {
    OutputWindow& window = output_.window;
    if (window.done()) return window.crc();
    rangeCode_ = &kRangeCodeTables.table[bits_.read(5)];
    while (!window.done()) {
      output_.flush(decodeBlockOfOutput());
      SAFETY_CHECK(!bits_.overrunBy(kReadPastEnd), Truncated, "packed data ends early");
    }
    return window.crc();
  }

 private:
  uint8_t* decodeBlockOfOutput() {
    uint8_t* out = output_.window.out;
    uint8_t* const stop = output_.window.blockEnd();
    BitCursor bits = bits_.cursor();
    while (out < stop) {
      bits_.refill(bits);
      // A run of fewer than the most literals is followed by a match
      // without an item bit of its own.
      if (matchPending_ || bits.take(1) == 0) {
        matchPending_ = false;
        out = match(out, bits);
      } else {
        out = literalRun(out, bits);
      }
    }
    bits_.cursor() = bits;
    return out;
  }

  // A run of literals; its bits are read only as far as the member goes.
  uint8_t* literalRun(uint8_t* out, BitCursor& bits) {
    const unsigned count = runLength(bits);
    matchPending_ = count < kMaxRun;
    const unsigned wanted = static_cast<unsigned>(std::min<uint64_t>(count, output_.window.remainingAfter(out)));
    output_.beginLiterals(out);
    // A literal takes at most 11 bits, so one refill serves four.
    for (unsigned i = 0; i < wanted;) {
      bits_.refill(bits);
      for (const unsigned group = std::min(wanted, i + 4); i < group; ++i) {
        const uint8_t e = rangeCode_->entry[bits.peek(pm1::kLongestWord)];
        SAFETY_CHECK(e != kNoWord, Corrupt, "bit pattern outside the literal code");
        bits.consume(e >> 4);
        const unsigned range = e & 7;
        *out++ = output_.take(pm1::kRangeBase[range] + bits.take(pm1::kRangeBits[range]));
      }
    }
    output_.endLiterals(out);
    return out;
  }

  static unsigned runLength(BitCursor& bits) {
    unsigned x = bits.take(2);
    if (x < 3) return x + 1;
    x = bits.take(3);
    if (x < 7) return x + 4;
    x = bits.take(4);
    if (x < 14) return x + 11;
    if (x == 14) return 25 + bits.take(6);
    return 89 + bits.take(7);
  }

  uint8_t* match(uint8_t* out, BitCursor& bits) {
    bits_.refill(bits);
    const uint64_t p = output_.position(out);
    unsigned kind;
    unsigned length;
    size_t distance;
    if (p >= kEveryFieldFrom) [[likely]] {
      // Past the first few KiB every field is sent in full: the kind is a
      // prefix code of 2 or 3 bits, and each kind has one distance width.
      const uint8_t k = kKindByPrefix[bits.peek(3)];
      bits.consume(k >> 4);
      kind = k & 7;
      length = kind < 2 ? 2 : matchLength(bits);
      distance = kFullDistance[kind].base + bits.take(kFullDistance[kind].bits);
    } else {
      const auto bitIf = [&](uint64_t from, unsigned otherwise) { return p >= from ? bits.take(1) : otherwise; };
      if (bits.take(1) == 0) {
        kind = bitIf(576, 0) ? 4 : bitIf(64, 0);
      } else if (bitIf(64, 1) == 0) {
        kind = 3;
      } else {
        kind = bitIf(2624, 1) ? 2 : 5;
      }
      length = kind < 2 ? 2 : matchLength(bits);
      switch (kind) {
        case 0:
        case 2: distance = bits.take(6); break;
        case 1: distance = 64 + bits.take(8); break;
        case 3: distance = 64 + bits.take(p < 320 ? 8 : 9); break;
        case 4: distance = 576 + bits.take(p < 832 ? 8 : p < 1088 ? 9 : p < 1600 ? 10 : 11); break;
        default:
          distance = 2624 + bits.take(p < 2880 ? 8 : p < 3136 ? 9 : p < 3648 ? 10 : p < 4672 ? 11 : p < 6720 ? 12 : 13);
          break;
      }
    }
    SAFETY_CHECK(distance < p, Corrupt, "match reaches before the first byte");
    copyMatch(out, distance + 1, length);
    output_.copied(out, distance + 1, length);
    return out + length;
  }

  static unsigned matchLength(BitCursor& bits) {
    unsigned x = bits.take(2);
    if (x < 3) return x + 3;
    x = bits.take(3);
    if (x < 5) return x + 6;
    if (x == 5) return 11 + bits.take(2);
    if (x == 6) return 15 + bits.take(3);
    const unsigned y = bits.take(6);
    if (y < 62) return y + 23;
    if (y == 62) return 85 + bits.take(5);
    return 117 + bits.take(7);
  }

  BitReader bits_;
  LiteralListWindow output_;
  const RangeCode* rangeCode_ = nullptr;
  bool matchPending_ = false;
};

}  // namespace

uint16_t decodePmarc1(Source& packed, uint64_t originalSize, Sink& out) {
  auto decoder = std::make_unique<Pmarc1Decoder>(packed, originalSize, out);
  return decoder->run();
}

}  // namespace lha
