#include "platform/help_file_reader.h"

#include <QFile>

#include "platform/cp932.h"

namespace platform {

std::optional<QStringList> HelpFile::readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes;
  // A read error after the file opened ends the reading with what was read.
  while (!file.atEnd()) {
    const QByteArray chunk = file.read(64 * 1024);
    if (chunk.isEmpty()) break;
    bytes += chunk;
  }

  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') continue;
    lines << decodeCp932(bytes.mid(start, i - start));
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines << decodeCp932(bytes.mid(start));
  return lines;
}

}  // namespace platform
