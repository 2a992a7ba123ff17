#include "core/module1.h"

namespace core {

ArchiverReply Module1::call(const QString& command, int bufferSize) {
  ArchiverReply reply = archiver_.unlha(command, bufferSize);
  if (reply.result != 0) {
    boxes_.messageBox(QStringLiteral("正しく処理されませんでした。"), Buttons::Ok, Icon::Error,
                      QStringLiteral("エラー"));
  }
  return reply;
}

bool Module1::dopress(const QString& files, const QString& archive, int16_t recursive) {
  const QString verb = recursive == 1 ? QStringLiteral("u -r2x1 ") : QStringLiteral("u ");
  return call(verb + archive + u' ' + files, kCommandBufferSize).result == 0;
}

bool Module1::dounpress(const QString& archive, const QString& directory) {
  return call(QStringLiteral("e -x1 ") + archive + u' ' + directory + QStringLiteral(" *.*"),
              kCommandBufferSize)
             .result == 0;
}

bool Module1::doview(const QString& archive) {
  const ArchiverReply reply = call(QStringLiteral("l ") + archive, kListingBufferSize);
  listing_.showListing(reply.output);
  return reply.result == 0;
}

bool Module1::isfile(const QString& path) const {
  if (path.isEmpty() || path.contains(u'*') || path.contains(u'?')) return false;
  const std::optional<int> attributes = attributes_.attributes(path);
  return attributes && (*attributes & kAttributeDirectory) == 0;
}

}  // namespace core
