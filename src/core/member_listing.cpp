/*
 * Asks the library for an archive's listing and turns its tab-separated records into values.
 * listMembers repeats the call with a larger buffer while the report ends in the cut note;
 * parseMemberListing then sorts the lines into members and messages. Lines and fields are split
 * first and unescaped afterwards, so a tab or line break inside a name has to arrive escaped.
 */
#include "core/member_listing.h"

#include <QRegularExpression>
#include <limits>

namespace core {

namespace {

constexpr int kFirstListingBuffer = 1 << 16;
constexpr int kListingAttempts = 3;
// memberOf reads up to index 13 without a check of its own, so a record needs this many fields;
// further ones are ignored.
constexpr qsizetype kMemberFields = 14;

MemberKind kindOf(const QString& text) {
  if (text == u"folder") return MemberKind::Folder;
  if (text == u"link") return MemberKind::Link;
  return MemberKind::File;
}

ListedMember memberOf(const QStringList& fields) {
  const auto text = [&](qsizetype i) { return QString::fromUtf8(unescapeListingField(fields[i])); };
  ListedMember member;
  member.path = unescapeListingField(fields[1]);
  // Decoding replaces bytes that are not valid UTF-8, so the stored path cannot be rebuilt from
  // the name.
  member.name = QString::fromUtf8(member.path);
  member.kind = kindOf(fields[2]);
  member.linkTarget = text(3);
  member.originalSize = fields[4].toULongLong();
  member.packedSize = fields[5].toULongLong();
  member.method = text(6);
  member.crc = fields[7];
  member.time = QDateTime::fromString(fields[8], Qt::ISODate);
  member.os = text(9);
  member.headerLevel = fields[10].toInt();
  // A field that is not octal leaves unixMode unset, which differs from mode 0; "644" gives 420.
  // The other numbers fall back to 0.
  bool ok = false;
  const uint mode = fields[11].toUInt(&ok, 8);
  if (ok) member.unixMode = mode;
  member.attributes = fields[12].toInt(nullptr, 16);
  member.comment = text(13);
  return member;
}

}  // namespace

QByteArray unescapeListingField(QStringView field) {
  const QByteArray bytes = field.toUtf8();
  QByteArray out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == bytes.size()) {
      out += c;
      continue;
    }
    const char next = bytes[++i];
    // Two hexadecimal digits make one byte: "\x41" gives "A". Without them only the backslash is
    // dropped and the "x" stays.
    if (next == 'x' && i + 2 < bytes.size()) {
      bool ok = false;
      const int value = bytes.mid(i + 1, 2).toInt(&ok, 16);
      if (ok) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

MemberListing parseMemberListing(const QString& report) {
  MemberListing listing;
  for (const QString& line : report.split(u'\n', Qt::SkipEmptyParts)) {
    if (!line.contains(u'\t')) {
      listing.messages << line;
      continue;
    }
    const QStringList fields = line.split(u'\t');
    if (fields[0] == u"member" && fields.size() >= kMemberFields) listing.members << memberOf(fields);
  }
  return listing;
}

MemberListing listMembers(ArchiverLibrary& archiver, const QString& archive) {
  const QString command = QStringLiteral("l -f1 ") + quotedName(archive);
  ArchiverReply reply = archiver.unlha(command, kFirstListingBuffer);
  // At most three repeats. A report still cut after them, or one too large for an int, is parsed
  // as it is, and its cut note lands among the messages.
  for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
    const std::optional<qint64> omitted = omittedBytes(reply.output);
    if (!omitted) break;
    // With 60,000 bytes received and 100,000 omitted: 120,000 + 100,000 + 65,536 = 285,536. The
    // sum is 64-bit so that the limit is tested before narrowing.
    const qint64 size = 2 * qint64{reply.output.toUtf8().size()} + *omitted + kFirstListingBuffer;
    if (size > std::numeric_limits<int32_t>::max()) break;
    reply = archiver.unlha(command, static_cast<int>(size));
  }
  MemberListing listing = parseMemberListing(reply.output);
  listing.result = reply.result;
  return listing;
}

QString quotedName(const QString& name) {
  QString quoted = name;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

std::optional<qint64> omittedBytes(const QString& report) {
  static const QRegularExpression note(QStringLiteral("（以下 (\\d+) バイト省略）\\z"));
  const QRegularExpressionMatch match = note.match(report);
  if (!match.hasMatch()) return std::nullopt;
  const qsizetype start = match.capturedStart();
  // The note counts only as a line of its own, not as the tail of another line.
  if (start > 0 && report[start - 1] != u'\n') return std::nullopt;
  bool ok = false;
  const qint64 omitted = match.captured(1).toLongLong(&ok);
  return ok ? std::optional<qint64>(omitted) : std::nullopt;
}

}  // namespace core
