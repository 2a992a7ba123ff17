// Long archiver calls: they run off the user-interface thread, the progress
// window comes up after about half a second and holds all input, and its
// キャンセル ends the call as a failure with the library's reason.
#include "platform/progress_window.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "pexra/fake_library.h"
#include "pexra/fake_services.h"
#include "pexra/modal_driver.h"
#include "platform/background_archiver.h"
#include "platform/qt_message_box.h"
#include "platform/unlha_binding.h"
#include "ui/forms.h"
#include "ui/frmview.h"

namespace {

using namespace testsupport;

static_assert(!std::is_copy_constructible_v<platform::UnlhaBinding> &&
                  !std::is_copy_assignable_v<platform::UnlhaBinding>,
              "the binding owns its dlopen handle");

const QString kSlowLibrary = QStringLiteral(PEXRA_TEST_BIN_DIR "/fake/libslow_unlha32.so");

// The slow library's controls, in the copy the binding loads.
struct SlowLibrary {
  SlowLibrary() {
    void* handle = dlopen(kSlowLibrary.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    set = reinterpret_cast<void (*)(int32_t, int32_t, const char*)>(dlsym(handle, "slow_unlha_set"));
    calls = reinterpret_cast<int32_t (*)()>(dlsym(handle, "slow_unlha_calls"));
  }
  void (*set)(int32_t, int32_t, const char*) = nullptr;
  int32_t (*calls)() = nullptr;
};

class ProgressWindowTest : public ::testing::Test {
 protected:
  explicit ProgressWindowTest(const QString& library = kSlowLibrary)
      : binding({library}, [](const QString& message) { FAIL() << message.toStdString(); }),
        background(binding),
        forms({boxes, fakes.inputs, fakes.openDialog, fakes.keys, fakes.attributes, fakes.helpFiles, fakes.program,
               fakes.end, background}) {}

  // Packs into a typed name (no confirmation box) from the main window.
  void press() {
    main().show();
    main().txtinputfile->setText(QStringLiteral("/data/memo.txt"));
    main().txtoutputfile->setText(QStringLiteral("/data/arc"));
    main().cmdpress->click();
  }
  ui::frmpexra& main() { return forms.main(); }

  FakeServices fakes;
  platform::QtMessageBox boxes;
  platform::UnlhaBinding binding;
  platform::BackgroundArchiver background;
  ui::Forms forms;
};

TEST_F(ProgressWindowTest, ASlowCallShowsTheWindowHoldsInputAndCancelsAsAFailure) {
  SlowLibrary slow;
  slow.set(20000, 0, "");
  QElapsedTimer clock;
  clock.start();
  bool sawWindow = false;
  SeenBox error;
  QString detail;
  whenModal([&](QWidget* modal) {
    auto* window = qobject_cast<platform::ProgressWindow*>(modal);
    ASSERT_NE(window, nullptr) << "the first modal window is the progress window";
    sawWindow = true;
    EXPECT_GE(clock.elapsed(), 400) << "shown only when the call lasts";
    EXPECT_EQ(window->lblaction->text(), QStringLiteral("圧縮しています…"));
    EXPECT_FALSE(window->windowIcon().isNull());
    QTest::qWait(250);  // a refresh or two
    EXPECT_EQ(window->lblmember->text(), QStringLiteral("フォルダ/メモ.txt"));
    EXPECT_TRUE(window->barprogress->isVisible());
    EXPECT_EQ(window->barprogress->maximum(), 1000);
    EXPECT_GT(window->barprogress->value(), 0);
    // The figures beside the bar: at first what is done of all, then the
    // speed and the time left once they have been measured.
    const QRegularExpression amounts(QStringLiteral("^(\\d+)%（(\\d+) バイト / 1000 バイト）\n"));
    EXPECT_TRUE(amounts.match(window->lblfigures->text()).hasMatch()) << window->lblfigures->text().toStdString();
    QTest::qWait(1200);
    const QRegularExpression pace(QStringLiteral("\n毎秒 \\d+ バイト、残り 約 \\d+ 秒$"));
    EXPECT_TRUE(pace.match(window->lblfigures->text()).hasMatch()) << window->lblfigures->text().toStdString();
    EXPECT_TRUE(window->lblfigures->isVisible());
    // It belongs to the window the call came from, and does not go away
    // from it when minimised.
    EXPECT_EQ(window->parentWidget(), &main());
    window->showMinimized();
    QTest::qWait(100);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    // Clicks and keys on the main window go nowhere, now or later.
    QTest::mouseClick(main().cmdview, Qt::LeftButton);
    QTest::keyClicks(main().txtinputfile, QStringLiteral("zz"));
    pressButton(window, QStringLiteral("キャンセル"));
  });
  whenModal([&](QWidget* box) {
    error = describeBox(box);
    detail = static_cast<QMessageBox*>(box)->informativeText();
    pressButton(box, QStringLiteral("OK"));
  });
  // Before the window is up as well.
  QTimer::singleShot(200, [&] {
    QTest::mouseClick(main().cmdview, Qt::LeftButton);
    QTest::keyClick(main().txtinputfile, Qt::Key_Z);
  });
  press();
  EXPECT_TRUE(sawWindow);
  EXPECT_LT(clock.elapsed(), 10000) << "cancel ended the call";
  EXPECT_EQ(pendingModalSteps(), 0);
  EXPECT_EQ(error.title, QStringLiteral("エラー"));
  EXPECT_EQ(error.text, QStringLiteral("正しく処理されませんでした。"));
  EXPECT_EQ(error.buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_EQ(detail, QStringLiteral("キャンセルしました。"));
  QTest::qWait(50);
  EXPECT_EQ(slow.calls(), 1) << "the click on 閲覧 started no listing";
  EXPECT_EQ(main().txtinputfile->text(), QStringLiteral("/data/memo.txt"));
  EXPECT_FALSE(forms.view().isVisible());
}

TEST_F(ProgressWindowTest, AShortCallShowsNoWindowAndTheReasonOfAFailure) {
  SlowLibrary slow;
  slow.set(100, 6, "書き込みエラー: /data/arc.lzh（読み出し専用の場所です）\n");
  bool progressShown = false;
  QString detail;
  whenModal([&](QWidget* box) {
    progressShown = qobject_cast<platform::ProgressWindow*>(box) != nullptr;
    if (auto* message = qobject_cast<QMessageBox*>(box)) detail = message->informativeText();
    pressButton(box, QStringLiteral("OK"));
  });
  press();
  EXPECT_FALSE(progressShown);
  EXPECT_EQ(detail, QStringLiteral("書き込みエラー: /data/arc.lzh（読み出し専用の場所です）"));
}

// A library with Unlha alone: still off the user-interface thread, and the
// window shows what is being done, without a bar or キャンセル.
class OldLibraryTest : public ProgressWindowTest {
 protected:
  OldLibraryTest() : ProgressWindowTest(fakeLibraryPath()) {}
  FakeLibrary library;
};

TEST_F(OldLibraryTest, RunsOffTheUserInterfaceThreadWithAWindowWithoutBar) {
  library.reply(0, "");
  library.delay(1200);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  bool sawWindow = false;
  whenModal([&](QWidget* modal) {
    auto* window = qobject_cast<platform::ProgressWindow*>(modal);
    ASSERT_NE(window, nullptr);
    sawWindow = true;
    EXPECT_FALSE(window->barprogress->isVisible());
    EXPECT_FALSE(window->lblfigures->isVisible());
    EXPECT_FALSE(window->cmdcancel->isVisible());
    window->reject();  // Escape: nothing to cancel, the window stays
    EXPECT_TRUE(window->isVisible());
  });
  press();
  EXPECT_TRUE(sawWindow);
  EXPECT_FALSE(library.ranHere());
  EXPECT_GE(ticks, 10) << "the event loop ran during the call";
  EXPECT_EQ(library.commands(), std::vector<std::string>{"u /data/arc /data/memo.txt"});
}

}  // namespace
