// A most-significant-bit-first bit writer into a growable byte buffer.
//
// Bits gather in a 64-bit register and leave it 32 at a time, so the hot
// put() is a shift, an or and one predictable branch. Room is reserved once
// per block (reserveBits) rather than checked per code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lha {

class BitWriter {
 public:
  // Makes sure `bits` more bits fit before the next reserveBits().
  void reserveBits(uint64_t bits) {
    const size_t need = pos_ + static_cast<size_t>(bits / 8) + 16;
    if (need > buf_.size()) buf_.resize(need + need / 2);
  }

  // Appends the low `count` bits of `value` (count <= 32; the bits of value
  // above `count` must be zero).
  void put(uint32_t value, unsigned count) {
    // Before the call fewer than 32 bits are pending, so at most 63 are
    // pending after the shift: nothing still unwritten falls off the top.
    acc_ = (acc_ << count) | value;
    fill_ += count;
    if (fill_ >= 32) {
      fill_ -= 32;
      store32(static_cast<uint32_t>(acc_ >> fill_));
    }
  }

  // Appends everything `other` holds, its pending bits included.
  void append(const BitWriter& other) {
    reserveBits(other.bitCount() + 64);
    const uint8_t* p = other.buf_.data();
    const size_t n = other.pos_;
    size_t i = 0;
    if (fill_ % 8 == 0) {
      // Byte-aligned: the finished bytes go over as they are.
      flushWholeBytes();
      if (n != 0) std::memcpy(buf_.data() + pos_, p, n);
      pos_ += n;
      i = n;
    }
    for (; i + 4 <= n; i += 4)
      put(static_cast<uint32_t>(p[i]) << 24 | static_cast<uint32_t>(p[i + 1]) << 16 |
              static_cast<uint32_t>(p[i + 2]) << 8 | p[i + 3],
          32);
    for (; i < n; ++i) put(p[i], 8);
    put(static_cast<uint32_t>(other.acc_ & ((uint64_t{1} << other.fill_) - 1)), other.fill_);
  }

  // Forgets everything written.
  void clear() {
    pos_ = 0;
    acc_ = 0;
    fill_ = 0;
  }

  // Bits written so far.
  uint64_t bitCount() const { return static_cast<uint64_t>(pos_) * 8 + fill_; }

  // Pads with zero bits to a byte boundary and writes out what is pending.
  void alignToByte() {
    reserveBits(64);
    if (fill_ % 8 != 0) put(0, 8 - fill_ % 8);
    flushWholeBytes();
  }

  // The finished bytes; after alignToByte() that is everything.
  const uint8_t* data() const { return buf_.data(); }
  size_t size() const { return pos_; }

  // Hands every finished byte to `take(const uint8_t*, size_t)` and drops
  // it; the at most 7 bits still pending stay in the register.
  template <class Take>
  void drain(Take&& take) {
    reserveBits(32);
    flushWholeBytes();
    take(buf_.data(), pos_);
    pos_ = 0;
  }

 private:
  void store32(uint32_t v) {
    uint8_t* p = buf_.data() + pos_;
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
    pos_ += 4;
  }

  void flushWholeBytes() {
    while (fill_ >= 8) {
      fill_ -= 8;
      buf_[pos_++] = static_cast<uint8_t>(acc_ >> fill_);
    }
  }

  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  unsigned fill_ = 0;
};

}  // namespace lha
