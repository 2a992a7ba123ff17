// Calls the archiver library the way the program does: libunlha32.so loaded
// from the build's bin folder, its one C entry point, a fresh zeroed buffer
// of the size the caller names, followed by a guard region that must come
// back untouched.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

struct UnlhaCall {
  int32_t result = -1;
  std::string output;  // up to the first NUL
};

using UnlhaEntry = int32_t (*)(int32_t, const char*, char*, int32_t);

// The entry point of the built library (loaded once per test program).
inline UnlhaEntry unlhaEntry() {
  static UnlhaEntry entry = [] {
    void* library = dlopen(PEXRA_BIN_DIR "/libunlha32.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return UnlhaEntry{nullptr};
    return reinterpret_cast<UnlhaEntry>(dlsym(library, "Unlha"));
  }();
  return entry;
}

using UnlhaProgressEntry = int32_t (*)(int32_t, const char*, char*, int32_t,
                                       int32_t (*)(void*, const char*, uint64_t, uint64_t), void*);

// UnlhaWithProgress of the built library.
inline UnlhaProgressEntry unlhaProgressEntry() {
  static UnlhaProgressEntry entry = [] {
    void* library = dlopen(PEXRA_BIN_DIR "/libunlha32.so", RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<UnlhaProgressEntry>(dlsym(library, "UnlhaWithProgress")) : nullptr;
  }();
  return entry;
}

inline UnlhaCall callUnlha(const std::string& command, int32_t size = 1 << 20) {
  constexpr size_t kGuard = 256;
  constexpr char kGuardByte = '\x5A';
  UnlhaCall call;
  const UnlhaEntry entry = unlhaEntry();
  if (entry == nullptr) {
    ADD_FAILURE() << "libunlha32.so or its Unlha entry point is missing in " PEXRA_BIN_DIR;
    return call;
  }
  std::vector<char> buffer(static_cast<size_t>(size) + kGuard, '\0');
  std::memset(buffer.data() + size, kGuardByte, kGuard);
  call.result = entry(0, command.c_str(), buffer.data(), size);
  for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
    if (buffer[i] != kGuardByte) {
      ADD_FAILURE() << "byte " << i << " written past the buffer of " << size << " for: " << command;
      break;
    }
  const void* nul = std::memchr(buffer.data(), '\0', static_cast<size_t>(size));
  if (nul == nullptr) ADD_FAILURE() << "output not NUL-terminated within " << size << " for: " << command;
  call.output.assign(buffer.data(), nul ? static_cast<const char*>(nul) - buffer.data() : 0);
  return call;
}

// The first line of a report.
inline std::string firstLine(const std::string& output) { return output.substr(0, output.find('\n')); }

}  // namespace testsupport
