// A small -pm1- encoder for the tests: PMarc's older method written from its
// description, so that the decoder can be checked on streams no archive of
// the corpus holds. It compresses poorly and slowly and does not need to do
// better.
//
// Pmarc1Writer writes items as they are given (literal runs by their list
// indices, matches by kind, length and distance), so that a test can send
// every code the format has. encodePmarc1() parses bytes greedily into such
// items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class Pmarc1Writer {
 public:
  // `rangeCode` (0..31) chooses the prefix code of the literal ranges.
  explicit Pmarc1Writer(unsigned rangeCode);

  // A run of 1..216 literals, given by their move-to-front indices; `p` is
  // the number of bytes output before it. A run of fewer than 216 must be
  // followed by a match (unless the data ends), written with match(...,
  // false). For table 17, the second code word of ranges 3 and 4 is used
  // where `alternate` is set.
  void literals(const std::vector<unsigned>& indices, bool alternate = false);
  // A match of `length` bytes from distance + 1 back, of kind 0..5, at
  // output position p; `itemBit`: false right after a run of fewer than 216
  // literals. Throws std::invalid_argument for a match the kind cannot
  // express at p.
  void match(unsigned kind, unsigned length, unsigned distance, uint64_t p, bool itemBit = true);

  // The stream, padded with zero bits to a whole byte.
  std::string finish();

  // Whether the literal code has a word for an index's range.
  static bool canCode(unsigned rangeCode, unsigned index);
  // The distances a kind can express at position p: false when none.
  static bool distanceRange(unsigned kind, uint64_t p, unsigned& first, unsigned& last);
  // The kinds that can express a match at position p, best first.
  static std::vector<unsigned> kindsFor(unsigned length, unsigned distance, uint64_t p);

 private:
  void put(uint32_t value, unsigned bits);
  void putWord(const char* word);
  void putRunLength(unsigned count);
  void putLength(unsigned length);

  unsigned rangeCode_;
  std::string bytes_;
  unsigned pending_ = 0;
  unsigned pendingBits_ = 0;
};

// The bytes as a -pm1- stream with literal range code `rangeCode`: longest
// matches first, literals where no match is found. Throws
// std::invalid_argument when a literal falls into a range the code has no
// word for (codes 17 to 31 lack some).
std::string encodePmarc1(const std::string& data, unsigned rangeCode);

// The move-to-front list of PMarc's literals, one byte moved at a time: the
// plain form, to check the decoder's against.
class SimpleMoveToFront {
 public:
  SimpleMoveToFront();
  unsigned indexOf(uint8_t byte) const;
  uint8_t at(unsigned index) const { return list_[index]; }
  void use(uint8_t byte);

 private:
  std::vector<uint8_t> list_;
};

}  // namespace testsupport
