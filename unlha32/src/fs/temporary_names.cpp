#include "fs/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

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

namespace {

constexpr char kMarker[] = ".unlha-";

// This boot of this machine and this process-id namespace, as 8 hex digits:
// a process id means something only where both are ours.
const std::string& ourTag() {
  static const std::string tag = [] {
    std::string seed;
    if (FILE* boot = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
      char id[64] = {};
      if (std::fgets(id, sizeof id, boot) != nullptr) seed = id;
      std::fclose(boot);
    }
    char ns[64] = {};
    const ssize_t n = readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
    if (n > 0) seed.append(ns, static_cast<size_t>(n));
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : seed) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return std::string(text);
  }();
  return tag;
}

// The process id of a name made by temporaryNameFor() with our tag; 0 for
// any other name.
pid_t leftoverProcess(const char* name) {
  const std::string& tag = ourTag();
  const size_t marker = sizeof kMarker - 1;
  if (std::strncmp(name, kMarker, marker) != 0 || std::strncmp(name + marker, tag.c_str(), tag.size()) != 0 ||
      name[marker + tag.size()] != '-')
    return 0;
  char* end = nullptr;
  const long pid = std::strtol(name + marker + tag.size() + 1, &end, 10);
  if (pid <= 0 || end == nullptr || *end != '-') return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::string temporaryNameFor(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%s%s-%d-%u-%llx.", kMarker, ourTag().c_str(), static_cast<int>(getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(ticks) & 0xFFFFFF);
  std::string base = name;
  if (base.size() > 180) base.resize(180);  // stays below NAME_MAX with the prefix
  return prefix + base;
}

void removeLeftovers(int folder) {
  const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return;
  }
  rewinddir(dir);
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') continue;
    const pid_t owner = leftoverProcess(entry->d_name);
    if (owner == 0 || owner == self || kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (fstatat(copy, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) unlinkat(copy, entry->d_name, 0);
  }
  closedir(dir);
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
