#include "platform/help_file.h"

#include <QFile>

#include "platform/cp932.h"

namespace platform {

std::optional<QStringList> HelpFile::readLines(const QString& path) {
  QFile file(path);
  // QFile refuses a directory, so a folder of the help file's name counts as
  // missing like any file that cannot be opened.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;

  // Read to the end without trusting the file's size (files under /proc
  // report none); a read error ends the reading with what was read so far.
  QByteArray bytes;
  char chunk[64 * 1024];
  for (;;) {
    const qint64 got = file.read(chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<qsizetype>(got));
  }

  // CR and LF are single bytes that no double-byte character contains, so the
  // text splits the same after decoding as before.
  const QString text = decodeCp932(bytes);
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') continue;
    lines << text.mid(start, i - start);
    if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines << text.mid(start);
  return lines;
}

}  // namespace platform
