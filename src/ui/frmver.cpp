#include "ui/frmver.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/fonts.h"
#include "platform/title_bar.h"
#include "ui/dialog_keys.h"
#include "ui/program_icon.h"
#include "ui/window_flags.h"

namespace ui {

namespace {

constexpr QRect kInnerArea(184, 181, 206, 105);
constexpr QColor kFrameGreen(0, 192, 0);
constexpr QColor kTextGreen(0, 64, 0);
constexpr QColor kTitleBackground(192, 255, 192);

// The frame around the comment and the maker's lines: four solid lines two
// pixels wide, each band starting at its line's coordinate, so that the
// corners close.
struct FrameLine {
  const char* name;
  QRect band;
};
constexpr FrameLine kFrame[] = {
    {"Line1", QRect(16, 24, 178, 2)},  // top, (16, 24) to (192, 24)
    {"Line2", QRect(16, 80, 178, 2)},  // bottom, (16, 80) to (192, 80)
    {"Line3", QRect(16, 24, 2, 58)},   // left, (16, 24) to (16, 80)
    {"Line4", QRect(192, 24, 2, 58)},  // right, (192, 24) to (192, 80)
};

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

// A label sized to its text, with a transparent background unless painted.
QLabel* label(QWidget* parent, const char* name, const QString& text, QPoint place) {
  auto* made = new QLabel(text, parent);
  made->setObjectName(QString::fromLatin1(name));
  made->setTextFormat(Qt::PlainText);
  made->move(place);
  return made;
}

}  // namespace

frmver::frmver() : QWidget(nullptr, kNoControlBox) {
  setObjectName(QStringLiteral("frmver"));
  platform::askForTitleBar(this, platform::TitleButtons::None);
  setWindowTitle(QStringLiteral("PEXRA"));
  setWindowIcon(programIcon());
  setAutoFillBackground(true);
  paint(this, QPalette::Window, Qt::white);
  // The Japanese system font the fixed layout was drawn for.
  setFont(platform::msPGothic(9));

  Label1 = label(this, "Label1", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), QPoint(56, 8));
  Label1->setFont(platform::msPGothic(11.25));
  Label1->setAutoFillBackground(true);
  paint(Label1, QPalette::Window, kTitleBackground);
  Label1->adjustSize();

  // Empty until the start-up handler writes the comment and sizes the label.
  lblversion = label(this, "lblversion", QString(), QPoint(32, 32));
  lblversion->setFont(platform::msPGothic(9, true));
  paint(lblversion, QPalette::WindowText, kTextGreen);

  Label4 = label(this, "Label4", QStringLiteral("LHA 書庫の圧縮・解凍・閲覧"), QPoint(24, 48));
  Label4->adjustSize();
  Label3 = label(this, "Label3", QStringLiteral("pexra 開発チーム"), QPoint(48, 64));
  paint(Label3, QPalette::WindowText, kTextGreen);
  Label3->adjustSize();

  // The frame lies over the labels, so that a title taller than drawn
  // does not cut into its top line.
  for (const FrameLine& line : kFrame) {
    auto* band = new QWidget(this);
    band->setObjectName(QString::fromLatin1(line.name));
    band->setGeometry(line.band);
    band->setAutoFillBackground(true);
    paint(band, QPalette::Window, kFrameGreen);
  }

  // Created last, so that it lies over the frame's bottom line.
  cmdok = new QPushButton(QStringLiteral("OK"), this);
  cmdok->setObjectName(QStringLiteral("cmdok"));
  cmdok->setGeometry(72, 80, 49, 20);
  cmdok->setDefault(true);
  cmdok->setFocus();
  connect(cmdok, &QPushButton::clicked, this, &frmver::cmdok_Click);
  closeOnEscape(this, &frmver::cmdok_Click);

  setGeometry(kInnerArea);
  setFixedSize(kInnerArea.size());
}

void frmver::cmdok_Click() { hide(); }

void frmver::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  cmdok->setFocus();
}

void frmver::closeEvent(QCloseEvent* event) {
  // A close request from the desktop does what OK does.
  event->ignore();
  cmdok_Click();
}

}  // namespace ui
