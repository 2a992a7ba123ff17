// What progress reports cost, and how soon a cancel takes hold, through the
// library's entry points (tests/bench/README.md has the commands):
//
//   progress_bench cost RUNS COMMAND      times COMMAND through Unlha and
//                                         through UnlhaWithProgress (a
//                                         callback that never cancels),
//                                         alternately; prints the median
//                                         ratio and the longest gap between
//                                         two reports
//   progress_bench cancel COMMAND MS...   cancels COMMAND at the first report
//                                         after each MS milliseconds; prints
//                                         the time from that answer to the
//                                         call's return, and its result
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "unlha32.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Watch {
  Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  Clock::duration longestGap{};
  Clock::time_point cancelledAt{};
  Clock::duration cancelAfter = Clock::duration::max();

  static int32_t report(void* context, const char*, uint64_t, uint64_t) {
    auto* self = static_cast<Watch*>(context);
    const Clock::time_point now = Clock::now();
    self->longestGap = std::max(self->longestGap, now - self->last);
    self->last = now;
    if (now - self->start < self->cancelAfter) return 0;
    self->cancelledAt = now;
    return 1;
  }
};

int32_t runPlain(const std::string& command) {
  std::vector<char> output(1 << 16);
  return Unlha(0, command.c_str(), output.data(), static_cast<int32_t>(output.size()));
}

int32_t runWatched(const std::string& command, Watch& watch) {
  std::vector<char> output(1 << 16);
  return UnlhaWithProgress(0, command.c_str(), output.data(), static_cast<int32_t>(output.size()), &Watch::report,
                           &watch);
}

int cost(int runs, const std::string& command) {
  std::vector<double> ratios;
  Clock::duration gap{};
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point a = Clock::now();
    if (runPlain(command) != UNLHA_OK) return std::fprintf(stderr, "command failed\n"), 1;
    const Clock::time_point b = Clock::now();
    Watch watch;
    if (runWatched(command, watch) != UNLHA_OK) return std::fprintf(stderr, "command failed\n"), 1;
    const Clock::time_point c = Clock::now();
    ratios.push_back(seconds(c - b) / seconds(b - a));
    gap = std::max(gap, watch.longestGap);
    std::printf("run %d: Unlha %.3f s, UnlhaWithProgress %.3f s\n", i + 1, seconds(b - a), seconds(c - b));
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("median time ratio with progress: %.4f; longest gap between reports: %.0f ms\n",
              ratios[ratios.size() / 2], seconds(gap) * 1000);
  return 0;
}

int cancel(const std::string& command, const std::vector<int>& delays) {
  for (const int ms : delays) {
    Watch watch;
    watch.cancelAfter = std::chrono::milliseconds(ms);
    const int32_t result = runWatched(command, watch);
    const Clock::time_point end = Clock::now();
    if (watch.cancelledAt == Clock::time_point{})
      std::printf("cancel at %d ms: done before (result %d)\n", ms, result);
    else
      std::printf("cancel at %d ms: returned %.1f ms after the answer, result %d\n", ms,
                  seconds(end - watch.cancelledAt) * 1000, result);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "cost") == 0) return cost(std::atoi(argv[2]), argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "cancel") == 0) {
    std::vector<int> delays;
    for (int i = 3; i < argc; ++i) delays.push_back(std::atoi(argv[i]));
    return cancel(argv[2], delays);
  }
  std::fprintf(stderr, "usage: progress_bench cost RUNS COMMAND | cancel COMMAND MS...\n");
  return 2;
}
