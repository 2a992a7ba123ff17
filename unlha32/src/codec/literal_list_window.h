// PMarc's output window: the common output window (output_window.h) with the
// move-to-front list of literals (move_to_front.h) kept in step with it. A
// literal brings the list up to date with everything output since the last
// one; the list also catches up before each flush, since the bytes it has not
// seen yet leave the buffer there.
//
// Why it is fast: a match that overlaps itself repeats its last `distance`
// bytes, so only those can change the list, and none do if they are the
// `distance` bytes before it in the same order (a run of the latest byte, or
// any whole number of periods). The bytes the list must still see are thus
// kept as a few pieces of the window, and those between are never read.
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
    catchUp(out);
    *out++ = list_.take(index);
    synced_ = out;
    return out;
  }
  // Catches up with the bytes of a literal run written directly (its
  // indices taken with take()).
  void beginLiterals(const uint8_t* out) { catchUp(out); }
  uint8_t take(unsigned index) { return list_.take(index); }
  void endLiterals(const uint8_t* out) { synced_ = out; }

  // After a match of `length` bytes at `at` that copied from `distance`
  // bytes back.
  [[gnu::always_inline]] void copied(const uint8_t* at, size_t distance, unsigned length) {
    if (length >= distance + kWorthSkipping) {
      endPiece(at);
      synced_ = length % distance == 0 ? at + length : at + length - distance;
    }
  }

  // Bytes output before `out`.
  uint64_t position(const uint8_t* out) { return flushed_ + static_cast<uint64_t>(out - window.start()); }

  // Ends a block of output at `out` and hands it on.
  void flush(uint8_t* out) {
    catchUp(out);
    flushed_ += static_cast<uint64_t>(out - window.start());
    window.out = out;
    window.flush();
    synced_ = window.out;
  }

  OutputWindow window;

 private:
  static constexpr size_t kWorthSkipping = 16;
  static constexpr unsigned kMaxPieces = 8;

  // Brings the list up to date with every byte before `out`.
  [[gnu::always_inline]] void catchUp(const uint8_t* out) {
    if (pieces_ != 0) [[unlikely]] {
      catchUpPieces(out);
    } else {
      list_.catchUp(synced_, out);
    }
    synced_ = out;
  }
  [[gnu::noinline]] void catchUpPieces(const uint8_t* out) {
    endPiece(out);
    list_.catchUp(piece_, pieces_);
    pieces_ = 0;
  }
  // Closes the piece that began at synced_.
  void endPiece(const uint8_t* at) {
    if (synced_ == at) return;
    if (pieces_ == kMaxPieces) [[unlikely]] {
      list_.catchUp(piece_, pieces_);
      pieces_ = 0;
    }
    piece_[pieces_++] = {synced_, at};
  }

  MoveToFront list_;
  const uint8_t* synced_ = window.out;  // the list has seen every byte before this but those of piece_
  MoveToFront::Piece piece_[kMaxPieces];
  unsigned pieces_ = 0;
  uint64_t flushed_ = 0;
};

}  // namespace lha
