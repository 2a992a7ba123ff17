#include "platform/file_attributes.h"

#include <sys/stat.h>

#include <QFile>

namespace platform {

namespace {
constexpr int kDirectory = 16;
constexpr int kArchive = 32;  // what Windows reports for an ordinary file
}  // namespace

std::optional<int> FileAttributes::attributes(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  return S_ISDIR(status.st_mode) ? kDirectory : kArchive;
}

}  // namespace platform
