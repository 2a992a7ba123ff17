#include "platform/qt_keystroke.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

void QtKeystroke::sendPageDown() {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) return;
  // sendEvent delivers synchronously: the widget has handled the key when it returns.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace platform
