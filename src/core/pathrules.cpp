#include "core/pathrules.h"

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

}  // namespace core
