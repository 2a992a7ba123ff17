// Most-significant-bit-first reader of a packed stream, for every decoder.
//
// Why it is fast: the bits wait left-aligned in a 64-bit register, and a refill
// tops it up to at least 56 bits with a single unaligned 8-byte load, a byte
// swap and a shift (no per-byte loop) whenever 8 input bytes are at hand. A
// static-Huffman code step needs at most 16 + 16 + 15 bits, so one refill per
// step is enough. Hot loops copy the state (a BitCursor) into locals, so that
// the compiler keeps it in registers: stores of output bytes could otherwise
// alias it and force it through memory on every step.
//
// Why it is safe: past the end of the member's packed bytes the reader feeds
// zero bytes instead of reading on, and counts them; overrun() tells whether
// any bit that did not come from the input has been consumed. Decoders check it
// at block boundaries and before they flush output, so a truncated stream ends
// in Error(Truncated) long before it could spin for long.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/stream.h"

namespace lha {

struct BitCursor {
  uint64_t bits = 0;   // left-aligned: the next bit is bit 63
  unsigned count = 0;  // valid bits in `bits`
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;

  [[gnu::always_inline]] bool canRefillFast() const { return end - next >= 8; }
  [[gnu::always_inline]] void refillFast() {
    uint64_t word;
    std::memcpy(&word, next, 8);
    bits |= __builtin_bswap64(word) >> count;
    // Take as many whole bytes as fit below the 64-bit top; the bits of a
    // partly taken byte are loaded again by the next refill.
    next += (63 - count) >> 3;
    count |= 56;
  }
  // The next n bits (1 <= n <= 32) without consuming them.
  [[gnu::always_inline]] uint32_t peek(unsigned n) const { return static_cast<uint32_t>(bits >> (64 - n)); }
  [[gnu::always_inline]] void consume(unsigned n) {
    bits <<= n;
    count -= n;
  }
  [[gnu::always_inline]] uint32_t take(unsigned n) {
    const uint32_t v = peek(n);
    consume(n);
    return v;
  }
};

class BitReader {
 public:
  explicit BitReader(Source& input) : input_(input) {
    c_.next = buffer_;
    c_.end = buffer_;
  }
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // Ensures at least 56 bits are buffered.
  [[gnu::always_inline]] void refill() {
    if (c_.canRefillFast()) [[likely]]
      c_.refillFast();
    else
      refillSlow();
  }
  // The same for a hot loop's local copy of the state.
  [[gnu::always_inline]] void refill(BitCursor& local) {
    if (local.canRefillFast()) [[likely]] {
      local.refillFast();
    } else {
      c_ = local;
      refillSlow();
      local = c_;
    }
  }
  BitCursor& cursor() { return c_; }

  [[gnu::always_inline]] uint32_t peek(unsigned n) const { return c_.peek(n); }
  [[gnu::always_inline]] void consume(unsigned n) { c_.consume(n); }
  [[gnu::always_inline]] uint32_t take(unsigned n) { return c_.take(n); }
  // take() with its own refill, for the slow paths (table headers).
  uint32_t read(unsigned n) {
    if (c_.count < n) refill();
    return take(n);
  }
  unsigned buffered() const { return c_.count; }

  // True when more bits were consumed than the input holds (by more than
  // `slack` bytes, for streams whose last code may reach past their end).
  bool overrun() const { return overrunBy(0); }
  bool overrunBy(unsigned slack) const {
    if (!exhausted_) return false;
    const uint64_t pulled = base_ + static_cast<uint64_t>(c_.next - buffer_);
    return pulled * 8 - c_.count > (realBytes_ + slack) * 8;
  }

 private:
  [[gnu::noinline]] void refillSlow() {
    while (c_.count < 56) {
      if (c_.next == c_.end) fetch();
      if (c_.canRefillFast()) {
        c_.refillFast();
        return;
      }
      c_.bits |= static_cast<uint64_t>(*c_.next++) << (56 - c_.count);
      c_.count += 8;
    }
  }
  // Moves what is left to the front and reads more; at the end, appends zeros.
  void fetch() {
    const size_t left = static_cast<size_t>(c_.end - c_.next);
    base_ += static_cast<uint64_t>(c_.next - buffer_);
    std::memmove(buffer_, c_.next, left);
    uint8_t* end = buffer_ + left;
    c_.next = buffer_;
    if (!exhausted_) {
      const size_t got = input_.read(end, kCapacity - left);
      if (got > 0) {
        c_.end = end + got;
        realBytes_ += got;
        return;
      }
      exhausted_ = true;
    }
    std::memset(end, 0, 8);
    c_.end = end + 8;
  }

  static constexpr size_t kCapacity = 64 * 1024;
  Source& input_;
  BitCursor c_;
  uint64_t base_ = 0;       // bytes pulled before the current buffer contents
  uint64_t realBytes_ = 0;  // bytes the input delivered
  bool exhausted_ = false;
  uint8_t buffer_[kCapacity + 16];
};

}  // namespace lha
