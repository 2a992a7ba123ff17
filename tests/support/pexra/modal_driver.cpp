#include "pexra/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace testsupport {

namespace {

std::deque<std::function<void(QWidget*)>>& steps() {
  static std::deque<std::function<void(QWidget*)>> queue;
  return queue;
}

// The widget the last step was given, until it closes: a window that stays
// up a while after its step (the progress window after キャンセル) is not
// handed to the next step. The same object may serve a later box once closed.
QPointer<QWidget> lastHandled;

void poll() {
  if (steps().empty()) return;
  if (lastHandled != nullptr && !lastHandled->isVisible()) lastHandled = nullptr;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != lastHandled && modal->isVisible()) {
    lastHandled = modal;
    auto step = std::move(steps().front());
    steps().pop_front();
    step(modal);
  }
  QTimer::singleShot(5, poll);
}

}  // namespace

void whenModal(std::function<void(QWidget*)> step) {
  const bool idle = steps().empty();
  steps().push_back(std::move(step));
  if (idle) QTimer::singleShot(0, poll);
}

SeenBox describeBox(QWidget* box) {
  SeenBox seen;
  seen.title = box->windowTitle();
  if (auto* message = qobject_cast<QMessageBox*>(box)) {
    seen.text = message->text();
    seen.icon = message->icon();
    for (QAbstractButton* button : message->buttons()) seen.buttons << button->text();
  } else if (auto* input = qobject_cast<QInputDialog*>(box)) {
    seen.text = input->labelText();
    seen.inputText = input->textValue();
    seen.buttons << input->okButtonText() << input->cancelButtonText();
  }
  return seen;
}

void pressButton(QWidget* box, const QString& caption) {
  for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
    if (button->text() == caption && button->isVisible()) {
      button->click();
      return;
    }
  }
  qFatal("no button %s in the box", qPrintable(caption));
}

void typeInto(QWidget* box, const QString& text) {
  if (auto* input = qobject_cast<QInputDialog*>(box)) input->setTextValue(text);
}

int pendingModalSteps() { return static_cast<int>(steps().size()); }

}  // namespace testsupport
