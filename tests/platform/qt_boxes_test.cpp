// The message and input boxes as a user meets them: wide enough for a real
// path, never wider than most of the screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>

#include "pexra/modal_driver.h"
#include "platform/box_width.h"
#include "platform/qt_input_box.h"
#include "platform/qt_message_box.h"

namespace {

using namespace testsupport;

const QString kPath =
    QStringLiteral("/home/u/資料フォルダ/プロジェクト二〇二六年度/報告書の下書き/会議録_12月21日.txt");

// The available geometry leaves out space reserved by panels, so it is the width a window can
// really use.
int screenWidth() { return QGuiApplication::primaryScreen()->availableGeometry().width(); }

TEST(QtBoxes, TheInputBoxShowsARealPathWhole) {
  int fieldWidth = 0;
  int textWidth = 0;
  // The step is set up before the box opens because inputBox returns only once the box has been
  // answered. Widths are taken inside it, while the field exists, and with the field's own font.
  whenModal([&](QWidget* box) {
    auto* field = box->findChild<QLineEdit*>();
    fieldWidth = field->width();
    textWidth = field->fontMetrics().horizontalAdvance(kPath);
    pressButton(box, QStringLiteral("OK"));
  });
  platform::QtInputBox inputs;
  EXPECT_EQ(inputs.inputBox(QStringLiteral("圧縮先のファイル名を入力して下さい。拡張子は不要です。"),
                            QStringLiteral("圧縮先"), kPath),
            kPath);
  // Strictly greater, since the field's frame and margins also take up some of its width.
  EXPECT_GT(fieldWidth, textWidth);
  EXPECT_LE(fieldWidth, screenWidth());
}

TEST(QtBoxes, AMessageBoxIsWideEnoughForAPathAndNoWiderThanTheScreenAllows) {
  struct Case {
    const char* what;
    QString text;
  };
  // One case for each bound: the text decides, the screen limit decides, or the minimum width
  // decides.
  const Case cases[] = {
      {"a path", kPath + QStringLiteral("は存在しません。")},
      {"a path longer than the screen", kPath.repeated(6)},
      {"a short text", QStringLiteral("解凍先を入力して下さい。")},
  };
  for (const Case& c : cases) {
    int width = 0;
    int textWidth = 0;
    whenModal([&](QWidget* box) {
      width = box->width();
      textWidth = box->fontMetrics().horizontalAdvance(c.text);
      pressButton(box, QStringLiteral("OK"));
    });
    platform::QtMessageBox boxes;
    boxes.messageBox(c.text, core::Buttons::Ok, core::Icon::None, QString());
    // On a screen 1920 wide the limit is 1536: a text of 700 needs a box of at least 700, while a
    // text of 4000 needs only 1536 and has to wrap.
    EXPECT_GE(width, std::min(textWidth, screenWidth() * 4 / 5)) << c.what;
    EXPECT_GE(width, platform::kNarrowestBox) << c.what;
    EXPECT_LE(width, screenWidth()) << c.what;
  }
  // No step is left waiting, so each one met its box.
  EXPECT_EQ(pendingModalSteps(), 0);
}

TEST(QtBoxes, TheErrorBoxShowsTheSummaryAndTheWholeReportOnDemand) {
  QStringList report{QStringLiteral("新しいファイルを残しました: f1.txt"),
                     QStringLiteral("0 個のファイルを解凍しました（0 バイト）。")};
  // Adds 299 lines to the two above. With f1.txt that names 300 files, the number given in the
  // summary.
  for (int i = 2; i <= 300; ++i) report << QStringLiteral("新しいファイルを残しました: 資料/f%1.txt").arg(i);
  const QString summary =
      QStringLiteral("300 個のファイルを処理できませんでした。1 個目は「新しいファイルを残しました: f1.txt」です。");
  QString informative;
  QString detailed;
  QString shownDetails;
  int height = 0;
  whenModal([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    informative = box->informativeText();
    detailed = box->detailedText();
    // Qt's own button opens the details pane, in plain text.
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
    // The text is kept only if the pane is visible; a pane that stays closed leaves shownDetails
    // empty and fails the comparison below.
    if (auto* pane = box->findChild<QTextEdit*>()) shownDetails = pane->isVisible() ? pane->toPlainText() : QString();
    // Read after the details have been opened, so the limit applies to the box at its tallest.
    height = box->height();
    pressButton(box, QStringLiteral("OK"));
  });
  platform::QtMessageBox boxes;
  boxes.messageBox(QStringLiteral("正しく処理されませんでした。"), core::Buttons::Ok, core::Icon::Error,
                   QStringLiteral("エラー"), summary, report.join(u'\n'));
  EXPECT_EQ(informative, summary);
  EXPECT_EQ(detailed, report.join(u'\n'));
  EXPECT_EQ(shownDetails, report.join(u'\n'));
  EXPECT_LE(height, QGuiApplication::primaryScreen()->availableGeometry().height()) << "the pane scrolls";
}

}  // namespace
