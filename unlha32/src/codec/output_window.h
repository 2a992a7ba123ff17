// The output buffer of the LZ decoders: the window of past bytes that matches
// copy from, followed by room for a large block of new output.
//
//   [ history (H bytes) | new output (up to kBlock bytes) | slack ]
//
// Decoders write at `out` without bounds checks per byte: a step writes at
// most kMaxStep bytes (a match of 514, LHark's longest, plus overcopy), and the caller
// flushes before `out` passes blockEnd(). A flush hands the new bytes to the
// sink in one write (and into the CRC), then moves the last H bytes to the
// front, so a match source is always out - distance, never wrapped.
//
// The history starts as H bytes of `fill`, which is what matches reaching
// before the first byte see. The last flush does not slide the window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/stream.h"
#include "format/crc16.h"

namespace lha {

class OutputWindow {
 public:
  static constexpr size_t kBlock = 256 * 1024;
  static constexpr size_t kMaxStep = 514 + 64;

  // history: the largest distance matches may reach back (at most 64 KiB).
  OutputWindow(size_t history, uint8_t fill, uint64_t total, Sink& sink)
      : history_(history), remaining_(total), sink_(sink) {
    Spare& kept = spare();
    storage_ = std::move(kept.buffer);
    if (!storage_) storage_.reset(new uint8_t[kStorage]);
    if (kept.clean < history_ || kept.fill != fill) std::memset(storage_.get(), fill, history_);
    // Output starts right after this member's history, so whatever lay
    // beyond it is overwritten: only the history is known clean afterwards.
    clean_ = history_;
    fill_ = fill;
    out = start();
  }
  ~OutputWindow() {
    Spare& kept = spare();
    kept.buffer = std::move(storage_);
    kept.clean = clean_;
    kept.fill = fill_;
  }
  OutputWindow(const OutputWindow&) = delete;
  OutputWindow& operator=(const OutputWindow&) = delete;

  uint8_t* start() { return storage_.get() + history_; }
  // Where the current block ends: before the block or at the member's end.
  uint8_t* blockEnd() { return start() + static_cast<size_t>(std::min<uint64_t>(kBlock, remaining_)); }
  uint8_t* lowest() { return storage_.get(); }
  // Bytes still to produce after the ones written since the last flush.
  uint64_t remainingAfter(const uint8_t* p) { return remaining_ - std::min<uint64_t>(remaining_, p - start()); }
  bool done() const { return remaining_ == 0; }

  // Passes the bytes written since the last flush (at most what is still due)
  // to the sink and slides the window.
  void flush() {
    const size_t produced = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(out - start()), remaining_));
    if (produced) {
      crc_ = crc16Update(crc_, start(), produced);
      sink_.write(start(), produced);
    }
    remaining_ -= produced;
    out = start();
    if (remaining_ == 0) return;  // nothing more reads the history
    std::memmove(storage_.get(), out + produced - history_, history_);
    clean_ = 0;
  }

  uint16_t crc() const { return crc_; }

  uint8_t* out;

 private:
  static constexpr size_t kMaxHistory = 64 * 1024;
  static constexpr size_t kStorage = kMaxHistory + kBlock + kMaxStep + 64;

  // One buffer per thread is kept for the next member: a fresh one would be
  // fresh pages, and faulting them in costs more than decoding small members.
  // So is the knowledge of how much of its front still holds the fill bytes:
  // a member that ends in its first block never slides the window, and the
  // next one then needs no fill.
  struct Spare {
    std::unique_ptr<uint8_t[]> buffer;
    size_t clean = 0;  // leading bytes that equal `fill`
    uint8_t fill = 0;
  };
  static Spare& spare() {
    thread_local Spare kept;
    return kept;
  }

  size_t history_;
  size_t clean_ = 0;
  uint8_t fill_ = 0;
  std::unique_ptr<uint8_t[]> storage_;
  uint64_t remaining_;
  uint16_t crc_ = 0;
  Sink& sink_;
};

}  // namespace lha
