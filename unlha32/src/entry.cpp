// The library's C entry points. Everything the command layer does happens
// behind these functions; no exception crosses them, whatever happens below.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "base/progress.h"
#include "command/display_text.h"
#include "command/output_buffer.h"
#include "command/verbs.h"
#include "unlha32.h"

namespace {

// How often the caller hears of the progress: often enough for a smooth bar,
// rare enough to cost nothing next to the work.
constexpr std::chrono::milliseconds kReportInterval{50};

int32_t run(const char* command, char* output, int32_t size, lha::Progress& progress) {
  if (output != nullptr && size > 0) output[0] = '\0';
  if (command == nullptr) {
    unlha::writeOutput("コマンドが正しくありません: コマンドがありません\n", output, size);
    return UNLHA_E_BAD_COMMAND;
  }
  const unlha::Outcome outcome = unlha::runCommand(command, progress);
  unlha::writeOutput(outcome.report, output, size);
  return outcome.code;
}

int32_t runGuarded(const char* command, char* output, int32_t size, lha::Progress& progress) noexcept {
  try {
    return run(command, output, size, progress);
  } catch (...) {
    // Only running out of memory while building the report can get here.
    unlha::writeOutput("メモリが足りません\n", output, size);
    return UNLHA_E_INTERNAL;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t Unlha(int32_t /*hwnd*/, const char* command, char* output,
                                                                int32_t size) {
  return UnlhaWithProgress(0, command, output, size, nullptr, nullptr);
}

// The command runs on a thread of its own, so that the calling thread is free
// to tell the callback, at a steady pace, whatever the engine's threads are
// doing; the callback thus always runs on the caller's thread.
extern "C" __attribute__((visibility("default"))) int32_t UnlhaWithProgress(int32_t /*hwnd*/, const char* command,
                                                                            char* output, int32_t size,
                                                                            UnlhaProgressCallback callback,
                                                                            void* context) {
  if (callback == nullptr) {
    lha::Progress unobserved;
    return runGuarded(command, output, size, unobserved);
  }
  try {
    lha::Progress progress;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    int32_t result = UNLHA_E_INTERNAL;
    std::thread worker([&] {
      const int32_t r = runGuarded(command, output, size, progress);
      std::lock_guard<std::mutex> lock(mutex);
      result = r;
      finished = true;
      ended.notify_one();
    });
    try {
      std::unique_lock<std::mutex> lock(mutex);
      while (!ended.wait_for(lock, kReportInterval, [&] { return finished; })) {
        if (progress.cancelled()) continue;
        lock.unlock();
        const lha::Progress::Snapshot now = progress.snapshot();
        // The name as the listing shows it: a name whose bytes are not UTF-8
        // (docs/names.md) or that holds control characters is escaped.
        const std::string member = unlha::escapeControls(now.member);
        if (callback(context, member.c_str(), now.done, now.total) != 0) progress.cancel();
        lock.lock();
      }
    } catch (...) {
      progress.cancel();  // the worker must not outlive this call
    }
    worker.join();
    return result;
  } catch (const std::system_error&) {
    // No thread to be had: run here, unobserved.
    lha::Progress unobserved;
    return runGuarded(command, output, size, unobserved);
  } catch (...) {
    unlha::writeOutput("メモリが足りません\n", output, size);
    return UNLHA_E_INTERNAL;
  }
}
