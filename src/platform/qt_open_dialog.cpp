#include "platform/qt_open_dialog.h"

#include <QApplication>
#include <QFileDialog>

namespace platform {

std::optional<QString> QtOpenDialog::openFile(const core::OpenDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(request.filters);
  if (!request.filters.isEmpty()) dialog.selectNameFilter(request.filters.first());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace platform
