// The main window: input and output fields, the file picker, 閲覧, 圧縮, 解凍
// and 終了, and the help menu.
#pragma once

#include <QWidget>

#include "core/maincommands.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace ui {

class Forms;

class frmpexra : public QWidget, private core::MainFields {
  Q_OBJECT

 public:
  explicit frmpexra(Forms& forms);

  // Runs once at start: fills the version label, then shows this window (no
  // command line) or runs shell mode (a path on the command line).
  void Form_Load();

  QLineEdit* txtinputfile;
  QLineEdit* txtoutputfile;
  QPushButton* cmdinputselect;
  QPushButton* cmdview;
  QPushButton* cmdpress;
  QPushButton* cmdunpress;
  QPushButton* cmdcan;
  QLabel* Label1;
  QLabel* Label2;
  QMenuBar* menuBar;
  QMenu* mnuhlp;
  QAction* mnuhelp;
  QAction* mnuver;

  // The area below the menu bar, which holds the controls.
  QWidget* inner() const { return inner_; }

 public slots:
  // Menu ヘルプ → ヘルプ: reads the help file and shows the help window.
  void mnuhelp_Click();
  // Menu ヘルプ → バージョン: shows the version window, modeless.
  void mnuver_Click();
  void cmdinputselect_Click();
  void cmdpress_Click();
  void cmdunpress_Click();
  void cmdview_Click();
  // Ends the program at once, whatever other window is open.
  void cmdcan_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A local file dropped anywhere on the window, its fields included, fills
  // the fields as the Open dialog does; any other drop is refused.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool takesDrop(QDropEvent* event);
  QString input() override;
  QString output() override;
  void setInput(const QString& text) override;
  void setOutput(const QString& text) override;

  Forms& forms_;
  core::MainCommands commands_;
  QWidget* inner_;
};

}  // namespace ui
