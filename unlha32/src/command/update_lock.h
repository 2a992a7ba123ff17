// The lock that u, a and d hold on their archive for the whole update
// (fs/archive_lock.h): waited for up to a minute, a cancel heard meanwhile.
#pragma once

#include <string>

#include "base/progress.h"
#include "fs/archive_lock.h"

namespace unlha {

// Throws CommandError(kLocked) when another call keeps the lock longer.
ArchiveLock lockForUpdate(const std::string& archive, lha::Progress& progress);

}  // namespace unlha
