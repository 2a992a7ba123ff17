// A stand-in for libunlha32.so. It records every command it is given (bytes
// and buffer size) and answers with the result and output bytes the test set.
// The output is copied as given, at most `size` bytes, with no NUL added, so
// that a test can fill the whole buffer.
#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "unlha32.h"

namespace {
struct Call {
  std::string command;
  int32_t size;
  int32_t hwnd;
};
std::vector<Call> calls;
int32_t replyResult = 0;
std::string replyOutput;
int32_t delayMs = 0;
pthread_t lastThread{};
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t Unlha(int32_t hwnd, const char* command, char* output, int32_t size) {
  calls.push_back({command, size, hwnd});
  lastThread = pthread_self();
  if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  const size_t n = replyOutput.size() < static_cast<size_t>(size) ? replyOutput.size() : static_cast<size_t>(size);
  std::memcpy(output, replyOutput.data(), n);
  return replyResult;
}

__attribute__((visibility("default"))) void fake_unlha_reset() {
  calls.clear();
  replyResult = 0;
  replyOutput.clear();
  delayMs = 0;
}

// Every later call takes this long.
__attribute__((visibility("default"))) void fake_unlha_delay(int32_t ms) { delayMs = ms; }

// Whether the last call ran on `thread`.
__attribute__((visibility("default"))) int32_t fake_unlha_ran_on(pthread_t thread) {
  return pthread_equal(lastThread, thread) ? 1 : 0;
}

__attribute__((visibility("default"))) void fake_unlha_reply(int32_t result, const char* bytes, int32_t length) {
  replyResult = result;
  replyOutput.assign(bytes, static_cast<size_t>(length));
}

__attribute__((visibility("default"))) int32_t fake_unlha_call_count() { return static_cast<int32_t>(calls.size()); }

__attribute__((visibility("default"))) const char* fake_unlha_command(int32_t index) {
  return calls.at(static_cast<size_t>(index)).command.c_str();
}

__attribute__((visibility("default"))) int32_t fake_unlha_size(int32_t index) {
  return calls.at(static_cast<size_t>(index)).size;
}

__attribute__((visibility("default"))) int32_t fake_unlha_hwnd(int32_t index) {
  return calls.at(static_cast<size_t>(index)).hwnd;
}
}
