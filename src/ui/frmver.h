// The version window: the version comment in a green frame, hidden with OK.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

class frmver : public QWidget {
  Q_OBJECT

 public:
  frmver();

  QLabel* Label1;
  QLabel* lblversion;  // filled once at start with the version comment
  QLabel* Label4;
  QLabel* Label3;
  QPushButton* cmdok;

 public slots:
  // Hides the window; it keeps its contents for the next showing.
  void cmdok_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // OK has the focus each time the window comes up, so that Enter presses it.
  void showEvent(QShowEvent* event) override;
};

}  // namespace ui
