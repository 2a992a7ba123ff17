#include "ui/listing_text.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

namespace ui {

ListingText::ListingText(QWidget* parent, int textWidth) : QPlainTextEdit(parent), textWidth_(textWidth) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  setTabChangesFocus(true);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  document()->setDocumentMargin(0);
  // Drawn on the window's own background, as a label is.
  QPalette colours = palette();
  colours.setColor(QPalette::Base, colours.color(QPalette::Window));
  setPalette(colours);

  // The bar lies in a box of its own, which is what shows and hides.
  verticalScrollBar()->parentWidget()->installEventFilter(this);
}

// The view near the end of what is laid out brings the next portion. Told by
// painting, which every way of scrolling ends in (the text edit moves its
// bar without a signal when it follows the caret).
void ListingText::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (laidOut_ >= listing_.size() || morePending_) return;
  const int lastInView = cursorForPosition(QPoint(0, viewport()->height() - 1)).blockNumber();
  if (lastInView + kNearEnd < blockCount()) return;
  morePending_ = true;
  QMetaObject::invokeMethod(this, &ListingText::showMore, Qt::QueuedConnection);
}

void ListingText::setListing(const QString& listing) {
  listing_ = listing;
  qsizetype next = 0;
  const QString first = portion(0, next);
  setPlainText(first);
  laidOut_ = next;
  displayed_ = first.size();
  moveCursor(QTextCursor::Start);
  verticalScrollBar()->setValue(0);
}

void ListingText::showMore() {
  morePending_ = false;
  if (laidOut_ >= listing_.size()) return;
  QString more;
  qsizetype next = listing_.size();
  if (displayed_ < kMostLaidOut) {
    more = portion(laidOut_, next);
  } else {
    more = QStringLiteral("（以下 %1 文字は表示していません。）").arg(listing_.size() - laidOut_);
  }
  // Appended through a cursor of its own: the user's caret and selection stay.
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  end.insertText(u'\n' + more);
  laidOut_ = next;
  displayed_ += more.size() + 1;
}

QString ListingText::portion(qsizetype from, qsizetype& next) const {
  QString display;
  qsizetype lines = 0;
  qsizetype at = from;
  const qsizetype size = listing_.size();
  while (at < size && lines < kPortionLines && display.size() < kPortionChars) {
    qsizetype end = listing_.indexOf(u'\n', at);
    const bool broken = end >= 0;
    if (!broken) end = size;
    const qsizetype pieceEnd = std::min(end, at + kPieceChars);
    if (lines > 0) display += u'\n';
    display += QStringView(listing_).mid(at, pieceEnd - at);
    ++lines;
    at = pieceEnd < end ? pieceEnd : (broken ? end + 1 : end);
  }
  next = at;
  return display;
}

void ListingText::fitWidth() {
  const QWidget* barBox = verticalScrollBar()->parentWidget();
  const int barWidth = barBox->isVisibleTo(this) ? barBox->width() : 0;
  const int before = viewport()->width();
  setViewportMargins(0, 0, std::max(0, width() - textWidth_ - barWidth), 0);
  // The text edit lays its lines out anew for the viewport's width only when
  // it is resized itself: tell it of a change of width.
  if (viewport()->width() != before) {
    QResizeEvent widthChanged(size(), QSize(-1, height()));
    QPlainTextEdit::resizeEvent(&widthChanged);
  }
}

void ListingText::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  fitWidth();
}

bool ListingText::eventFilter(QObject* watched, QEvent* event) {
  if (watched == verticalScrollBar()->parentWidget() &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    fitWidth();
  return QPlainTextEdit::eventFilter(watched, event);
}

}  // namespace ui
