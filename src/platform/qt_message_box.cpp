#include "platform/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

QMessageBox::Icon toQtIcon(core::Icon icon) {
  switch (icon) {
    case core::Icon::Information: return QMessageBox::Information;
    case core::Icon::Question: return QMessageBox::Question;
    case core::Icon::Error: return QMessageBox::Critical;
    case core::Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

QPushButton* addButton(QMessageBox& box, const QString& caption, QMessageBox::ButtonRole role,
                       const char* name) {
  QPushButton* button = box.addButton(caption, role);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

int QtMessageBox::messageBox(const QString& text, core::Buttons buttons, core::Icon icon,
                             const QString& title) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(title.isEmpty() ? core::kProgramTitle : title);
  box.setText(text);
  box.setIcon(toQtIcon(icon));
  box.setTextFormat(Qt::PlainText);

  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  switch (buttons) {
    case core::Buttons::Ok:
      ok = addButton(box, QStringLiteral("OK"), QMessageBox::AcceptRole, kButtonOk);
      box.setEscapeButton(ok);
      break;
    case core::Buttons::OkCancel:
      ok = addButton(box, QStringLiteral("OK"), QMessageBox::AcceptRole, kButtonOk);
      cancel = addButton(box, QStringLiteral("キャンセル"), QMessageBox::RejectRole, kButtonCancel);
      box.setEscapeButton(cancel);
      break;
    case core::Buttons::YesNoCancel:
      yes = addButton(box, QStringLiteral("はい"), QMessageBox::YesRole, kButtonYes);
      no = addButton(box, QStringLiteral("いいえ"), QMessageBox::NoRole, kButtonNo);
      cancel = addButton(box, QStringLiteral("キャンセル"), QMessageBox::RejectRole, kButtonCancel);
      box.setEscapeButton(cancel);
      break;
  }
  box.setDefaultButton(ok != nullptr ? ok : yes);
  box.exec();

  const QAbstractButton* clicked = box.clickedButton();
  if (clicked != nullptr && clicked == ok) return core::AnswerOk;
  if (clicked != nullptr && clicked == yes) return core::AnswerYes;
  if (clicked != nullptr && clicked == no) return core::AnswerNo;
  // A box with OK alone answers OK however it was closed; every other box
  // answers Cancel when closed from its title bar or with Escape.
  return buttons == core::Buttons::Ok ? core::AnswerOk : core::AnswerCancel;
}

}  // namespace platform
