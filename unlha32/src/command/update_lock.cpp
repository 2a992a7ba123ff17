/*
 * Waits for an archive's lock and turns a timeout into a thrown error.
 */
#include "command/update_lock.h"

#include <chrono>

#include "command/command_result.h"

namespace unlha {

namespace {
// The timeout message below spells out this minute, so change both together.
constexpr std::chrono::minutes kLockWait{1};
}  // namespace

ArchiveLock lockForUpdate(const std::string& archive, lha::Progress& progress) {
  ArchiveLock lock(archive, kLockWait, [&] { progress.check(); });
  if (lock.timedOut()) throw CommandError(kLocked, {"書庫はほかの処理が更新中です", archive, "1 分待ちました"});
  return lock;
}

}  // namespace unlha
