// The library's C entry points. Everything the command layer does happens
// behind these functions; no exception crosses them, whatever happens below.
// Each runs the command to its whole report, then hands that over: cut into
// the caller's buffer (Unlha, UnlhaWithProgress) or copied whole
// (UnlhaWithReport).
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/progress.h"
#include "command/message.h"
#include "command/output_buffer.h"
#include "command/verbs.h"
#include "unlha32.h"

namespace {

// How often the caller hears of the progress: often enough for a smooth bar,
// rare enough to cost nothing next to the work.
constexpr std::chrono::milliseconds kReportInterval{50};

constexpr std::string_view kNoCommand = "コマンドが正しくありません: コマンドがありません\n";
constexpr std::string_view kOutOfMemory = "メモリが足りません\n";

// A call's end: its result and its whole report. The report of a call that
// ran out of memory is kOutOfMemory, which needs none.
struct Finished {
  int32_t code = UNLHA_E_INTERNAL;
  std::string report;
  bool outOfMemory = false;

  std::string_view text() const { return outOfMemory ? kOutOfMemory : std::string_view(report); }
};

Finished runGuarded(const char* command, lha::Progress& progress) noexcept {
  Finished finished;
  try {
    if (command == nullptr) {
      finished.code = UNLHA_E_BAD_COMMAND;
      finished.report = kNoCommand;
      return finished;
    }
    unlha::Outcome outcome = unlha::runCommand(command, progress);
    finished.code = outcome.code;
    finished.report = std::move(outcome.report);
  } catch (...) {
    // Only running out of memory while building the report can get here.
    finished.code = UNLHA_E_INTERNAL;
    finished.report.clear();
    finished.outOfMemory = true;
  }
  return finished;
}

Finished outOfMemory() noexcept {
  Finished finished;
  finished.outOfMemory = true;
  return finished;
}

// Runs `command`, telling `callback` (when set) its progress. The command
// runs on a thread of its own, so that the calling thread is free to tell the
// callback, at a steady pace, whatever the engine's threads are doing; the
// callback thus always runs on the caller's thread.
Finished runObserved(const char* command, UnlhaProgressCallback callback, void* context) noexcept {
  if (callback == nullptr) {
    lha::Progress unobserved;
    return runGuarded(command, unobserved);
  }
  try {
    lha::Progress progress;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    Finished finished;
    std::thread worker([&] {
      Finished result = runGuarded(command, progress);
      std::lock_guard<std::mutex> lock(mutex);
      finished = std::move(result);
      done = true;
      ended.notify_one();
    });
    try {
      std::unique_lock<std::mutex> lock(mutex);
      while (!ended.wait_for(lock, kReportInterval, [&] { return done; })) {
        if (progress.cancelled()) continue;
        lock.unlock();
        const lha::Progress::Snapshot now = progress.snapshot();
        // The name as the listing shows it: a name whose bytes are not UTF-8
        // (docs/names.md) or that holds control characters is escaped, and
        // one that escapes make longer than 4,096 bytes cut in its middle.
        const std::string member = unlha::shortenMiddle(now.member, unlha::kShownTextBytes);
        if (callback(context, member.c_str(), now.done, now.total) != 0) progress.cancel();
        lock.lock();
      }
    } catch (...) {
      progress.cancel();  // the worker must not outlive this call
    }
    worker.join();
    return finished;
  } catch (const std::system_error&) {
    // No thread to be had: run here, unobserved.
    lha::Progress unobserved;
    return runGuarded(command, unobserved);
  } catch (...) {
    return outOfMemory();
  }
}

}  // namespace

extern "C" UNLHA32_API int32_t Unlha(int32_t /*hwnd*/, const char* command, char* output, int32_t size) {
  return UnlhaWithProgress(0, command, output, size, nullptr, nullptr);
}

extern "C" UNLHA32_API int32_t UnlhaWithProgress(int32_t /*hwnd*/, const char* command, char* output, int32_t size,
                                                 UnlhaProgressCallback callback, void* context) {
  if (output != nullptr && size > 0) output[0] = '\0';
  const Finished finished = runObserved(command, callback, context);
  unlha::writeOutput(finished.text(), output, size);
  return finished.code;
}

extern "C" UNLHA32_API int32_t UnlhaWithReport(int32_t /*hwnd*/, const char* command, UnlhaProgressCallback callback,
                                               void* context, char** report, uint64_t* report_size) {
  if (report != nullptr) *report = nullptr;
  if (report_size != nullptr) *report_size = 0;
  const Finished finished = runObserved(command, callback, context);
  const std::string_view text = finished.text();
  if (report == nullptr) {
    if (report_size != nullptr) *report_size = text.size();
    return finished.code;
  }
  // malloc, so that running out of memory is a NULL and not an exception.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return finished.code;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  *report = copy;
  if (report_size != nullptr) *report_size = text.size();
  return finished.code;
}

extern "C" UNLHA32_API void UnlhaFreeReport(char* report) { std::free(report); }
