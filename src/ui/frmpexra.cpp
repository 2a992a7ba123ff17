#include "ui/frmpexra.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/fonts.h"
#include "platform/title_bar.h"
#include "ui/forms.h"
#include "ui/frmver.h"
#include "ui/program_icon.h"
#include "ui/window_flags.h"

namespace ui {

namespace {

constexpr QSize kInnerSize(354, 126);

// A button whose caption breaks at blanks onto further lines where it is
// wider than the button, instead of being cut at both ends. Leading blanks
// stay on the first line and move its text to the right.
class WrappingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(area, Qt::AlignCenter, palette(), isEnabled(), brokenAtBlanks(text(), area.width()),
                         QPalette::ButtonText);
  }

 private:
  QString brokenAtBlanks(const QString& caption, int width) const {
    static const QRegularExpression word(QStringLiteral("\\s*\\S+"));
    QStringList lines;
    QString line;
    for (const QRegularExpressionMatch& match : word.globalMatch(caption)) {
      const QString piece = match.captured();
      if (!line.isEmpty() && fontMetrics().horizontalAdvance(line + piece) > width) {
        lines << line;
        line = piece.trimmed();
      } else {
        line += piece;
      }
    }
    lines << line;
    return lines.join(u'\n');
  }
};

// The one local file or folder a drag carries, as a path; empty for anything
// else (several files, an address that is no local file, text).
QString droppedPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return QString();
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return QString();
  // A folder's address may end in a separator; the path names the folder.
  return QDir::cleanPath(url.toLocalFile());
}

QLineEdit* field(QWidget* parent, const char* name, const QString& tip, const QRect& place) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setToolTip(tip);
  edit->setGeometry(place);
  return edit;
}

QPushButton* button(QPushButton* made, const char* name, const QString& tip, const QRect& place) {
  made->setObjectName(QString::fromLatin1(name));
  made->setToolTip(tip);
  made->setGeometry(place);
  // Enter presses the button that has the focus, as it does in a dialog.
  made->setAutoDefault(true);
  return made;
}

}  // namespace

frmpexra::frmpexra(Forms& forms)
    : QWidget(nullptr, kNoControlBox),
      forms_(forms),
      commands_(forms.module1(), forms.services().boxes, forms.services().openDialog),
      inner_(new QWidget(this)) {
  setObjectName(QStringLiteral("frmpexra"));
  platform::askForTitleBar(this, platform::TitleButtons::None);
  setWindowTitle(QStringLiteral("PEXRA"));
  setWindowIcon(programIcon());
  // The Japanese system font the fixed layout was drawn for.
  setFont(platform::msPGothic(9));

  menuBar = new QMenuBar(this);
  mnuhlp = menuBar->addMenu(QStringLiteral("ヘルプ"));
  mnuhlp->setObjectName(QStringLiteral("mnuhlp"));
  mnuhelp = mnuhlp->addAction(QStringLiteral("ヘルプ"), this, &frmpexra::mnuhelp_Click);
  mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
  mnuver = mnuhlp->addAction(QStringLiteral("バージョン"), this, &frmpexra::mnuver_Click);
  mnuver->setObjectName(QStringLiteral("mnuver"));

  // The controls keep their places in the area below the menu bar; nothing
  // is laid out anew when the window changes size.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menuBar);
  layout->addWidget(inner_);
  inner_->setObjectName(QStringLiteral("inner"));

  txtinputfile =
      field(inner_, "txtinputfile", QStringLiteral("圧縮（解凍）するファイルを入力"), QRect(64, 16, 281, 18));
  txtoutputfile = field(inner_, "txtoutputfile", QStringLiteral("解凍（圧縮）先のディレクトリ（ファイル名）を入力"),
                        QRect(64, 48, 281, 18));
  cmdinputselect = button(new WrappingButton(QStringLiteral("   INPUT  ﾌｧｲﾙ選択"), inner_), "cmdinputselect",
                          QStringLiteral("INPUTファイルを選択"), QRect(8, 80, 73, 41));
  cmdinputselect->setDefault(true);
  cmdview = button(new QPushButton(QStringLiteral("閲覧"), inner_), "cmdview",
                   QStringLiteral("圧縮ファイルの中身を見る"), QRect(136, 80, 57, 41));
  cmdpress = button(new QPushButton(QStringLiteral("圧縮"), inner_), "cmdpress", QStringLiteral("圧縮処理実行"),
                    QRect(192, 80, 49, 41));
  cmdunpress = button(new QPushButton(QStringLiteral("解凍"), inner_), "cmdunpress", QStringLiteral("解凍処理実行"),
                      QRect(240, 80, 49, 41));
  cmdcan = button(new QPushButton(QStringLiteral("終了"), inner_), "cmdcan", QStringLiteral("PEXRAを終了"),
                  QRect(296, 80, 49, 41));

  Label1 = new QLabel(QStringLiteral("INPUT："), inner_);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(16, 16, 41, 17);
  Label2 = new QLabel(QStringLiteral("OUTPUT："), inner_);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Label2->move(8, 48);
  Label2->adjustSize();

  setTabOrder(txtinputfile, txtoutputfile);
  setTabOrder(txtoutputfile, cmdinputselect);
  setTabOrder(cmdinputselect, cmdview);
  setTabOrder(cmdview, cmdpress);
  setTabOrder(cmdpress, cmdunpress);
  setTabOrder(cmdunpress, cmdcan);
  txtinputfile->setFocus();

  // The fields take drops as the window does, not as text.
  setAcceptDrops(true);
  txtinputfile->installEventFilter(this);
  txtoutputfile->installEventFilter(this);

  // The picker is the default button: Enter in either field presses it.
  connect(txtinputfile, &QLineEdit::returnPressed, cmdinputselect, &QPushButton::click);
  connect(txtoutputfile, &QLineEdit::returnPressed, cmdinputselect, &QPushButton::click);
  connect(cmdinputselect, &QPushButton::clicked, this, &frmpexra::cmdinputselect_Click);
  connect(cmdview, &QPushButton::clicked, this, &frmpexra::cmdview_Click);
  connect(cmdpress, &QPushButton::clicked, this, &frmpexra::cmdpress_Click);
  connect(cmdunpress, &QPushButton::clicked, this, &frmpexra::cmdunpress_Click);
  connect(cmdcan, &QPushButton::clicked, this, &frmpexra::cmdcan_Click);

  const int menuHeight = menuBar->isNativeMenuBar() ? 0 : menuBar->heightForWidth(kInnerSize.width());
  resize(kInnerSize.width(), kInnerSize.height() + menuHeight);
}

QString frmpexra::input() { return txtinputfile->text(); }
QString frmpexra::output() { return txtoutputfile->text(); }
void frmpexra::setInput(const QString& text) { txtinputfile->setText(text); }
void frmpexra::setOutput(const QString& text) { txtoutputfile->setText(text); }

void frmpexra::cmdinputselect_Click() { commands_.inputselect(*this); }
void frmpexra::cmdpress_Click() { commands_.press(*this); }
void frmpexra::cmdunpress_Click() { commands_.unpress(*this); }
void frmpexra::cmdview_Click() { commands_.view(*this); }

void frmpexra::cmdcan_Click() {
  hide();
  forms_.services().end.endNow(0);
}

void frmpexra::mnuver_Click() {
  frmver& ver = forms_.ver();
  ver.show();
  ver.raise();
  ver.activateWindow();
}

// Accepts a drag or drop that carries a local file, refuses any other.
bool frmpexra::takesDrop(QDropEvent* event) {
  if (droppedPath(event->mimeData()).isEmpty()) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

void frmpexra::dragEnterEvent(QDragEnterEvent* event) { takesDrop(event); }
void frmpexra::dragMoveEvent(QDragMoveEvent* event) { takesDrop(event); }

void frmpexra::dropEvent(QDropEvent* event) {
  if (takesDrop(event)) commands_.inputChosen(*this, droppedPath(event->mimeData()));
}

bool frmpexra::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtinputfile || watched == txtoutputfile) {
    switch (event->type()) {
      case QEvent::DragEnter: dragEnterEvent(static_cast<QDragEnterEvent*>(event)); return true;
      case QEvent::DragMove: dragMoveEvent(static_cast<QDragMoveEvent*>(event)); return true;
      case QEvent::Drop: dropEvent(static_cast<QDropEvent*>(event)); return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmpexra::closeEvent(QCloseEvent* event) {
  // A close request from the desktop does what 終了 does.
  event->ignore();
  cmdcan_Click();
}

}  // namespace ui
