// -lh1-: LZ77 over a 4 KiB window with an adaptive Huffman code.
//
// 314 symbols: the 256 bytes and the match lengths 3..60 (symbol - 253). The
// code starts with every symbol at frequency 1 and, after each symbol, the
// tree is updated so that it stays ordered by frequency (the classic
// sibling-list scheme: nodes in an array sorted by frequency, a node's two
// children adjacent). When the root's frequency reaches 0x8000 every leaf is
// halved and the tree rebuilt.
//
// A match's distance - 1 is 12 bits: the upper 6 through a fixed prefix code
// of 3 to 8 bits, the lower 6 as they stand.
//
// Safety: the tree's shape comes from the decoder's own counts, never from the
// input, so walking it always ends at a leaf; distances are at most 4096,
// the window's size.
#include <array>
#include <cstring>
#include <memory>

#include "base/safety_check.h"
#include "codec/bit_reader.h"
#include "codec/decoders.h"
#include "codec/match_copy.h"
#include "codec/output_window.h"

namespace lha {
namespace {

constexpr unsigned kSymbols = 314;
constexpr unsigned kNodes = 2 * kSymbols - 1;  // T
constexpr unsigned kRoot = kNodes - 1;
constexpr unsigned kMaxFrequency = 0x8000;
constexpr unsigned kMinMatch = 3;

// The fixed code of a distance's upper 6 bits: values 0 / 1-3 / 4-11 / 12-23 /
// 24-47 / 48-63 have codes of 3 / 4 / 5 / 6 / 7 / 8 bits, assigned in value
// order. Indexed by the next 8 bits: the value and its code's length.
struct PositionCode {
  std::array<uint8_t, 256> value{};
  std::array<uint8_t, 256> length{};
  constexpr PositionCode() {
    constexpr unsigned groups[][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    unsigned index = 0, v = 0;
    for (const auto& g : groups)
      for (unsigned k = 0; k < g[0]; ++k, ++v)
        for (unsigned r = 0; r < (1u << (8 - g[1])); ++r, ++index) {
          value[index] = static_cast<uint8_t>(v);
          length[index] = static_cast<uint8_t>(g[1]);
        }
  }
};
constexpr PositionCode kPositionCode;

class AdaptiveHuffmanDecoder {
 public:
  AdaptiveHuffmanDecoder(Source& packed, uint64_t originalSize, Sink& sink)
      : bits_(packed), window_(4096, ' ', originalSize, sink) {
    for (unsigned i = 0; i < kSymbols; ++i) {
      freq_[i] = 1;
      son_[i] = static_cast<uint16_t>(i + kNodes);
      parent_[i + kNodes] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
      son_[j] = static_cast<uint16_t>(i);
      parent_[i] = parent_[i + 1] = static_cast<uint16_t>(j);
    }
    freq_[kNodes] = 0xFFFF;  // sentinel that stops the reordering scan
    parent_[kRoot] = 0;
  }

  uint16_t run() {
    while (!window_.done()) {
      uint8_t* out = window_.out;
      uint8_t* const stop = window_.blockEnd();
      while (out < stop) {
        const unsigned c = decodeSymbol();
        if (c < 256) {
          *out++ = static_cast<uint8_t>(c);
          continue;
        }
        const unsigned length = c - 256 + kMinMatch;
        copyMatch(out, decodeDistance() + 1, length);
        out += length;
      }
      window_.out = out;
      SAFETY_CHECK(!bits_.overrun(), Truncated, "packed data ends early");
      window_.flush();
    }
    return window_.crc();
  }

 private:
  unsigned decodeSymbol() {
    unsigned node = son_[kRoot];
    while (node < kNodes) {
      if (bits_.buffered() == 0) bits_.refill();
      node = son_[node + bits_.take(1)];
    }
    const unsigned symbol = node - kNodes;
    update(symbol);
    return symbol;
  }

  unsigned decodeDistance() {
    bits_.refill();
    const unsigned first = bits_.peek(8);
    const unsigned length = kPositionCode.length[first];
    bits_.consume(length);
    return (static_cast<unsigned>(kPositionCode.value[first]) << 6) | bits_.take(6);
  }

  void update(unsigned symbol) {
    if (freq_[kRoot] == kMaxFrequency) rebuild();
    unsigned c = parent_[symbol + kNodes];
    do {
      const unsigned k = ++freq_[c];
      unsigned l = c + 1;
      if (k > freq_[l]) {
        // Swap c with the last node of a lower frequency, keeping the
        // array sorted.
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = static_cast<uint16_t>(k);
        const unsigned i = son_[c];
        parent_[i] = static_cast<uint16_t>(l);
        if (i < kNodes) parent_[i + 1] = static_cast<uint16_t>(l);
        const unsigned j = son_[l];
        son_[l] = static_cast<uint16_t>(i);
        parent_[j] = static_cast<uint16_t>(c);
        if (j < kNodes) parent_[j + 1] = static_cast<uint16_t>(c);
        son_[c] = static_cast<uint16_t>(j);
        c = l;
      }
      c = parent_[c];
    } while (c != 0);
  }

  // Halves the leaves' frequencies and builds the tree anew from them.
  void rebuild() {
    unsigned j = 0;
    for (unsigned i = 0; i < kNodes; ++i) {
      if (son_[i] >= kNodes) {
        freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
        son_[j] = son_[i];
        ++j;
      }
    }
    for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
      const unsigned f = freq_[i] + freq_[i + 1];
      unsigned k = n;
      while (k > 0 && f < freq_[k - 1]) --k;
      std::memmove(&freq_[k + 1], &freq_[k], (n - k) * sizeof freq_[0]);
      std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof son_[0]);
      freq_[k] = static_cast<uint16_t>(f);
      son_[k] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0; i < kNodes; ++i) {
      const unsigned k = son_[i];
      if (k >= kNodes)
        parent_[k] = static_cast<uint16_t>(i);
      else
        parent_[k] = parent_[k + 1] = static_cast<uint16_t>(i);
    }
  }

  BitReader bits_;
  OutputWindow window_;
  std::array<uint16_t, kNodes + 1> freq_{};
  std::array<uint16_t, kNodes + kSymbols> parent_{};
  std::array<uint16_t, kNodes> son_{};
};

}  // namespace

uint16_t decodeAdaptiveHuffman(Source& packed, uint64_t originalSize, Sink& out) {
  auto decoder = std::make_unique<AdaptiveHuffmanDecoder>(packed, originalSize, out);
  return decoder->run();
}

}  // namespace lha
