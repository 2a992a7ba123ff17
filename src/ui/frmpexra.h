// The main window: input and output fields, the file picker, 閲覧, 圧縮, 解凍
// and 終了, and the help menu.
#pragma once

#include <QWidget>

namespace ui {

class Forms;

class frmpexra : public QWidget {
  Q_OBJECT

 public:
  explicit frmpexra(Forms& forms);

  // Runs once at start: fills the version label, then shows this window (no
  // command line) or runs shell mode (a path on the command line).
  void Form_Load();

 public slots:
  // Menu ヘルプ → ヘルプ: reads the help file and shows the help window.
  void mnuhelp_Click();

 private:
  Forms& forms_;
};

}  // namespace ui
