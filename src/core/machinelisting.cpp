#include "core/machinelisting.h"

namespace core {

QString machineListingCommand(const QString& archive) { return QStringLiteral("l -m1 ") + quotedName(archive); }

std::vector<ArchiveEntry> parseMachineListing(const QString& listing) {
  Q_UNUSED(listing);
  return {};
}

}  // namespace core
