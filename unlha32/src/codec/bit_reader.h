// Most-significant-bit-first reader of a packed stream, for every decoder.
//
// Why it is fast: the bits wait left-aligned in a 64-bit register, and a refill
// tops it up to at least 56 bits with a single unaligned 8-byte load, a byte
// swap and a shift (no per-byte loop) whenever 8 input bytes are at hand. A
// static-Huffman code step needs at most 16 + 16 + 15 bits, so one refill per
// step is enough.
//
// Why it is safe: past the end of the member's packed bytes the reader feeds
// zero bytes instead of reading on, and counts them; overrun() tells whether
// any bit that did not come from the input has been consumed. Decoders check it
// at block boundaries and before they flush output, so a truncated stream ends
// in Error(Truncated) long before it could spin for long.
#pragma once

#include <cstdint>
#include <cstring>

#include "archive/stream.h"

namespace lha {

class BitReader {
 public:
  explicit BitReader(Source& input) : input_(input) {}
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // Ensures at least 56 bits are buffered.
  inline void refill() {
    if (end_ - next_ >= 8) [[likely]] {
      uint64_t word;
      std::memcpy(&word, next_, 8);
      bits_ |= __builtin_bswap64(word) >> count_;
      // Take as many whole bytes as fit below the 64-bit top; the bits of a
      // partly taken byte are loaded again by the next refill.
      next_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      refillSlow();
    }
  }

  // The next n bits (1 <= n <= 32) without consuming them; needs refill().
  inline uint32_t peek(unsigned n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
  inline void consume(unsigned n) {
    bits_ <<= n;
    count_ -= n;
  }
  // n bits (1 <= n <= 32), consumed; needs refill() for enough bits.
  inline uint32_t take(unsigned n) {
    const uint32_t v = peek(n);
    consume(n);
    return v;
  }
  // take() with its own refill, for the slow paths (table headers).
  uint32_t read(unsigned n) {
    if (count_ < n) refill();
    return take(n);
  }
  unsigned buffered() const { return count_; }

  // True when more bits were consumed than the input holds.
  bool overrun() const {
    if (!exhausted_) return false;
    const uint64_t pulled = base_ + static_cast<uint64_t>(next_ - buffer_);
    return pulled * 8 - count_ > realBytes_ * 8;
  }

 private:
  void refillSlow() {
    while (count_ < 56) {
      if (next_ == end_) fetch();
      if (end_ - next_ >= 8) {
        refill();
        return;
      }
      bits_ |= static_cast<uint64_t>(*next_++) << (56 - count_);
      count_ += 8;
    }
  }
  // Moves what is left to the front and reads more; at the end, appends zeros.
  void fetch() {
    const size_t left = static_cast<size_t>(end_ - next_);
    base_ += static_cast<uint64_t>(next_ - buffer_);
    std::memmove(buffer_, next_, left);
    next_ = buffer_;
    end_ = buffer_ + left;
    if (!exhausted_) {
      const size_t got = input_.read(end_, kCapacity - left);
      if (got > 0) {
        end_ += got;
        realBytes_ += got;
        return;
      }
      exhausted_ = true;
    }
    std::memset(end_, 0, 8);
    end_ += 8;
  }

  static constexpr size_t kCapacity = 64 * 1024;
  Source& input_;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
  uint8_t* next_ = buffer_;
  uint8_t* end_ = buffer_;
  uint64_t base_ = 0;       // bytes pulled before the current buffer contents
  uint64_t realBytes_ = 0;  // bytes the input delivered
  bool exhausted_ = false;
  uint8_t buffer_[kCapacity + 16];
};

}  // namespace lha
