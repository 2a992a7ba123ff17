// Byte sources and sinks through which members' data flows in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace lha
