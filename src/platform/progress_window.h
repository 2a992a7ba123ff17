// The window shown while a long archiver call runs: what is being done, the
// member at hand, a bar, and キャンセル. It is modal over the whole program;
// closing it (title bar, Escape) asks for the cancel as the button does.
#pragma once

#include <QDialog>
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
  // tells no progress: the window shows neither bar nor キャンセル.
  ProgressWindow(const QString& action, bool withBar);

  // total 0: not known yet (the bar shows that work goes on).
  void setProgress(const QString& member, uint64_t done, uint64_t total);

  QLabel* lblaction;
  QLabel* lblmember;
  QProgressBar* barprogress;
  QPushButton* cmdcancel;

 signals:
  void cancelRequested();

 public:
  void reject() override;  // Escape and the title bar's close: cancel, stay open

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The text for what a call does.
QString actionText(core::ArchiverAction action);

}  // namespace platform
