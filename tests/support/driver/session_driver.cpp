// A Qt generic plugin that drives a separately started program through its
// windows, for tests of the installed program: Qt loads it at start-up when
// QT_QPA_GENERIC_PLUGINS=pexradriver and QT_PLUGIN_PATH leads here, and it
// runs the steps in PEXRA_DRIVER_STEPS, one a line:
//
//   answer BUTTON [TEXT]   the next modal box: print it, type TEXT into its
//                          field (an input box), press the button named BUTTON
//   trigger ACTION         trigger the menu action named ACTION
//   print WIDGET           print the visible widget named WIDGET (a label's
//                          text, a combo box's entries, a text box's text)
//   click BUTTON           click the visible button named BUTTON
//
// Names are object names. What it sees goes to standard output, one
// "name: text" record a step. A step that cannot be done within the time
// limit ends the program with status 99, saying so on standard error.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStepLimitMs = 20000;

void say(const QString& name, const QString& text) {
  std::printf("%s: %s\n", name.toUtf8().constData(), text.toUtf8().constData());
  std::fflush(stdout);
}

template <typename T>
T* findVisible(const QString& name) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    if (window->objectName() == name) {
      if (auto* widget = qobject_cast<T*>(window)) return widget;
    }
    for (T* widget : window->findChildren<T*>(name))
      if (widget->isVisible()) return widget;
  }
  return nullptr;
}

QAction* findAction(const QString& name) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* action = window->findChild<QAction*>(name)) return action;
  return nullptr;
}

class Driver : public QObject {
 public:
  Driver() {
    steps_ = QString::fromUtf8(qgetenv("PEXRA_DRIVER_STEPS")).split(u'\n', Qt::SkipEmptyParts);
    connect(&timer_, &QTimer::timeout, this, &Driver::tick);
    timer_.start(50);
    clock_.start();
  }

 private:
  void tick() {
    if (steps_.isEmpty()) return;
    const QString step = steps_.first();
    if (!tryStep(step)) {
      if (clock_.elapsed() > kStepLimitMs) {
        std::fprintf(stderr, "driver: step not done in time: %s\n", step.toUtf8().constData());
        std::fflush(nullptr);
        std::_Exit(99);
      }
      return;
    }
    steps_.removeFirst();
    clock_.restart();
  }

  // One step, when the program is ready for it; false while it is not.
  bool tryStep(const QString& step) {
    const QString verb = step.section(u' ', 0, 0);
    const QString name = step.section(u' ', 1, 1);
    const QString text = step.section(u' ', 2);
    if (verb == u"answer") {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || !box->isVisible()) return false;
      auto* button = box->findChild<QAbstractButton*>(name);
      if (button == nullptr) return false;
      QStringList shown;
      for (QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty()) shown << label->text();
      say(box->windowTitle(), shown.join(u" | "));
      if (auto* field = box->findChild<QLineEdit*>()) field->setText(text);
      // Clicked after the box's own exec() loop is running.
      QTimer::singleShot(0, button, &QAbstractButton::click);
      return true;
    }
    if (verb == u"trigger") {
      QAction* action = findAction(name);
      if (action == nullptr) return false;
      QTimer::singleShot(0, action, &QAction::trigger);
      return true;
    }
    if (verb == u"click") {
      auto* button = findVisible<QAbstractButton>(name);
      if (button == nullptr) return false;
      QTimer::singleShot(0, button, &QAbstractButton::click);
      return true;
    }
    if (verb == u"print") {
      if (auto* label = findVisible<QLabel>(name)) {
        say(name, label->text());
      } else if (auto* combo = findVisible<QComboBox>(name)) {
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
        say(name, entries.join(u" | "));
      } else if (auto* edit = findVisible<QTextEdit>(name)) {
        say(name, edit->toPlainText());
      } else if (auto* plain = findVisible<QPlainTextEdit>(name)) {
        say(name, plain->toPlainText());
      } else {
        return false;
      }
      return true;
    }
    std::fprintf(stderr, "driver: unknown step: %s\n", step.toUtf8().constData());
    std::_Exit(98);
  }

  QStringList steps_;
  QTimer timer_;
  QElapsedTimer clock_;
};

class DriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "session_driver.json")

 public:
  QObject* create(const QString& key, const QString&) override {
    return key.compare(u"pexradriver", Qt::CaseInsensitive) == 0 ? new Driver : nullptr;
  }
};

}  // namespace

#include "session_driver.moc"
