// The window shown while a long archiver call runs: what is being done, the
// member at hand, a bar with the figures below it (percent, bytes done of
// all, speed, time left), and キャンセル. It is modal over the whole program
// and stays with the window it belongs to: it cannot be minimised away from
// it. Closing it (title bar, Escape) asks for the cancel as the button does.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>

#include "core/services.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace platform {

class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  // `action`: the text for what the call does. Without `withBar` the library
  // tells no progress: the window shows neither bar nor キャンセル. `owner`:
  // the window the call was made from, if any.
  ProgressWindow(const QString& action, bool withBar, QWidget* owner = nullptr);

  // total 0: not known yet (the bar shows that work goes on).
  void setProgress(const QString& member, uint64_t done, uint64_t total);

  QLabel* lblaction;
  QLabel* lblmember;
  QProgressBar* barprogress;
  QLabel* lblfigures;
  QPushButton* cmdcancel;

 signals:
  void cancelRequested();

 public:
  void reject() override;  // Escape and the title bar's close: cancel, stay open

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A minimised window comes back, unless its owner went down with it.
  void changeEvent(QEvent* event) override;

 private:
  // Runs from the moment the total is known, for the speed.
  QElapsedTimer clock_;
  uint64_t doneAtStart_ = 0;
};

// The window a call is made from: the active one, else the program's one
// visible window; nullptr when none is shown (shell mode between its boxes).
QWidget* ownerWindow();

// The text for what a call does.
QString actionText(core::ArchiverAction action);

}  // namespace platform
