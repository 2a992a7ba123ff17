#include "core/machinelisting.h"

#include <QByteArray>
#include <QStringList>
#include <QTimeZone>

namespace core {

namespace {

constexpr int kFields = 14;  // the member record's fields in version 1; later versions add at the end

// A field with its escapes undone: the stored bytes, read as UTF-8. Bytes that
// are not UTF-8 keep their escape, so that the text still shows them.
QString unescaped(const QString& field) {
  if (!field.contains(u'\\')) return field;
  QByteArray bytes;
  const QByteArray text = field.toUtf8();
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      bytes += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'n')
      bytes += '\n';
    else if (next == 't')
      bytes += '\t';
    else if (next == 'r')
      bytes += '\r';
    else if (next == 'x' && i + 2 < text.size()) {
      bool ok = false;
      const int value = text.mid(i + 1, 2).toInt(&ok, 16);
      if (!ok) {
        bytes += '\\';
        bytes += next;
        continue;
      }
      bytes += static_cast<char>(value);
      i += 2;
    } else {
      bytes += next;  // "\\" and anything unforeseen: the character itself
    }
  }
  QString decoded = QString::fromUtf8(bytes);
  // Bytes that are no UTF-8 came out as U+FFFD: show the escaped field then.
  return decoded.contains(QChar::ReplacementCharacter) ? field : decoded;
}

}  // namespace

QString machineListingCommand(const QString& archive) { return QStringLiteral("l -f1 ") + quotedName(archive); }

std::vector<ArchiveEntry> parseMachineListing(const QString& listing) {
  std::vector<ArchiveEntry> entries;
  for (QStringView line : QStringView(listing).split(u'\n')) {
    if (!line.startsWith(u"member\t")) continue;
    const QList<QStringView> fields = line.split(u'\t');
    if (fields.size() < kFields) continue;
    ArchiveEntry entry;
    entry.storedName = fields[1].toString();
    entry.path = unescaped(entry.storedName);
    entry.folder = fields[2] == u"folder";
    if (fields[2] == u"link") entry.linkTarget = unescaped(fields[3].toString());
    entry.originalSize = fields[4].toULongLong();
    entry.packedSize = fields[5].toULongLong();
    entry.method = unescaped(fields[6].toString());
    if (!entry.folder && entry.linkTarget.isEmpty()) entry.crc = fields[7].toString();
    entry.time = QDateTime::fromString(fields[8].toString(), Qt::ISODate).toLocalTime();
    entry.os = unescaped(fields[9].toString());
    entry.headerLevel = fields[10].toInt();
    entry.comment = unescaped(fields[13].toString());
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool isWholeMachineListing(const QString& listing) {
  for (QStringView line : QStringView(listing).split(u'\n'))
    if (line.startsWith(u"total\t")) return true;
  return false;
}

}  // namespace core
