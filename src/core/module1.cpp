/*
 * Builds the library's command texts, runs them and reports failures. dopress and dounpress go
 * through call, which shows the error box before they compare the result. doview calls the library
 * itself, because its failure text is a different one and its output also goes to the listing
 * window.
 */
#include "core/module1.h"

#include <QStringList>

#include "core/failurereport.h"

namespace core {

void Module1::tell(const ArchiverReply& reply, bool listing) {
  if (reply.result == UNLHA_OK) return;
  const FailureText text = listing ? listingFailureText(reply.output) : failureText(reply.output);
  boxes_.messageBox(QStringLiteral("正しく処理されませんでした。"), Buttons::Ok, Icon::Error, QStringLiteral("エラー"),
                    text.summary, text.details);
}

ArchiverReply Module1::call(const QString& command, int bufferSize, ArchiverAction action) {
  ArchiverReply reply = archiver_.unlha(command, bufferSize, action);
  tell(reply);
  return reply;
}

// The command names the archive first, the reverse of the parameters: "/a/b.txt" into "/a/b.lzh"
// gives "u /a/b.lzh /a/b.txt".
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
  tell(reply, true);
  // Follows the modal error box, so the user closes that before the listing appears.
  listing_.showListing(reply.output);
  return reply.result == UNLHA_OK;
}

bool Module1::isfile(const QString& path) const {
  if (path.isEmpty() || path.contains(u'*') || path.contains(u'?')) return false;
  const std::optional<int> attributes = attributes_.attributes(path);
  // A path that cannot be queried counts as no file.
  return attributes && (*attributes & kAttributeDirectory) == 0;
}

}  // namespace core
