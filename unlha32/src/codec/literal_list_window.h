// PMarc's output window: the common output window (output_window.h) with the
// move-to-front list of literals (move_to_front.h) kept in step with it. A
// literal brings the list up to date with everything output since the last
// one; the list also catches up before each flush, since the bytes it has not
// seen yet leave the buffer there.
#pragma once

#include <cstdint>

#include "codec/move_to_front.h"
#include "codec/output_window.h"

namespace lha {

class LiteralListWindow {
 public:
  LiteralListWindow(size_t history, uint64_t total, Sink& sink) : window(history, ' ', total, sink) {}

  // Outputs the list's byte at `index` at out.
  [[gnu::always_inline]] uint8_t* literal(uint8_t* out, unsigned index) {
    list_.catchUp(synced_, out);
    *out++ = list_.take(index);
    synced_ = out;
    return out;
  }
  // Catches up with the bytes of a literal run written directly (its
  // indices taken with take()).
  void beginLiterals(const uint8_t* out) { list_.catchUp(synced_, out); }
  uint8_t take(unsigned index) { return list_.take(index); }
  void endLiterals(const uint8_t* out) { synced_ = out; }

  // After a match of `length` bytes at `at` that copied from `distance`
  // bytes back: where it overlaps itself, it repeats its last `distance`
  // bytes, and only those can change the list. A long run is thus caught up
  // with in a few steps instead of one per byte.
  [[gnu::always_inline]] void copied(const uint8_t* at, size_t distance, unsigned length) {
    if (length >= distance + kWorthSkipping) {
      list_.catchUp(synced_, at);
      synced_ = at + length - distance;
    }
  }

  // Bytes output before `out`.
  uint64_t position(const uint8_t* out) { return flushed_ + static_cast<uint64_t>(out - window.start()); }

  // Ends a block of output at `out` and hands it on.
  void flush(uint8_t* out) {
    list_.catchUp(synced_, out);
    flushed_ += static_cast<uint64_t>(out - window.start());
    window.out = out;
    window.flush();
    synced_ = window.out;
  }

  OutputWindow window;

 private:
  static constexpr size_t kWorthSkipping = 32;
  MoveToFront list_;
  const uint8_t* synced_ = window.out;  // the list knows every byte before this
  uint64_t flushed_ = 0;
};

}  // namespace lha
