// Items looked up by a string that they hold: a hash table of their indices.
//
// A set of a million names, each a node with its own copy of the name, costs
// about a hundred bytes a name; this table keeps only the index (4 bytes, at
// most half the slots in use) and asks `KeyOf` for an item's string whenever
// it compares or rehashes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace lha {

template <class KeyOf>  // std::string_view KeyOf::operator()(uint32_t index) const
class IndexByKey {
 public:
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // `expected`: how many keys it is likely to hold, so that it need not
  // grow (and hold its old table and its new one at once) on the way.
  explicit IndexByKey(KeyOf keyOf, size_t expected = 0) : keyOf_(std::move(keyOf)) {
    size_t size = 64;
    while (size < 2 * expected + 2) size *= 2;
    slots_.assign(size, kEmpty);
    mask_ = size - 1;
  }

  // The slot of the item whose key equals that of item `index`: one added
  // before, or a new one that now holds `index`. The caller may store
  // another index of the same key there.
  uint32_t& slot(uint32_t index) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::string_view key = keyOf_(index);
    for (size_t at = hash(key) & mask_;; at = (at + 1) & mask_) {
      uint32_t& held = slots_[at];
      if (held == kEmpty) {
        held = index;
        ++used_;
        return held;
      }
      if (keyOf_(held) == key) return held;
    }
  }

 private:
  static size_t hash(std::string_view key) { return std::hash<std::string_view>()(key); }

  void grow() {
    std::vector<uint32_t> old(2 * slots_.size(), kEmpty);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const uint32_t index : old) {
      if (index == kEmpty) continue;
      size_t at = hash(keyOf_(index)) & mask_;
      while (slots_[at] != kEmpty) at = (at + 1) & mask_;
      slots_[at] = index;
    }
  }

  KeyOf keyOf_;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

}  // namespace lha
