// -lzs- and -lz5-: the LZSS methods of LArc, with a ring buffer addressed by
// absolute positions.
//
// -lzs-: 2 KiB ring, writing starts at 2048 - 17; items are a flag bit, then
//   1: a literal byte (8 bits), or 0: an 11-bit ring position and a 4-bit
//   length (+2, so 2..17).
// -lz5-: 4 KiB ring, writing starts at 4096 - 18; a flag byte covers eight
//   items, least significant bit first: 1 is a literal byte, 0 a match of two
//   bytes: position = b0 | (b1 & 0xF0) << 4, length = (b1 & 0x0F) + 3. The ring
//   starts filled with a fixed pattern (below), which archives do reference.
//
// Both decode into the common output window: a ring position becomes the
// distance back from the current write position (0 meaning the whole ring).
// Every item produces output, so decoding ends; distances never exceed the
// ring, the window's history.
#include <array>
#include <memory>

#include "base/safety_check.h"
#include "codec/bit_reader.h"
#include "codec/decoders.h"
#include "codec/output_window.h"

namespace lha {
namespace {

// The ring seen as history: byte i of the history is ring[(start + i) % N], so
// that the ring position the writer is at comes right after the history.
template <size_t N>
void loadRing(OutputWindow& window, const std::array<uint8_t, N>& ring, size_t start) {
  uint8_t* history = window.lowest();
  for (size_t i = 0; i < N; ++i) history[i] = ring[(start + i) % N];
}

template <size_t N>
inline uint8_t* copyFromRing(uint8_t* out, size_t& position, unsigned matchPosition, unsigned length) {
  const size_t distance = ((position - matchPosition - 1) & (N - 1)) + 1;
  const uint8_t* src = out - distance;
  for (unsigned k = 0; k < length; ++k) out[k] = src[k];
  position = (position + length) & (N - 1);
  return out + length;
}

}  // namespace

uint16_t decodeLzs(Source& packed, uint64_t originalSize, Sink& sink) {
  constexpr size_t kRing = 2048;
  auto bits = std::make_unique<BitReader>(packed);
  OutputWindow window(kRing, ' ', originalSize, sink);
  size_t position = kRing - 17;
  while (!window.done()) {
    uint8_t* out = window.out;
    uint8_t* const stop = window.blockEnd();
    while (out < stop) {
      bits->refill();
      if (bits->take(1)) {
        *out++ = static_cast<uint8_t>(bits->take(8));
        position = (position + 1) & (kRing - 1);
      } else {
        const unsigned matchPosition = bits->take(11);
        const unsigned length = bits->take(4) + 2;
        out = copyFromRing<kRing>(out, position, matchPosition, length);
      }
    }
    window.out = out;
    SAFETY_CHECK(!bits->overrun(), Truncated, "packed data ends early");
    window.flush();
  }
  return window.crc();
}

uint16_t decodeLz5(Source& packed, uint64_t originalSize, Sink& sink) {
  constexpr size_t kRing = 4096;
  auto bits = std::make_unique<BitReader>(packed);
  OutputWindow window(kRing, ' ', originalSize, sink);

  // 13 copies of each byte value, the values ascending, the values
  // descending, 128 zeros, then blanks up to the writing position; the 18
  // bytes from there to the ring's end are zeros.
  std::array<uint8_t, kRing> ring;
  ring.fill(0);
  size_t at = 0;
  for (unsigned v = 0; v < 256; ++v)
    for (int k = 0; k < 13; ++k) ring[at++] = static_cast<uint8_t>(v);
  for (unsigned v = 0; v < 256; ++v) ring[at++] = static_cast<uint8_t>(v);
  for (unsigned v = 0; v < 256; ++v) ring[at++] = static_cast<uint8_t>(255 - v);
  at += 128;
  size_t position = kRing - 18;
  while (at < position) ring[at++] = ' ';
  loadRing(window, ring, position);

  unsigned flags = 0;
  while (!window.done()) {
    uint8_t* out = window.out;
    uint8_t* const stop = window.blockEnd();
    while (out < stop) {
      bits->refill();
      flags >>= 1;
      if ((flags & 0x100) == 0) flags = bits->take(8) | 0xFF00;  // the high byte counts the items left
      if (flags & 1) {
        *out++ = static_cast<uint8_t>(bits->take(8));
        position = (position + 1) & (kRing - 1);
      } else {
        const unsigned b0 = bits->take(8);
        const unsigned b1 = bits->take(8);
        out = copyFromRing<kRing>(out, position, b0 | ((b1 & 0xF0) << 4), (b1 & 0x0F) + 3);
      }
    }
    window.out = out;
    SAFETY_CHECK(!bits->overrun(), Truncated, "packed data ends early");
    window.flush();
  }
  return window.crc();
}

uint16_t decodeStored(Source& packed, uint64_t originalSize, Sink& sink) {
  constexpr size_t kChunk = 256 * 1024;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
  uint16_t crc = 0;
  uint64_t remaining = originalSize;
  while (remaining > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, remaining));
    size_t got = 0;
    while (got < want) {
      const size_t n = packed.read(buffer.get() + got, want - got);
      SAFETY_CHECK(n > 0, Truncated, "stored data ends early");
      got += n;
    }
    crc = crc16Update(crc, buffer.get(), got);
    sink.write(buffer.get(), got);
    remaining -= got;
  }
  return crc;
}

}  // namespace lha
