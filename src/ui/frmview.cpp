#include "ui/frmview.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "platform/fonts.h"
#include "ui/forms.h"
#include "ui/program_icon.h"
#include "ui/window_flags.h"

namespace ui {

namespace {
constexpr QPoint kInnerOrigin(47, 52);
constexpr QSize kInnerSize(508, 306);
constexpr QRect kCloseButton(456, 0, 49, 25);
constexpr QPoint kLabelOrigin(8, 0);
constexpr int kLabelWidth = 481;  // 80 half-width characters of the 9 point font
}  // namespace

frmview::frmview(Forms& forms) : QWidget(nullptr, kNoControlBox), forms_(forms) {
  setObjectName(QStringLiteral("frmview"));
  setWindowTitle(QStringLiteral("閲覧 （画面からはみ出るときは、下端をﾄﾞﾗｯｸﾞして下さい。）"));
  setWindowIcon(programIcon());

  // The label lies on a page inside a scroll area whose vertical bar shows
  // only when the label is taller than the window: the layout is that of a
  // plain window until the listing does not fit.
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller_->setWidgetResizable(false);
  scroller_->setFocusPolicy(Qt::NoFocus);
  auto* page = new QWidget;
  lblview = new QLabel(page);
  lblview->setObjectName(QStringLiteral("lblview"));
  lblview->setTextFormat(Qt::PlainText);
  lblview->setWordWrap(true);
  lblview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblview->setFont(platform::msGothic(9));
  lblview->move(kLabelOrigin);
  scroller_->setWidget(page);
  // The bar starts below the close button, which stays in front of the
  // label's first lines, so that no part of the bar lies under the button.
  auto* underButton = new QWidget;
  underButton->setFixedHeight(kCloseButton.bottom() + 1);
  scroller_->addScrollBarWidget(underButton, Qt::AlignTop);

  cmdclose = new QPushButton(QStringLiteral("閉じる"), this);
  cmdclose->setObjectName(QStringLiteral("cmdclose"));
  cmdclose->setGeometry(kCloseButton);
  cmdclose->raise();
  connect(cmdclose, &QPushButton::clicked, this, &frmview::cmdclose_Click);

  setGeometry(QRect(kInnerOrigin, kInnerSize));  // the inner area's place and size
  fitLabel();
}

void frmview::showListing(const QString& text) {
  lblview->setText(text);
  fitLabel();
  show();
}

void frmview::fitLabel() {
  const int height = lblview->text().isEmpty() ? 0 : lblview->heightForWidth(kLabelWidth);
  lblview->resize(kLabelWidth, height);
  scroller_->widget()->resize(kLabelOrigin.x() + kLabelWidth, kLabelOrigin.y() + height);
}

void frmview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scroller_->setGeometry(rect());
  cmdclose->raise();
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
