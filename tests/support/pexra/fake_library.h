// The fake archiver library (fake_unlha32) as a window test sees it: where it
// lies, and its controls, reached through the same loaded copy that a
// platform::UnlhaBinding on that file uses (dlopen of one file gives one
// handle). Header only: the test target defines PEXRA_TEST_BIN_DIR.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline QString fakeLibraryPath() { return QStringLiteral(PEXRA_TEST_BIN_DIR "/fake/libfake_unlha32.so"); }

class FakeLibrary {
 public:
  // Loads the library and forgets every earlier call.
  FakeLibrary() {
    void* handle = dlopen(fakeLibraryPath().toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle, "fake_unlha_reset"));
    reply_ = reinterpret_cast<void (*)(int32_t, const char*, int32_t)>(dlsym(handle, "fake_unlha_reply"));
    count_ = reinterpret_cast<int32_t (*)()>(dlsym(handle, "fake_unlha_call_count"));
    command_ = reinterpret_cast<const char* (*)(int32_t)>(dlsym(handle, "fake_unlha_command"));
    size_ = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(handle, "fake_unlha_size"));
    hwnd_ = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(handle, "fake_unlha_hwnd"));
    delay_ = reinterpret_cast<void (*)(int32_t)>(dlsym(handle, "fake_unlha_delay"));
    ranOn_ = reinterpret_cast<int32_t (*)(pthread_t)>(dlsym(handle, "fake_unlha_ran_on"));
    reset();
  }

  void reset() { reset_(); }
  // The result and output bytes of every later call.
  void reply(int32_t result, const std::string& output) {
    reply_(result, output.data(), static_cast<int32_t>(output.size()));
  }
  // The command bytes of every call so far, in order.
  std::vector<std::string> commands() const {
    std::vector<std::string> list;
    for (int32_t i = 0; i < count_(); ++i) list.emplace_back(command_(i));
    return list;
  }
  // The buffer size and window handle of call `index`.
  int32_t size(int32_t index) const { return size_(index); }
  int32_t hwnd(int32_t index) const { return hwnd_(index); }
  // Every later call takes `ms` milliseconds.
  void delay(int32_t ms) { delay_(ms); }
  // Whether the last call ran on the calling thread.
  bool ranHere() const { return ranOn_(pthread_self()) != 0; }

 private:
  void (*reset_)() = nullptr;
  void (*reply_)(int32_t, const char*, int32_t) = nullptr;
  int32_t (*count_)() = nullptr;
  const char* (*command_)(int32_t) = nullptr;
  int32_t (*size_)(int32_t) = nullptr;
  int32_t (*hwnd_)(int32_t) = nullptr;
  void (*delay_)(int32_t) = nullptr;
  int32_t (*ranOn_)(pthread_t) = nullptr;
};

}  // namespace testsupport
