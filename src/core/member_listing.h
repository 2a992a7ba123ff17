// The archive's members as the library lists them for programs (`l -f1`,
// docs/listing-format.md "For programs"), read into values; and the words
// that every command built here shares: a name in quotes, a cut report.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "core/services.h"

namespace core {

enum class MemberKind { File, Folder, Link };

struct ListedMember {
  QByteArray path;  // as stored, escapes undone (UTF-8 where the name is valid UTF-8)
  QString name;     // the path as text
  MemberKind kind = MemberKind::File;
  QString linkTarget;
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
  QString method;  // "-lh5-"
  QString crc;     // four hexadecimal digits
  QDateTime time;  // UTC
  QString os;      // the OS ID as a character, "" when the header names none
  int headerLevel = 0;
  std::optional<uint32_t> unixMode;
  int attributes = 0;  // MS-DOS attribute bits
  QString comment;
};

struct MemberListing {
  int32_t result = 0;
  QList<ListedMember> members;
  QStringList messages;  // the report's lines that are no record: a failure's reason first
};

// Reads a report of `l -f1`. Records of a later version of the format are
// read as far as their first fields go; unknown records are skipped.
MemberListing parseMemberListing(const QString& report);

// One field with its escapes undone: the stored bytes.
QByteArray unescapeListingField(QStringView field);

// Lists `archive` through `archiver`, asking again when the report came
// back cut.
MemberListing listMembers(ArchiverLibrary& archiver, const QString& archive);

// A name as one word of a command: in double quotes, a double quote in it
// doubled.
QString quotedName(const QString& name);

// The bytes that a cut report left out: a cut report ends, without a line
// break, with the line "（以下 N バイト省略）". nullopt for a whole report.
std::optional<qint64> omittedBytes(const QString& report);

}  // namespace core
