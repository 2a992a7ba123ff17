// In-memory Source and Sink for codec tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "archive/stream.h"

namespace testsupport {

// Serves a string, in reads of at most `chunk` bytes (to exercise short reads).
class StringSource : public lha::Source {
 public:
  explicit StringSource(std::string data, size_t chunk = SIZE_MAX) : data_(std::move(data)), chunk_(chunk) {}
  size_t read(uint8_t* out, size_t capacity) override {
    const size_t n = std::min({capacity, chunk_, data_.size() - pos_});
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void rewind() override { pos_ = 0; }

 private:
  std::string data_;
  size_t chunk_;
  size_t pos_ = 0;
};

class StringSink : public lha::Sink {
 public:
  void write(const uint8_t* data, size_t size) override { bytes.append(reinterpret_cast<const char*>(data), size); }
  std::string bytes;
};

}  // namespace testsupport
