// The path and name rules shared by the main window and shell mode. Pure
// functions on texts; each takes the separator so that the same rule runs with
// "/" (this platform) and "\" (the program's Windows form).
#pragma once

#include <QChar>
#include <QString>

namespace core {

#ifdef _WIN32
inline constexpr QChar kSeparator = u'\\';
#else
inline constexpr QChar kSeparator = u'/';
#endif

// The text with every upper-case letter replaced by its lower-case form, one
// character for one: the length never changes. For comparing only (the
// extension rules); a path handed on keeps its case.
QString lowertext(const QString& text);

// The directory part of a path with its final separator; empty when the path
// holds no separator. Case unchanged.
QString dirpart(const QString& path, QChar separator = kSeparator);

// The text with a separator appended unless it already ends in one.
QString addbslash(const QString& text, QChar separator = kSeparator);

// The path without the extension of its last component. A leading dot of the
// last component starts no extension (".bashrc" has none).
QString withoutextension(const QString& path, QChar separator = kSeparator);

// The path without any extension of its last component: cut at the first dot
// after the component's leading dots ("data.tar.gz" gives "data", ".profile"
// stays as it is). Dots in folder names count for nothing.
QString withoutextensions(const QString& path, QChar separator = kSeparator);

// True when the last component has an extension: a dot after its first
// character. This is the archiver library's test for a name that gets no
// ".lzh" added.
bool hasextension(const QString& path, QChar separator = kSeparator);

// The path as the name of what it names: without final separators, and with
// a last component "." or ".." resolved (a relative path against
// `currentDirectory`), so that "資料/" gives "資料" and "." the current
// folder's path. "." and ".." are taken by their text, as the shell does.
QString namedPath(const QString& path, const QString& currentDirectory, QChar separator = kSeparator);

// The archive name beside an input file: the input as it is, with the
// extension of its last component replaced by "lzh", or ".lzh" appended where
// it has none.
QString lzhname(const QString& path, QChar separator = kSeparator);

}  // namespace core
