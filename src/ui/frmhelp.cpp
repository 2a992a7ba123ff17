#include "ui/frmhelp.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <limits>

#include "core/helptopics.h"
#include "platform/fonts.h"
#include "ui/dialog_keys.h"
#include "ui/forms.h"
#include "ui/program_icon.h"

namespace ui {

namespace {
constexpr QSize kInnerSize(528, 347);
constexpr QRect kTopicList(192, 8, 249, 20);
constexpr QPoint kLabelOrigin(24, 16);
constexpr QRect kTextBox(0, 40, 529, 305);
constexpr QRect kCloseButton(464, 8, 49, 25);
const QString kCrLf = QStringLiteral("\r\n");

// The help text box. Page Down moves the view and the caret so that the last
// line the view showed whole becomes its first line: a heading brought into
// view at the lower edge comes to stand at the top. (The plain text edit's own
// Page Down moves a line further and would push that heading just out of
// sight.)
class HelpTextBox : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_PageDown || event->modifiers() != Qt::NoModifier) {
      QPlainTextEdit::keyPressEvent(event);
      return;
    }
    ensureCursorVisible();
    const int height = viewport()->height();
    QTextCursor lastWhole = cursorForPosition(QPoint(0, height - 1));
    if (cursorRect(lastWhole).bottom() >= height) lastWhole.movePosition(QTextCursor::Up);
    // The scroll bar counts lines of the view, wrapped lines included.
    QScrollBar* bar = verticalScrollBar();
    const int lines = std::max(1, viewLine(lastWhole) - bar->value());
    QTextCursor caret = textCursor();
    caret.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, lines);
    bar->setValue(bar->value() + lines);
    setTextCursor(caret);
    event->accept();
  }

 private:
  static int viewLine(const QTextCursor& cursor) {
    const QTextBlock block = cursor.block();
    return block.firstLineNumber() + block.layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber();
  }
};
}  // namespace

frmhelp::frmhelp(Forms& forms) : QWidget(nullptr), forms_(forms) {
  setObjectName(QStringLiteral("frmhelp"));
  setWindowTitle(QStringLiteral("ヘルプ"));
  setWindowIcon(programIcon());

  cmbhelp = new QComboBox(this);
  cmbhelp->setObjectName(QStringLiteral("cmbhelp"));
  cmbhelp->setEditable(true);
  // Typing into the text field has no effect of its own: no completion, and
  // Enter neither adds an entry nor chooses the one typed (see eventFilter).
  cmbhelp->setCompleter(nullptr);
  cmbhelp->setInsertPolicy(QComboBox::NoInsert);
  cmbhelp->lineEdit()->installEventFilter(this);
  // An entry is as long as its heading, which may run far; the line edit's
  // default limit would cut it.
  cmbhelp->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
  cmbhelp->setGeometry(kTopicList);
  connect(cmbhelp, &QComboBox::activated, this, &frmhelp::cmbhelp_Click);

  Label1 = new QLabel(QStringLiteral("見たい項目を選択して下さい。"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(kLabelOrigin);
  Label1->adjustSize();

  txthelp = new HelpTextBox(this);
  txthelp->setObjectName(QStringLiteral("txthelp"));
  txthelp->setReadOnly(true);
  // Read-only, yet the caret moves by keyboard as in an ordinary text box, so
  // that Page Down moves the caret with the view.
  txthelp->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txthelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txthelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txthelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txthelp->setFont(platform::msGothic(9));
  txthelp->setGeometry(kTextBox);

  cmdclose = new QPushButton(QStringLiteral("閉じる"), this);
  cmdclose->setObjectName(QStringLiteral("cmdclose"));
  cmdclose->setGeometry(kCloseButton);
  // Enter presses the button that has the focus, as in a dialog.
  cmdclose->setAutoDefault(true);
  connect(cmdclose, &QPushButton::clicked, this, &frmhelp::cmdclose_Click);
  closeOnEscape(this, &frmhelp::cmdclose_Click);

  setTabOrder(cmbhelp, txthelp);
  setTabOrder(txthelp, cmdclose);
  cmbhelp->setFocus();  // the window opens with the focus in the topic list
  resize(kInnerSize);
}

// The controls are destroyed after this window's own part: while they go,
// the topic list may still signal (its entries are cleared) and its text
// field still has events for the filter, and neither may reach a frmhelp
// that is no longer one.
frmhelp::~frmhelp() {
  cmbhelp->disconnect(this);
  cmbhelp->lineEdit()->removeEventFilter(this);
}

void frmhelp::showHelp(const core::HelpContent& help) {
  text_ = help.text;
  crlfs_.clear();
  for (qsizetype at = text_.indexOf(kCrLf); at >= 0; at = text_.indexOf(kCrLf, at + 2)) crlfs_.push_back(at);
  QString boxtext = text_;
  boxtext.replace(kCrLf, QStringLiteral("\n"));
  txthelp->setPlainText(boxtext);

  cmbhelp->clear();
  // Giving the text box the focus fails while the window is hidden, so a
  // window that comes up has it in the topic list.
  if (isVisible() && !help.topics.entries.isEmpty()) txthelp->setFocus();
  cmbhelp->addItems(help.topics.entries);
  setselection(help.topics.selection.start, help.topics.selection.length);
  cmbhelp->setEditText(help.topics.entries.value(0));

  show();
  raise();
  activateWindow();
  // The text is read from its beginning, wherever the scan left the selection.
  txthelp->verticalScrollBar()->setValue(0);
}

void frmhelp::cmbhelp_Click() {
  txthelp->setFocus();
  setselection(0, 0);
  const QString entry = cmbhelp->currentText();
  const core::TopicJump jump = core::findtopic(text_, entry, cmbhelp->itemText(0));
  if (jump.position != 0) {
    txthelp->setFocus();
    setselection(jump.position - 1, entry.size());
  }
  // The selection has brought the heading in at the lower edge of the view;
  // one page down puts it near the top.
  if (jump.pagedown) forms_.services().keys.sendPageDown();
}

void frmhelp::cmdclose_Click() { hide(); }

void frmhelp::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  forms_.discardhelp();
}

bool frmhelp::eventFilter(QObject* watched, QEvent* event) {
  // The combo box takes Enter in its text field as a choice of the entry whose
  // text was typed; only a choice from the list is one.
  if (watched == cmbhelp->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QWidget::eventFilter(watched, event);
}

qsizetype frmhelp::selstart() const { return textposition(txthelp->textCursor().selectionStart()); }

qsizetype frmhelp::sellength() const { return textposition(txthelp->textCursor().selectionEnd()) - selstart(); }

QString frmhelp::seltext() const { return text_.mid(selstart(), sellength()); }

void frmhelp::setselection(qsizetype start, qsizetype length) {
  QTextCursor cursor(txthelp->document());
  cursor.setPosition(boxposition(start));
  cursor.setPosition(boxposition(start + length), QTextCursor::KeepAnchor);
  txthelp->setTextCursor(cursor);
  txthelp->ensureCursorVisible();
}

// The text box holds each CR LF as one line break: a position of the help
// text moves one place forward for every CR LF wholly in front of it.
int frmhelp::boxposition(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  const auto before = std::upper_bound(crlfs_.begin(), crlfs_.end(), position - 2);
  return static_cast<int>(position - (before - crlfs_.begin()));
}

// The way back: the k-th CR LF stands at box position crlfs_[k] - k, and each
// one in front of a box position adds one character.
qsizetype frmhelp::textposition(int boxposition) const {
  qsizetype low = 0;
  qsizetype high = static_cast<qsizetype>(crlfs_.size());
  while (low < high) {
    const qsizetype mid = (low + high) / 2;
    if (crlfs_[static_cast<size_t>(mid)] - mid < boxposition)
      low = mid + 1;
    else
      high = mid;
  }
  return boxposition + low;
}

}  // namespace ui
