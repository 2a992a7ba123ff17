// The listing window: the archiver's listing in a fixed-pitch Japanese font,
// with a close button above its right end.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace ui {

class Forms;

class frmview : public QWidget {
  Q_OBJECT

 public:
  explicit frmview(Forms& forms);

  // Replaces the listing and shows the window modeless; a window already on
  // the screen keeps its place and size.
  void showListing(const QString& text);

  QLabel* lblview;
  QPushButton* cmdclose;

 public slots:
  // Ends the program while shell mode shows a listing, else hides the window.
  void cmdclose_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitLabel();

  Forms& forms_;
  QScrollArea* scroller_;
};

}  // namespace ui
