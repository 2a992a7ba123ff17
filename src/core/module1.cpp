#include "core/module1.h"

#include <QStringList>

namespace core {

namespace {

// The most of a report that the error box shows (a failed listing brings the
// whole listing).
constexpr qsizetype kDetailLines = 12;

// The report as the error box's detail: which file, and why.
QString detailOf(const QString& report) {
  QStringList lines = report.trimmed().split(u'\n');
  if (lines.size() > kDetailLines) {
    lines.resize(kDetailLines);
    lines << QStringLiteral("…");
  }
  return lines.join(u'\n');
}

}  // namespace

void Module1::tell(const ArchiverReply& reply) {
  if (reply.result != UNLHA_OK) {
    boxes_.messageBox(QStringLiteral("正しく処理されませんでした。"), Buttons::Ok, Icon::Error,
                      QStringLiteral("エラー"), detailOf(reply.output));
  }
}

ArchiverReply Module1::call(const QString& command, int bufferSize, ArchiverAction action) {
  ArchiverReply reply = archiver_.unlha(command, bufferSize, action);
  tell(reply);
  return reply;
}

bool Module1::dopress(const QString& files, const QString& archive, int16_t recursive) {
  const QString verb = recursive == 1 ? QStringLiteral("u -r2x1 ") : QStringLiteral("u ");
  return call(verb + archive + u' ' + files, kCommandBufferSize, ArchiverAction::Pack).result == UNLHA_OK;
}

bool Module1::dounpress(const QString& archive, const QString& directory) {
  return call(QStringLiteral("e -x1 ") + archive + u' ' + directory + QStringLiteral(" *.*"), kCommandBufferSize,
              ArchiverAction::Unpack)
             .result == UNLHA_OK;
}

bool Module1::doview(const QString& archive) {
  const QString command = QStringLiteral("l ") + archive;
  const ArchiverReply reply = archiver_.unlha(command, kListingBufferSize, ArchiverAction::List);
  tell(reply);
  listing_.showListing(reply.output);
  return reply.result == UNLHA_OK;
}

bool Module1::isfile(const QString& path) const {
  if (path.isEmpty() || path.contains(u'*') || path.contains(u'?')) return false;
  const std::optional<int> attributes = attributes_.attributes(path);
  return attributes && (*attributes & kAttributeDirectory) == 0;
}

}  // namespace core
