#include "platform/background_archiver.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/progress_window.h"

namespace platform {

namespace {

constexpr std::chrono::milliseconds kRefresh{100};

// Drops the user's input to every window but the progress window while a
// call runs. Qt blocks the other windows itself once the modal progress
// window is up; this covers the time before, so that no click waits in the
// queue to act on a half-done job afterwards.
class InputBlocker : public QObject {
 public:
  explicit InputBlocker(QWidget* allowed) : allowed_(allowed) { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!isInput(event)) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr) return false;  // reaches a widget next, and is judged there
    return widget->window() != allowed_;
  }

 private:
  static bool isInput(QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: return true;
      case QEvent::Close: return event->spontaneous();  // the window manager's close button
      default: return false;
    }
  }

  QWidget* allowed_;
};

// What the call's thread has told so far, for the window to show.
struct Shared {
  std::mutex mutex;
  QString member;
  uint64_t done = 0;
  uint64_t total = 0;
  bool told = false;
  std::atomic<bool> cancel{false};
};

}  // namespace

core::ArchiverReply BackgroundArchiver::unlha(const QString& command, int bufferSize, core::ArchiverAction action) {
  // Loading may end the program with an error box: that belongs here.
  if (!binding_.load()) return {UnlhaBinding::kLibraryMissing, QString()};

  Shared shared;
  ProgressWindow window(actionText(action), binding_.reportsProgress(), ownerWindow());
  QObject::connect(&window, &ProgressWindow::cancelRequested, [&shared] { shared.cancel = true; });
  InputBlocker blocker(&window);
  QApplication::setOverrideCursor(Qt::BusyCursor);

  QEventLoop loop;
  std::atomic<bool> finished{false};
  core::ArchiverReply reply;
  std::thread worker([&] {
    reply = binding_.call(command, bufferSize, [&shared](const QString& member, uint64_t done, uint64_t total) {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.member = member;
      shared.done = done;
      shared.total = total;
      shared.told = true;
      return shared.cancel.load();
    });
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  QTimer appear;
  appear.setSingleShot(true);
  QObject::connect(&appear, &QTimer::timeout, &window, [&window] {
    window.show();
    window.raise();
    window.activateWindow();
  });
  appear.start(windowDelay_);
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, &window, [&] {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.told) window.setProgress(shared.member, shared.done, shared.total);
  });
  refresh.start(kRefresh);

  if (!finished) loop.exec();
  worker.join();
  appear.stop();
  refresh.stop();
  window.hide();
  QApplication::restoreOverrideCursor();
  return reply;
}

}  // namespace platform
