// How far one call has come, and whether its caller asked it to stop.
//
// The command layer fixes the total before the bytes start to flow and names
// each member as its work begins; the sources and sinks wrapped below count
// the bytes as they pass and throw Error(Cancelled) at the next read or write
// once cancel() was called. Any thread may count, name or check: the engine's
// worker threads do. Reading the state (snapshot) is for the thread that
// reports to the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/error.h"
#include "base/stream.h"

namespace lha {

class Progress {
 public:
  struct Snapshot {
    std::string member;
    uint64_t done = 0;
    uint64_t total = 0;
  };

  // The bytes of the whole job, known before its first byte is counted.
  // The caller sums the whole job first (with addSaturating, below) and adds
  // it once, so that a report taken meanwhile never shows part of a total.
  // Saturates rather than wraps: headers may claim sizes near 2^64.
  void addTotal(uint64_t bytes) {
    uint64_t total = total_.load(std::memory_order_relaxed);
    while (!total_.compare_exchange_weak(total, addSaturating(total, bytes), std::memory_order_relaxed)) {
    }
  }
  static uint64_t addSaturating(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
  void addDone(uint64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }
  void setMember(const std::string& member) {
    std::lock_guard<std::mutex> lock(mutex_);
    member_ = member;
  }

  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // Throws once cancel() was called.
  void check() const {
    if (cancelled()) throw Error(ErrorKind::Cancelled, "キャンセルされました");
  }

  // Done never exceeds the total (a file that grows while it is read).
  Snapshot snapshot() const {
    Snapshot s;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s.member = member_;
    }
    s.total = total_.load(std::memory_order_relaxed);
    s.done = std::min(done_.load(std::memory_order_relaxed), s.total);
    return s;
  }

 private:
  mutable std::mutex mutex_;
  std::string member_;
  std::atomic<uint64_t> done_{0};
  std::atomic<uint64_t> total_{0};
  std::atomic<bool> cancelled_{false};
};

// Counts what is read from `inner`. After a rewind the bytes read again are
// not counted a second time, so that done only grows.
class CountingSource final : public Source {
 public:
  CountingSource(Source& inner, Progress& progress) : inner_(inner), progress_(progress) {}
  size_t read(uint8_t* data, size_t capacity) override {
    progress_.check();
    const size_t n = inner_.read(data, capacity);
    position_ += n;
    if (position_ > counted_) {
      progress_.addDone(position_ - counted_);
      counted_ = position_;
    }
    return n;
  }
  void rewind() override {
    inner_.rewind();
    position_ = 0;
  }

 private:
  Source& inner_;
  Progress& progress_;
  uint64_t position_ = 0;
  uint64_t counted_ = 0;
};

// Counts what is written to `inner`.
class CountingSink final : public Sink {
 public:
  CountingSink(Sink& inner, Progress& progress) : inner_(inner), progress_(progress) {}
  void write(const uint8_t* data, size_t size) override {
    progress_.check();
    inner_.write(data, size);
    progress_.addDone(size);
  }

 private:
  Sink& inner_;
  Progress& progress_;
};

}  // namespace lha
