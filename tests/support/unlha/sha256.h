// SHA-256 for checking extracted data against known digests, as a sink so a
// member of any size can be hashed while it is decoded.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/stream.h"

namespace testsupport {

class Sha256Sink final : public lha::Sink {
 public:
  Sha256Sink();
  void write(const uint8_t* data, size_t size) override;
  // Lower-case hex digest; ends the hash.
  std::string hex();
  uint64_t size() const { return total_; }

 private:
  void block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  uint8_t buffer_[64];
  size_t used_ = 0;
  uint64_t total_ = 0;
};

std::string sha256Hex(const std::string& bytes);

}  // namespace testsupport
