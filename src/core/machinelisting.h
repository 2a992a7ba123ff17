// The library's machine-readable listing (docs/listing-format.md) read back
// into members: what the browser window builds its tree from.
#pragma once

#include <QString>
#include <vector>

#include "core/archivetree.h"

namespace core {

// Room for the listing of a large archive on the first call; a longer one is
// asked for again with room for all of it.
inline constexpr int kMachineListingBufferSize = 1 << 22;

// The command text that lists `archive` for machines.
QString machineListingCommand(const QString& archive);

// The members of a listing; lines that are not member lines are skipped.
std::vector<ArchiveEntry> parseMachineListing(const QString& listing);

// True when the listing holds its last record ("total"): a listing cut to
// its buffer lacks it.
bool isWholeMachineListing(const QString& listing);

}  // namespace core
