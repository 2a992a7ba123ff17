// Drives the real modal dialogs in widget tests: a step runs as soon as a
// modal widget is active, while the code under test waits inside exec().
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace testsupport {

// What a message or input box showed.
struct SeenBox {
  QString title;
  QString text;         // the message, or the input box's prompt
  QStringList buttons;  // captions, in the order shown
  int icon = 0;         // QMessageBox::Icon
  QString inputText;    // an input box's proposed text
};

// Queues a step for the next modal widget that becomes active: `step` gets
// the widget (to look at it) and must close it (e.g. with pressButton).
void whenModal(std::function<void(QWidget*)> step);

// Reads what a QMessageBox or QInputDialog shows.
SeenBox describeBox(QWidget* box);

// Presses the button of `box` with the given caption ("OK", "キャンセル", "はい", "いいえ").
void pressButton(QWidget* box, const QString& caption);

// Replaces an input box's text.
void typeInto(QWidget* box, const QString& text);

// Steps still queued (a test ends with none).
int pendingModalSteps();

}  // namespace testsupport
