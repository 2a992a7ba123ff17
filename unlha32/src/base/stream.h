// Byte sources and sinks through which members' data flows in bounded memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace lha {

// Receives decoded (or packed) bytes in order. Throws lha::Error on failure.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const uint8_t* data, size_t size) = 0;
};

// Delivers a file's bytes in order. read() returns 0 only at the end.
// rewind() starts over from the first byte (used to store a member as -lh0-
// after compression turned out not to shrink it). Throws lha::Error on failure.
class Source {
 public:
  virtual ~Source() = default;
  virtual size_t read(uint8_t* data, size_t capacity) = 0;
  virtual void rewind() = 0;
};

// ---- In-memory forms, for small data and for tests ----

// Reads from bytes the caller keeps alive.
class MemorySource final : public Source {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  explicit MemorySource(const std::string& bytes)
      : bytes_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}
  size_t read(uint8_t* data, size_t capacity) override {
    const size_t n = std::min(capacity, bytes_.size() - pos_);
    if (n) std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void rewind() override { pos_ = 0; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Collects everything written.
class VectorSink final : public Sink {
 public:
  void write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
  std::vector<uint8_t> bytes;
};

// Drops what is written (for testing a member's CRC without keeping it).
class NullSink final : public Sink {
 public:
  void write(const uint8_t*, size_t size) override { written += size; }
  uint64_t written = 0;
};

}  // namespace lha
