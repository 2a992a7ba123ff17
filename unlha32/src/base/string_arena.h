// Many short strings kept in a few large blocks.
//
// A list of a million names costs their bytes and a pointer each this way,
// instead of a std::string (32 bytes, and a heap block of its own for any
// name longer than 15 bytes) each. Strings are added, never changed or
// removed one by one, and their text never moves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace lha {

class StringArena {
 public:
  // A copy of `text`, followed by a NUL, that lives as long as the arena.
  const char* add(std::string_view text) {
    const size_t need = text.size() + 1;
    if (need > left_) {
      const size_t size = std::max(need, kBlock);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      next_ = blocks_.back().get();
      left_ = size;
    }
    char* at = next_;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    next_ += need;
    left_ -= need;
    return at;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

}  // namespace lha
