#include "core/pathrules.h"

#include <QStringList>

namespace core {

QString lowertext(const QString& text) {
  QString result(text);
  // Per UTF-16 unit: QChar::toLower maps a character to exactly one character
  // (never to a longer sequence as QString::toLower may), so lengths hold.
  for (QChar& c : result) c = c.toLower();
  return result;
}

QString dirpart(const QString& path, QChar separator) {
  const qsizetype last = path.lastIndexOf(separator);
  return last < 0 ? QString() : path.left(last + 1);
}

QString addbslash(const QString& text, QChar separator) { return text.endsWith(separator) ? text : text + separator; }

QString withoutextension(const QString& path, QChar separator) {
  const qsizetype componentStart = path.lastIndexOf(separator) + 1;
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot <= componentStart) return path;  // no dot in the last component, or only a leading one
  return path.left(dot);
}

QString withoutextensions(const QString& path, QChar separator) {
  qsizetype start = path.lastIndexOf(separator) + 1;
  while (start < path.size() && path[start] == u'.') ++start;
  const qsizetype dot = path.indexOf(u'.', start);
  return dot < 0 ? path : path.left(dot);
}

bool hasextension(const QString& path, QChar separator) {
  return withoutextension(path, separator).size() != path.size();
}

QString lzhname(const QString& path, QChar separator) {
  return withoutextension(path, separator) + QStringLiteral(".lzh");
}

QString namedPath(const QString& path, const QString& currentDirectory, QChar separator) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(separator)) trimmed.chop(1);
  const QString last = trimmed.mid(trimmed.lastIndexOf(separator) + 1);
  if (last != u"." && last != u"..") return trimmed;

  const bool absolute = trimmed.startsWith(separator) || (trimmed.size() > 1 && trimmed[1] == u':');
  const QString whole = absolute ? trimmed : currentDirectory + separator + trimmed;
  // The first part is the root: empty before a leading separator, or a drive.
  QStringList kept;
  for (const QString& part : whole.split(separator)) {
    if (kept.isEmpty()) {
      kept << part;
    } else if (part == u"..") {
      if (kept.size() > 1) kept.removeLast();
    } else if (!part.isEmpty() && part != u".") {
      kept << part;
    }
  }
  return kept.size() == 1 ? kept.first() + separator : kept.join(separator);
}

}  // namespace core
