/*
 * Shows the state of a running archiver call and turns the wish to stop it into a signal. The
 * constructor lays out the widgets, setProgress refreshes them, and the cancel button, Escape and
 * the close button all meet in reject, which emits cancelRequested but leaves the window open.
 * Whoever created the window must therefore hide it when the call has ended. Two free functions
 * supply what the constructor is given: the owner window and the action text.
 */
#include "platform/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/progressfigures.h"
#include "core/services.h"
#include "platform/qt_message_box.h"
#include "platform/title_bar.h"

namespace platform {

namespace {
constexpr int kBarSteps = 1000;
constexpr int kWidth = 360;
}  // namespace

ProgressWindow::ProgressWindow(const QString& action, bool withBar, QWidget* owner) : QDialog(owner) {
  setWindowTitle(core::kProgramTitle);
  setWindowModality(Qt::ApplicationModal);
  // A dialog of its owner (the window manager keeps it with it), with the
  // caption and a close button, which cancels; nothing to minimise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  askForTitleBar(this, TitleButtons::CloseOnly);
  setFixedWidth(kWidth);

  lblaction = new QLabel(action, this);
  lblaction->setObjectName(QStringLiteral("lblaction"));
  lblmember = new QLabel(this);
  lblmember->setObjectName(QStringLiteral("lblmember"));
  lblmember->setTextFormat(Qt::PlainText);
  barprogress = new QProgressBar(this);
  barprogress->setObjectName(QStringLiteral("barprogress"));
  // An empty range makes the bar a busy indicator until setProgress learns a total.
  barprogress->setRange(0, 0);
  barprogress->setTextVisible(false);
  barprogress->setVisible(withBar);
  lblfigures = new QLabel(this);
  lblfigures->setObjectName(QStringLiteral("lblfigures"));
  lblfigures->setTextFormat(Qt::PlainText);
  lblfigures->setVisible(withBar);
  cmdcancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cmdcancel->setObjectName(QString::fromLatin1(kButtonCancel));
  cmdcancel->setVisible(withBar);
  connect(cmdcancel, &QPushButton::clicked, this, &ProgressWindow::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdcancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblaction);
  layout->addWidget(lblmember);
  layout->addWidget(barprogress);
  layout->addWidget(lblfigures);
  layout->addLayout(buttons);
}

void ProgressWindow::setProgress(const QString& member, uint64_t done, uint64_t total) {
  const int room = lblmember->contentsRect().width() > 0 ? lblmember->contentsRect().width() : kWidth - 40;
  lblmember->setText(lblmember->fontMetrics().elidedText(member, Qt::ElideMiddle, room));
  // Returning here avoids a division by zero below and keeps the preparation time off the clock.
  if (total == 0) {
    barprogress->setRange(0, 0);
    lblfigures->setText(QStringLiteral("準備しています…"));
    return;
  }
  // The first call with a known total starts the clock and notes the bytes already done, so
  // progressFigures can tell them from those done since.
  if (!clock_.isValid()) {
    clock_.start();
    doneAtStart_ = done;
  }
  barprogress->setRange(0, kBarSteps);
  // Scaled to steps because byte counts may exceed the bar's int range: 3 of 8 bytes gives step
  // 375. The long double keeps the multiplication from overflowing uint64_t.
  barprogress->setValue(static_cast<int>(static_cast<long double>(done) * kBarSteps / total));
  const core::ProgressFigures figures =
      core::progressFigures(done, total, static_cast<double>(clock_.elapsed()) / 1000, doneAtStart_);
  lblfigures->setText(figures.amounts + u'\n' + figures.pace);
}

void ProgressWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  if (parentWidget() != nullptr && parentWidget()->window()->isMinimized()) return;
  // Deferred until the event loop runs again, as the state change is still being handled here;
  // with `this` as context the call is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
  });
}

// Popups and tooltips don't count: one main window with a tooltip gives the main window, while two
// visible windows with neither active give nullptr.
QWidget* ownerWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  QWidget* shown = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) continue;
    if (shown != nullptr) return nullptr;  // several: none of them is plainly the one
    shown = window;
  }
  return shown;
}

// QDialog::reject is not called, since it would hide the window while the call still runs. Escape
// can emit the signal again after the button is disabled, so receivers must accept repeats.
void ProgressWindow::reject() {
  if (!cmdcancel->isVisible()) return;  // a call that cannot be cancelled
  cmdcancel->setEnabled(false);
  lblaction->setText(QStringLiteral("キャンセルしています…"));
  emit cancelRequested();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

QString actionText(core::ArchiverAction action) {
  switch (action) {
    case core::ArchiverAction::Pack: return QStringLiteral("圧縮しています…");
    case core::ArchiverAction::Unpack: return QStringLiteral("解凍しています…");
    case core::ArchiverAction::List: return QStringLiteral("書庫の内容を読んでいます…");
    case core::ArchiverAction::Test: return QStringLiteral("書庫を検査しています…");
    case core::ArchiverAction::Delete: return QStringLiteral("削除しています…");
  }
  return QStringLiteral("処理しています…");
}

}  // namespace platform
