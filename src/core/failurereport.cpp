#include "core/failurereport.h"

#include <QStringList>

namespace core {

namespace {

// A line that names what failed: "reason: name", as the library writes them.
// The summary of what was done and the notes of a cut report name nothing.
bool namesAFailure(const QString& line) {
  return line.contains(QStringLiteral(": ")) && !line.startsWith(QStringLiteral("（以下 "));
}

}  // namespace

FailureText failureText(const QString& report) {
  const QString whole = report.trimmed();
  if (whole.isEmpty()) return {};
  const QStringList lines = whole.split(u'\n');
  const QString reason = lines.first().trimmed();
  qsizetype failures = 1;
  for (qsizetype i = 1; i < lines.size(); ++i)
    if (namesAFailure(lines[i]) && lines[i].trimmed() != reason) ++failures;

  FailureText text;
  text.summary =
      failures == 1
          ? reason
          : QStringLiteral("%1 個のファイルを処理できませんでした。1 個目は「%2」です。").arg(failures).arg(reason);
  if (lines.size() > 1) text.details = whole;
  return text;
}

FailureText listingFailureText(const QString& report) {
  const QString whole = report.trimmed();
  return {whole.left(whole.indexOf(u'\n')).trimmed(), QString()};
}

}  // namespace core
