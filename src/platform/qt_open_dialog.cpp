#include "platform/qt_open_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>

namespace platform {

namespace {

// The Qt form of the program's filters: the whole caption, then the patterns
// Qt is to use, which the dialog hides.
QStringList qtNameFilters(const QStringList& filters) {
  static const QRegularExpression withPatterns(QStringLiteral("^.*\\(([^()]*)\\)$"));
  QStringList result;
  for (const QString& filter : filters) {
    const QRegularExpressionMatch match = withPatterns.match(filter);
    if (!match.hasMatch()) {
      result << filter;
      continue;
    }
    QStringList patterns = match.captured(1).split(QRegularExpression(QStringLiteral("[ ;]+")), Qt::SkipEmptyParts);
    // "*.*" is every file, as users of the program know it; to Qt it would
    // ask for a dot.
    for (QString& pattern : patterns)
      if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    // With the details hidden the dialog shows what stands before the last
    // bracket, so the caption keeps its own bracketed patterns in view.
    result << filter + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return result;
}

}  // namespace

std::optional<QString> QtOpenDialog::openFile(const core::OpenDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  const QStringList filters = qtNameFilters(request.filters);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace platform
