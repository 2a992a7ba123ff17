#include "ui/frmview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

#include "platform/fonts.h"
#include "platform/title_bar.h"
#include "ui/dialog_keys.h"
#include "ui/forms.h"
#include "ui/listing_text.h"
#include "ui/program_icon.h"
#include "ui/window_flags.h"

namespace ui {

namespace {
constexpr QPoint kInnerOrigin(47, 52);
constexpr QSize kInnerSize(508, 306);
constexpr QRect kCloseButton(456, 0, 49, 25);
constexpr QPoint kTextOrigin(8, 0);
constexpr int kTextWidth = 481;  // 80 half-width characters of the 9 point font

// The keys that move through the text, which also work while 閉じる has the
// focus (it has it when the window opens).
bool movesThroughText(const QKeyEvent* key) {
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  switch (key->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: return modifiers == Qt::NoModifier;
    case Qt::Key_Home:
    case Qt::Key_End: return modifiers == Qt::ControlModifier;
    default: return false;
  }
}
}  // namespace

frmview::frmview(Forms& forms) : QWidget(nullptr, kNoControlBox), forms_(forms) {
  setObjectName(QStringLiteral("frmview"));
  platform::askForTitleBar(this, platform::TitleButtons::None);
  setWindowTitle(QStringLiteral("閲覧 （画面からはみ出るときは、下端をﾄﾞﾗｯｸﾞして下さい。）"));
  setWindowIcon(programIcon());

  // The text runs from its place at the upper left to the window's right
  // edge, where its scroll bar shows when the listing is taller than the
  // window; its lines keep the label's width.
  lblview = new ListingText(this, kTextWidth);
  lblview->setObjectName(QStringLiteral("lblview"));
  lblview->setFont(platform::msGothic(9));
  // The bar starts below the close button, which stays in front of the
  // text's first lines, so that no part of the bar lies under the button.
  auto* underButton = new QWidget;
  underButton->setFixedHeight(kCloseButton.bottom() + 1);
  lblview->addScrollBarWidget(underButton, Qt::AlignTop);

  cmdclose = new QPushButton(QStringLiteral("閉じる"), this);
  cmdclose->setObjectName(QStringLiteral("cmdclose"));
  cmdclose->setGeometry(kCloseButton);
  // Enter presses the button that has the focus, as in a dialog.
  cmdclose->setAutoDefault(true);
  cmdclose->raise();
  cmdclose->installEventFilter(this);
  connect(cmdclose, &QPushButton::clicked, this, &frmview::cmdclose_Click);

  setTabOrder(cmdclose, lblview);
  cmdclose->setFocus();
  closeOnEscape(this, &frmview::cmdclose_Click);

  setGeometry(QRect(kInnerOrigin, kInnerSize));  // the inner area's place and size
}

void frmview::showListing(const QString& text) {
  lblview->setListing(text);
  // A window that comes up has the focus on 閉じる, as at its first showing.
  if (!isVisible()) cmdclose->setFocus();
  show();
}

void frmview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  lblview->setGeometry(QRect(kTextOrigin, QPoint(width() - 1, height() - 1)));
  cmdclose->raise();
}

bool frmview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cmdclose && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (movesThroughText(key)) {
      QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
      QCoreApplication::sendEvent(lblview, &copy);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmview::cmdclose_Click() {
  if (forms_.module1().viewonly == 1) forms_.services().end.endNow(0);
  hide();
}

void frmview::closeEvent(QCloseEvent* event) {
  // A close request from the desktop does what the window's own button does.
  event->ignore();
  cmdclose_Click();
}

}  // namespace ui
