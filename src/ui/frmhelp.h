// The help window: the topic list above the help text. Choosing a topic
// brings its heading into view; 閉じる hides the window, the title bar's close
// button discards it.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "core/helpcommand.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class Forms;

class frmhelp : public QWidget {
  Q_OBJECT

 public:
  explicit frmhelp(Forms& forms);
  ~frmhelp() override;

  // Replaces the text and the topic list, leaves the selection where the
  // topic scan left it, and shows the window modeless. A window already on
  // the screen keeps its place and size.
  void showHelp(const core::HelpContent& help);

  // The text box's text and selection as the help text counts them: a line
  // end is CR LF, two characters, where the text box keeps one.
  const QString& helptext() const { return text_; }
  qsizetype selstart() const;
  qsizetype sellength() const;
  QString seltext() const;
  void setselection(qsizetype start, qsizetype length);

  QComboBox* cmbhelp;
  QLabel* Label1;
  QPlainTextEdit* txthelp;
  QPushButton* cmdclose;

 public slots:
  // A topic chosen from the list: select its heading; for every topic but the
  // first, page the view down once.
  void cmbhelp_Click();
  // Hides the window; its text and list stay.
  void cmdclose_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int boxposition(qsizetype position) const;
  qsizetype textposition(int boxposition) const;

  Forms& forms_;
  QString text_;
  // Where each CR LF of the help text begins, in order.
  std::vector<qsizetype> crlfs_;
};

}  // namespace ui
