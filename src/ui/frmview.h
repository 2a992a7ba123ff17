// The listing window: the archiver's listing in a fixed-pitch Japanese font,
// with a close button above its right end.
#pragma once

#include <QWidget>

#include "ui/listing_text.h"

class QPushButton;

namespace ui {

class Forms;

class frmview : public QWidget {
  Q_OBJECT

 public:
  explicit frmview(Forms& forms);

  // Replaces the listing and shows the window modeless, at the listing's
  // top; a window already on the screen keeps its place and size.
  void showListing(const QString& text);

  QPushButton* cmdclose;
  ListingText* lblview;

 public slots:
  // Ends the program while shell mode shows a listing, else hides the window.
  void cmdclose_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Forms& forms_;
};

}  // namespace ui
