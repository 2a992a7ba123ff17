// -pm2-: PMarc's LZ77 over an 8 KiB window (initially blanks), with small
// canonical Huffman tables that are sent again at set output positions, and
// literals coded as indices into a move-to-front list (move_to_front.h).
//
// A code table has up to 29 symbols: 0..7 literal index classes (a base and
// extra bits), 8 a match of 2 bytes with a 6-bit distance, 9..27 matches of
// 3..256 bytes (a base and extra bits from 23 on) whose distance is an offset
// symbol v of the offset table (v = 0: 6 bits; else 2^(v+5) plus v + 5 bits),
// and 28 the previous byte 256 times. The offset table grows from 5 to 8
// symbols as the output passes 1, 2 and 4 KiB, when longer distances become
// possible; from 4 KiB on, every 4 KiB a bit says whether both tables are
// sent again. There is no end code: decoding stops at the original size.
//
// Why it is safe: table sizes are fixed by their fields' widths, lengths
// pass SAFETY_CHECK and the tables refuse oversubscribed codes; every
// distance is below the window's size; every item produces output, and a
// stream that runs out is noticed at the next flush.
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
#include "codec/huffman_table.h"
#include "codec/literal_list_window.h"
#include "codec/match_copy.h"

namespace lha {
namespace {

constexpr size_t kWindow = 8192;
constexpr unsigned kMaxOffsetSymbols = 8;
constexpr unsigned kRunSymbol = 28;
constexpr unsigned kRunLength = 256;

struct Range {
  uint8_t base;
  uint8_t bits;
};
// Literal list indices of symbols 0..7.
constexpr Range kLiteralClass[8] = {{0, 3}, {8, 3}, {16, 4}, {32, 5}, {64, 5}, {96, 5}, {128, 6}, {192, 6}};
// Match lengths of symbols 23..27.
constexpr Range kLongLength[5] = {{17, 3}, {25, 3}, {33, 5}, {65, 6}, {129, 7}};

class Pmarc2Decoder {
 public:
  Pmarc2Decoder(Source& packed, uint64_t originalSize, Sink& sink)
      : bits_(packed), output_(kWindow, originalSize, sink) {}

  uint16_t run() {
    OutputWindow& window = output_.window;
    if (window.done()) return window.crc();
    bits_.read(1);
    readCodeTable();
    readOffsetTable(5);
    while (!window.done()) {
      output_.flush(decodeBlockOfOutput());
      SAFETY_CHECK(!bits_.overrun(), Truncated, "packed data ends early");
    }
    return window.crc();
  }

 private:
  // Decodes until the window's output block is full or the member complete;
  // returns where the output stops.
  uint8_t* decodeBlockOfOutput() {
    uint8_t* out = output_.window.out;
    uint8_t* const stop = output_.window.blockEnd();
    // New tables come at set output counts: decode straight up to the next.
    const auto nextTablesAt = [&](uint8_t* at) {
      const uint64_t p = output_.position(at);
      return p >= nextTables_ ? at : at + static_cast<size_t>(std::min<uint64_t>(nextTables_ - p, stop - at));
    };
    uint8_t* tables = nextTablesAt(out);
    BitCursor bits = bits_.cursor();
    while (out < stop) {
      if (out >= tables) [[unlikely]] {
        bits_.cursor() = bits;
        readScheduledTables(output_.position(out));
        bits = bits_.cursor();
        tables = nextTablesAt(out);
      }
      bits_.refill(bits);
      const unsigned s = code_.decode(bits);
      if (s < 8) {
        out = output_.literal(out, kLiteralClass[s].base + bits.take(kLiteralClass[s].bits));
        continue;
      }
      SAFETY_CHECK(s <= kRunSymbol, Corrupt, "symbol outside the code table");
      unsigned length;
      size_t distance;
      if (s == 8) {
        length = 2;
        distance = bits.take(6);
      } else if (s == kRunSymbol) {
        length = kRunLength;
        distance = 0;
      } else {
        if (s < 23) {
          length = s - 6;
        } else {
          const Range& r = kLongLength[s - 23];
          length = r.base + bits.take(r.bits);
        }
        const unsigned v = offsets_.decode(bits);
        distance = v == 0 ? bits.take(6) : (size_t{1} << (v + 5)) + bits.take(v + 5);
      }
      copyMatch(out, distance + 1, length);
      output_.copied(out, distance + 1, length);
      out += length;
    }
    bits_.cursor() = bits;
    return out;
  }

  // New tables when the output reaches 1 KiB, 2 KiB, 4 KiB and every 4 KiB
  // after that.
  void readScheduledTables(uint64_t produced) {
    while (produced >= nextTables_) {
      if (nextTables_ == 1024) {
        readOffsetTable(6);
      } else if (nextTables_ == 2048) {
        readOffsetTable(7);
      } else if (nextTables_ == 4096) {
        if (bits_.read(1)) readCodeTable();
        readOffsetTable(8);
      } else if (bits_.read(1)) {
        readCodeTable();
        readOffsetTable(8);
      }
      nextTables_ = nextTables_ < 4096 ? nextTables_ * 2 : nextTables_ + 4096;
    }
  }

  // 5 bits n, 3 bits m; m = 0: the one symbol n - 1; else 3 bits w and n
  // fields of w bits, v > 0 giving a code of m + v - 1 bits.
  void readCodeTable() {
    const unsigned n = bits_.read(5);
    const unsigned m = bits_.read(3);
    needsOffsets_ = n >= 10 && !(n == 29 && m == 0);
    if (m == 0) {
      SAFETY_CHECK(n >= 1, Corrupt, "one-symbol table names no symbol");
      code_.setSingle(n - 1);
      return;
    }
    const unsigned w = bits_.read(3);
    uint8_t lengths[32] = {};
    for (unsigned i = 0; i < n; ++i) {
      const unsigned v = w ? bits_.read(w) : 0;
      if (v == 0) continue;
      SAFETY_CHECK(m + v - 1 <= kMaxHuffmanLength, Corrupt, "code length over 16");
      lengths[i] = static_cast<uint8_t>(m + v - 1);
    }
    code_.build(lengths, n);
  }

  // k fields of 3 bits, the offset symbols' code lengths; a table of one
  // used symbol is that symbol in 0 bits.
  void readOffsetTable(unsigned k) {
    if (!needsOffsets_) return;
    uint8_t lengths[kMaxOffsetSymbols] = {};
    unsigned used = 0;
    unsigned only = 0;
    for (unsigned i = 0; i < k; ++i) {
      lengths[i] = static_cast<uint8_t>(bits_.read(3));
      if (lengths[i]) {
        ++used;
        only = i;
      }
    }
    if (used == 1)
      offsets_.setSingle(only);
    else
      offsets_.build(lengths, k);
  }

  BitReader bits_;
  LiteralListWindow output_;
  uint64_t nextTables_ = 1024;
  bool needsOffsets_ = false;
  HuffmanTable<10, 32> code_;
  HuffmanTable<7, kMaxOffsetSymbols> offsets_;
};

}  // namespace

uint16_t decodePmarc2(Source& packed, uint64_t originalSize, Sink& out) {
  auto decoder = std::make_unique<Pmarc2Decoder>(packed, originalSize, out);
  return decoder->run();
}

}  // namespace lha
