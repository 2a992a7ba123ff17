#include "platform/qt_message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/box_width.h"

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

QPushButton* addButton(QMessageBox& box, const QString& caption, QMessageBox::ButtonRole role, const char* name) {
  QPushButton* button = box.addButton(caption, role);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Puts a box below the window it belongs to (above it when the screen has
// no room below), so that it hides nothing that it asks about, such as the
// name in the main window's output field.
void placeBeside(QDialog& box, const QWidget* owner) {
  if (owner == nullptr || !owner->isVisible()) return;
  constexpr int kGap = 8;
  box.adjustSize();
  const QRect frame = owner->frameGeometry();
  const QSize size = box.frameGeometry().size().expandedTo(box.sizeHint());
  const QScreen* screen = owner->screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
  int x = frame.center().x() - size.width() / 2;
  int y = frame.bottom() + kGap;
  if (!room.isNull()) {
    if (y + size.height() > room.bottom() && frame.top() - kGap - size.height() >= room.top())
      y = frame.top() - kGap - size.height();
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() - size.width()));
  }
  box.move(x, y);
}

// A message box sizes itself for short texts and breaks a long path over
// lines, at any character; a strut in its layout gives a path room.
void widen(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const int width = boxWidth(box, box.text().split(u'\n') + box.informativeText().split(u'\n'));
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

}  // namespace

int QtMessageBox::messageBox(const QString& text, core::Buttons buttons, core::Icon icon, const QString& title,
                             const QString& detail, const QString& report) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(title.isEmpty() ? core::kProgramTitle : title);
  box.setText(text);
  box.setIcon(toQtIcon(icon));
  box.setTextFormat(Qt::PlainText);
  if (!detail.isEmpty()) {
    box.setInformativeText(detail);
    // Plain text too: the detail names files, whose names may look like markup.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
      label->setTextFormat(Qt::PlainText);
  }
  // Qt's details pane: plain text, behind its own button.
  if (!report.isEmpty()) box.setDetailedText(report);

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
  widen(box);
  placeBeside(box, box.parentWidget());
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
