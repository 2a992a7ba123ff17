// A stand-in for libunlha32.so that takes its time and tells its progress:
// each call of UnlhaWithProgress or UnlhaWithReport lasts as long as the test
// set, reports every 10 ms (member "フォルダ/メモ.txt", done growing towards a
// total of 1000) and stops with UNLHA_E_CANCELLED once the callback answers
// non-zero. Unlha itself just waits as long. UnlhaWithReport hands over the
// report whole, as the real library does.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "unlha32.h"

namespace {
int32_t durationMs = 0;
int32_t replyResult = 0;
std::string replyOutput;
int32_t callCount = 0;
int32_t reports = 0;

constexpr uint64_t kTotal = 1000;

void answer(const std::string& text, char* output, int32_t size) {
  if (output == nullptr || size <= 0) return;
  const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(output, text.data(), n);
  output[n] = '\0';
}

// One call: its result and report.
int32_t work(UnlhaProgressCallback callback, void* context, std::string& report) {
  ++callCount;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(durationMs);
  for (auto now = start; now < end; now = std::chrono::steady_clock::now()) {
    const uint64_t done = static_cast<uint64_t>((now - start) * kTotal / (end - start));
    if (callback != nullptr) {
      ++reports;
      if (callback(context, "フォルダ/メモ.txt", done, kTotal) != 0) {
        report = "キャンセルしました。\n";
        return UNLHA_E_CANCELLED;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  report = replyOutput;
  return replyResult;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t UnlhaWithProgress(int32_t, const char*, char* output, int32_t size,
                                                                 UnlhaProgressCallback callback, void* context) {
  std::string report;
  const int32_t result = work(callback, context, report);
  answer(report, output, size);
  return result;
}

__attribute__((visibility("default"))) int32_t UnlhaWithReport(int32_t, const char*, UnlhaProgressCallback callback,
                                                               void* context, char** report, uint64_t* report_size) {
  std::string text;
  const int32_t result = work(callback, context, text);
  if (report != nullptr) {
    *report = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(*report, text.c_str(), text.size() + 1);
  }
  if (report_size != nullptr) *report_size = text.size();
  return result;
}

__attribute__((visibility("default"))) void UnlhaFreeReport(char* report) { std::free(report); }

__attribute__((visibility("default"))) int32_t Unlha(int32_t hwnd, const char* command, char* output, int32_t size) {
  return UnlhaWithProgress(hwnd, command, output, size, nullptr, nullptr);
}

__attribute__((visibility("default"))) void slow_unlha_set(int32_t ms, int32_t result, const char* output) {
  durationMs = ms;
  replyResult = result;
  replyOutput = output;
  callCount = 0;
  reports = 0;
}

__attribute__((visibility("default"))) int32_t slow_unlha_calls() { return callCount; }
__attribute__((visibility("default"))) int32_t slow_unlha_reports() { return reports; }
}
