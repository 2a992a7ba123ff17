#include "core/module1.h"

#include <QRegularExpression>
#include <QStringList>
#include <limits>
#include <optional>

#include "core/failurereport.h"

namespace core {

namespace {

// A report cut to its buffer ends with the line "（以下 N バイト省略）" and
// no line break after it (a whole report ends with one): N, or nothing when
// the report is whole.
std::optional<qint64> omittedBytes(const QString& report) {
  static const QRegularExpression note(QStringLiteral("（以下 (\\d+) バイト省略）\\z"));
  const QRegularExpressionMatch match = note.match(report);
  if (!match.hasMatch()) return std::nullopt;
  const qsizetype start = match.capturedStart();
  if (start > 0 && report[start - 1] != u'\n') return std::nullopt;
  bool ok = false;
  const qint64 omitted = match.captured(1).toLongLong(&ok);
  return ok ? std::optional<qint64>(omitted) : std::nullopt;
}

}  // namespace

void Module1::tell(const ArchiverReply& reply, bool listing) {
  if (reply.result == 0) return;
  const FailureText text = listing ? listingFailureText(reply.output) : failureText(reply.output);
  boxes_.messageBox(QStringLiteral("正しく処理されませんでした。"), Buttons::Ok, Icon::Error, QStringLiteral("エラー"),
                    text.summary, text.details);
}

ArchiverReply Module1::call(const QString& command, int bufferSize) {
  ArchiverReply reply = archiver_.unlha(command, bufferSize);
  tell(reply);
  return reply;
}

bool Module1::dopress(const QString& files, const QString& archive, int16_t recursive) {
  const QString verb = recursive == 1 ? QStringLiteral("u -r2x1 ") : QStringLiteral("u ");
  return call(verb + archive + u' ' + files, kCommandBufferSize).result == 0;
}

bool Module1::dounpress(const QString& archive, const QString& directory) {
  return call(QStringLiteral("e -x1 ") + archive + u' ' + directory + QStringLiteral(" *.*"), kCommandBufferSize)
             .result == 0;
}

bool Module1::doview(const QString& archive) {
  const QString command = QStringLiteral("l ") + archive;
  ArchiverReply reply = archiver_.unlha(command, kListingBufferSize);
  // A listing too long for the buffer is asked for again with room for all
  // of it (and some, should the archive have grown in between).
  for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
    const std::optional<qint64> omitted = omittedBytes(reply.output);
    if (!omitted) break;
    const qint64 size = 2 * qint64{kListingBufferSize} + *omitted;
    if (size > std::numeric_limits<int32_t>::max()) break;
    reply = archiver_.unlha(command, static_cast<int>(size));
  }
  tell(reply, true);
  listing_.showListing(reply.output);
  return reply.result == 0;
}

bool Module1::isfile(const QString& path) const {
  if (path.isEmpty() || path.contains(u'*') || path.contains(u'?')) return false;
  const std::optional<int> attributes = attributes_.attributes(path);
  return attributes && (*attributes & kAttributeDirectory) == 0;
}

}  // namespace core
