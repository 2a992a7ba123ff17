/*
 * Classifies a path with one stat call, which follows symbolic links: a link counts as its target,
 * a dangling one as nothing.
 */
#include "platform/stat_attribute_query.h"

#include <sys/stat.h>

#include <QFile>

namespace platform {

std::optional<int> StatAttributeQuery::attributes(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  return S_ISDIR(status.st_mode) ? core::kAttributeDirectory : core::kAttributeArchive;
}

}  // namespace platform
