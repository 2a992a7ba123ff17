// The listing window's text: the archiver's listing, read-only, in the font
// and place of a plain label, but selectable, copyable and scrolled by the
// usual keys. However large the listing, only a bounded portion of it is
// laid out at a time: the next portion follows when the view reaches the end
// of what is laid out, so that a listing of millions of lines opens at once
// and no line is ever long enough to break the text layout.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace ui {

class ListingText : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Lines laid out at a time, and characters at most in one portion.
  static constexpr qsizetype kPortionLines = 150'000;
  static constexpr qsizetype kPortionChars = 12'000'000;
  // A line longer than this is laid out in pieces of this length, one below
  // the other (a name of tens of thousands of characters stays readable).
  static constexpr qsizetype kPieceChars = 2000;
  // What is laid out never grows beyond this; a last line then says how much
  // of the listing is left out.
  static constexpr qsizetype kMostLaidOut = 64'000'000;
  // Lines from the end of what is laid out at which the next portion is
  // laid out.
  static constexpr int kNearEnd = 200;

  // `textWidth`: the width the lines wrap at, whatever the widget's width.
  ListingText(QWidget* parent, int textWidth);

  // Replaces the listing; the view and the caret go to its top.
  void setListing(const QString& listing);
  // The whole listing, as given.
  const QString& text() const { return listing_; }
  // How much of text() is laid out so far.
  qsizetype laidOut() const { return laidOut_; }
  // Lays out the next portion, if any is left.
  void showMore();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The display text of the portion that starts at `from` in text(): whole
  // lines up to the portion's bounds, long lines in pieces. `next` gets where
  // the following portion starts.
  QString portion(qsizetype from, qsizetype& next) const;
  // Keeps the lines' width at textWidth_ beside a scroll bar that comes and goes.
  void fitWidth();

  int textWidth_;
  QString listing_;
  qsizetype laidOut_ = 0;
  qsizetype displayed_ = 0;  // characters in the document
  bool morePending_ = false;
};

}  // namespace ui
