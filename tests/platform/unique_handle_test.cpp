#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

// Handles are small numbers; releasing one records it.
std::vector<int> released;

struct CountingTraits {
  using Handle = int;
  static Handle invalid() { return -1; }
  static void release(Handle handle) { released.push_back(handle); }
};
using Owner = platform::UniqueHandle<CountingTraits>;

static_assert(!std::is_copy_constructible_v<Owner> && !std::is_copy_assignable_v<Owner>,
              "a copy would release the handle twice");
static_assert(std::is_nothrow_move_constructible_v<Owner> && std::is_nothrow_move_assignable_v<Owner>);

TEST(UniqueHandle, ReleasesEachHandleOnceWhateverPathItTakes) {
  released.clear();
  {
    Owner empty;
    EXPECT_FALSE(empty);
    Owner first(1);
    Owner moved(std::move(first));  // handed on: only `moved` releases 1
    EXPECT_FALSE(first);
    EXPECT_EQ(moved.get(), 1);
    Owner second(2);
    second = std::move(moved);  // 2 released now, 1 held by `second`
    EXPECT_EQ(released, std::vector<int>{2});
    Owner& same = second;
    second = std::move(same);  // moving onto itself keeps the handle
    EXPECT_EQ(second.get(), 1);
    Owner third(3);
    EXPECT_EQ(third.take(), 3);  // given up: never released here
    third.reset(4);
  }
  EXPECT_EQ(released, (std::vector<int>{2, 4, 1}));
}

}  // namespace
