// Ownership of one handle of a C library (an iconv converter, a loaded shared
// library): released exactly once, when the owner goes. Moving an owner hands
// the handle on; copying one does not compile, so no handle is closed twice.
#pragma once

#include <utility>

namespace platform {

// Traits name the handle type, its "no handle" value and how to release one:
//   struct Traits { using Handle = ...; static Handle invalid(); static void release(Handle); };
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }

  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.take()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.take());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::invalid(); }

  // Releases the handle held (if any) and holds `handle` instead.
  void reset(Handle handle = Traits::invalid()) {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::invalid()) Traits::release(old);
  }
  // Gives the handle up without releasing it.
  Handle take() { return std::exchange(handle_, Traits::invalid()); }

 private:
  Handle handle_ = Traits::invalid();
};

}  // namespace platform
