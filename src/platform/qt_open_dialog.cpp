#include "platform/qt_open_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QSplitter>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>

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

// The words of the type column that Qt's own Japanese translation leaves in
// English. Asked before the translations installed earlier; answers nothing
// for every other text.
class FileTypeWords : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
    if (qstrcmp(source, "Folder") == 0) return QStringLiteral("フォルダー");
    if (qstrcmp(source, "Drive") == 0) return QStringLiteral("ドライブ");
    return QString();
  }
  bool isEmpty() const override { return false; }
};

// Installed once, before the first dialog reads a folder (the dialog's model
// keeps the words it was given).
void installFileTypeWords() {
  static FileTypeWords words;
  static const bool installed = QCoreApplication::installTranslator(&words);
  (void)installed;
}

// Room for every column of the detail view: the name takes what the others
// leave, and each of them is as wide as its widest text can be.
void fitColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  const QFontMetrics metrics = view->fontMetrics();
  constexpr int kPadding = 24;
  const QString widest[] = {
      QString(),
      QStringLiteral("1023.9 KiB"),
      QStringLiteral("フォルダー"),
      QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat),
  };
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < 4; ++column) {
    const int text = std::max(metrics.horizontalAdvance(widest[column]),
                              metrics.horizontalAdvance(view->model()->headerData(column, Qt::Horizontal).toString()));
    header->resizeSection(column, text + kPadding);
  }
}

constexpr QSize kDialogSize(760, 460);
constexpr int kSidebarWidth = 180;

}  // namespace

std::optional<QString> QtOpenDialog::openFile(const core::OpenDialogRequest& request) {
  installFileTypeWords();
  QFileDialog dialog(QApplication::activeWindow(), request.title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  const QStringList filters = qtNameFilters(request.filters);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  dialog.resize(kDialogSize);
  fitColumns(dialog);
  if (auto* sides = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
    sides->setSizes({kSidebarWidth, kDialogSize.width() - kSidebarWidth});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace platform
