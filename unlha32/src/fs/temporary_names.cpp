#include "fs/temporary_names.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

namespace unlha {

namespace {

constexpr int kSlots = 64;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

enum SlotState : int { kFree, kFilling, kReady };

struct Slot {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[PATH_MAX] = {};
};

Slot slots[kSlots];
std::atomic<bool> ending{false};  // a handler has begun removing
std::atomic<int> creating{0};     // registrations whose file may be coming into being

// Only async-signal-safe calls: nanosleep, unlinkat, raise.
void removeAndEnd(int signal) {
  ending.store(true);
  // The thread that creates a file may be this very one, interrupted: wait
  // a little for the others, not for ever.
  for (int i = 0; i < 200 && creating.load() > 0; ++i) {
    const timespec pause{0, 250 * 1000};
    nanosleep(&pause, nullptr);
  }
  for (Slot& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == kReady) unlinkat(slot.folder, slot.name, 0);
  // SA_RESETHAND has put the default action back; the signal is blocked
  // while this handler runs and ends the process as soon as it returns.
  raise(signal);
}

// The handlers stand while registrations live: installed by the first,
// taken away by the last.
std::mutex handlersLock;
int registrations = 0;
bool installed[std::size(kSignals)] = {};
struct sigaction previous[std::size(kSignals)];

bool isOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == removeAndEnd;
}

void installHandlers() {
  std::lock_guard<std::mutex> guard(handlersLock);
  if (registrations++ > 0) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction current {};
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = removeAndEnd;
    ours.sa_flags = SA_RESETHAND;
    sigemptyset(&ours.sa_mask);
    previous[i] = current;
    installed[i] = sigaction(kSignals[i], &ours, nullptr) == 0;
  }
}

void removeHandlers() {
  std::lock_guard<std::mutex> guard(handlersLock);
  if (--registrations > 0) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (!installed[i]) continue;
    installed[i] = false;
    struct sigaction current {};
    if (sigaction(kSignals[i], nullptr, &current) == 0 && isOurs(current))
      sigaction(kSignals[i], &previous[i], nullptr);
  }
}

}  // namespace

std::string temporaryNameFor(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%d.%u.%llx.tmp", static_cast<int>(getpid()), counter.fetch_add(1),
                static_cast<unsigned long long>(ticks) & 0xFFFFFF);
  std::string base = name;
  if (base.size() > 180) base.resize(180);  // stays below NAME_MAX with the suffix
  return "." + base + suffix;
}

TemporaryName::TemporaryName(int folder, const std::string& name) {
  if (name.size() >= PATH_MAX) return;
  installHandlers();
  handlers_ = true;
  creating.fetch_add(1);
  creating_ = true;
  if (ending.load()) {
    // The process is ending; the handler removes what exists, and nothing
    // more is made.
    creating.fetch_sub(1);
    for (;;) pause();
  }
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    slots[i].folder = folder;
    std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
    slots[i].state.store(kReady, std::memory_order_release);
    slot_ = i;
    return;
  }
}

void TemporaryName::created() {
  if (creating_) creating.fetch_sub(1);
  creating_ = false;
}

TemporaryName::~TemporaryName() {
  created();
  if (slot_ >= 0) slots[slot_].state.store(kFree, std::memory_order_release);
  if (handlers_) removeHandlers();
}

}  // namespace unlha
