// The message and input boxes as a user meets them: wide enough for a real
// path, never wider than most of the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include "pexra/modal_driver.h"
#include "platform/box_width.h"
#include "platform/qt_input_box.h"
#include "platform/qt_message_box.h"

namespace {

using namespace testsupport;

const QString kPath = QStringLiteral("/home/u/資料フォルダ/プロジェクト二〇二六年度/報告書の下書き/会議録_12月21日.txt");

int screenWidth() { return QGuiApplication::primaryScreen()->availableGeometry().width(); }

TEST(QtBoxes, TheInputBoxShowsARealPathWhole) {
  int fieldWidth = 0;
  int textWidth = 0;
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
  EXPECT_GT(fieldWidth, textWidth);
  EXPECT_LE(fieldWidth, screenWidth());
}

TEST(QtBoxes, AMessageBoxIsWideEnoughForAPathAndNoWiderThanTheScreenAllows) {
  struct Case {
    const char* what;
    QString text;
  };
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
    EXPECT_GE(width, std::min(textWidth, screenWidth() * 4 / 5)) << c.what;
    EXPECT_GE(width, platform::kNarrowestBox) << c.what;
    EXPECT_LE(width, screenWidth()) << c.what;
  }
  EXPECT_EQ(pendingModalSteps(), 0);
}

}  // namespace
