/*
 * Asks for one line of text in a modal QInputDialog and returns it once the user has answered. The
 * dialog is set up first, then its inner buttons and field are adjusted, then it runs.
 */
#include "platform/qt_input_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include "platform/box_buttons.h"
#include "platform/box_width.h"

namespace platform {

namespace {
constexpr int kFieldMargins = 40;
}  // namespace

QString QtInputBox::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(title.isEmpty() ? core::kProgramTitle : title);
  dialog.setLabelText(prompt);
  dialog.setTextValue(defaultText);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("キャンセル"));
  dialog.setInputMode(QInputDialog::TextInput);
  // QInputDialog has no accessors for its buttons and field, so they are looked up as children;
  // one not found is left as it is.
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    if (QPushButton* okButton = buttons->button(QDialogButtonBox::Ok))
      okButton->setObjectName(QString::fromLatin1(kButtonOk));
    if (QPushButton* cancelButton = buttons->button(QDialogButtonBox::Cancel))
      cancelButton->setObjectName(QString::fromLatin1(kButtonCancel));
  }
  // Room for a real path in the field (the dialog takes its width from it).
  if (auto* field = dialog.findChild<QLineEdit*>())
    field->setMinimumWidth(boxWidth(dialog, {prompt, defaultText}) - kFieldMargins);
  // Cancelling gives an empty string, just as OK on an empty field does, so callers cannot tell
  // them apart.
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.textValue();
}

}  // namespace platform
