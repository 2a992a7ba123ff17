// The start-up handler with the real Qt message and input boxes, driven as a
// user would answer them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "pexra/fake_services.h"
#include "pexra/modal_driver.h"
#include "platform/qt_input_box.h"
#include "platform/qt_message_box.h"
#include "ui/frmpexra.h"
#include "ui/frmver.h"
#include "ui/frmview.h"

namespace {

using namespace testsupport;

// Each test queues its answers first and then calls start(), because the real boxes are modal and
// hold up the start-up code until a queued step deals with them. Steps are used in the order they
// were queued: each records the box in `seen` and then closes it. The services behind the boxes
// are fakes wired into the same `forms`, so a test can compare what the user was shown with the
// commands that reached `archiver.calls`. The start result is -1 where a window stays open and 0
// where the job or the quit completes.
class StartupTest : public ::testing::Test {
 protected:
  platform::QtMessageBox boxes;
  platform::QtInputBox inputs;
  // Must stay above the two references and `forms`: members are initialised in declaration order,
  // and all three are built from it.
  FakeServices fakes;
  FakeAttributes& attributes = fakes.attributes;
  FakeArchiver& archiver = fakes.archiver;
  ui::Forms forms{
      {boxes, inputs, fakes.openDialog, fakes.keys, attributes, fakes.helpFiles, fakes.program, fakes.end, archiver}};
  std::vector<SeenBox> seen;

  // A step left over means that a box the test expected never opened, which the other expectations
  // could miss.
  void TearDown() override { EXPECT_EQ(pendingModalSteps(), 0); }

  // Queues an answer: look at the box, then press `caption` (after typing
  // `text` into an input box, when given).
  void answer(const QString& caption, const std::optional<QString>& text = std::nullopt) {
    // The captures are copies because the step runs after answer() has returned, when its
    // parameters are gone.
    whenModal([this, caption, text](QWidget* box) {
      // Recorded before typing, so `inputText` holds the program's proposal and not the answer:
      // "/home/u/Report" in the packing test, although "/home/u/report" is typed.
      seen.push_back(describeBox(box));
      if (text) typeInto(box, *text);
      pressButton(box, caption);
    });
  }
  void escape() {
    whenModal([this](QWidget* box) {
      seen.push_back(describeBox(box));
      // Escape cancels an input box and, in a message box, presses its cancel button, so one
      // helper serves both kinds.
      QTest::keyClick(box, Qt::Key_Escape);
    });
  }
  int start(const QString& commandLine) { return startProgram(forms, fakes.program, commandLine); }
};

TEST_F(StartupTest, WithoutCommandLineItShowsTheMainWindowAndAsksNothing) {
  EXPECT_EQ(start(QString()), -1);
  EXPECT_TRUE(forms.main().isVisible());
  EXPECT_FALSE(forms.ver().isVisible());
  // The version text is filled in even though its window stays hidden.
  EXPECT_EQ(forms.ver().lblversion->text(), QStringLiteral("PEXRA Ver1.10 97-09-16"));
  EXPECT_EQ(forms.module1().viewonly, 0);
  EXPECT_TRUE(archiver.calls.empty());
}

TEST_F(StartupTest, AFileIsPackedAfterTheNameBoxAndTheResultIsReported) {
  attributes.values["/home/u/Report.txt"] = 32;
  // Differs from the proposal only in the small r, so the message and the command below show that
  // the typed name was used.
  answer("OK", QStringLiteral("/home/u/report"));
  answer("OK");
  EXPECT_EQ(start("/home/u/Report.txt"), 0);
  EXPECT_FALSE(forms.main().isVisible());
  EXPECT_EQ(forms.ver().lblversion->text(), QStringLiteral("PEXRA Ver1.10 97-09-16"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, QStringLiteral("圧縮先"));
  EXPECT_EQ(seen[0].text, QStringLiteral("圧縮先のファイル名を入力して下さい。拡張子は不要です。"));
  EXPECT_EQ(seen[0].inputText, QStringLiteral("/home/u/Report"));
  EXPECT_THAT(seen[0].buttons, ::testing::UnorderedElementsAre("OK", "キャンセル"));
  EXPECT_EQ(seen[1].title, QStringLiteral("pexra"));
  EXPECT_EQ(seen[1].text, QStringLiteral("/home/u/Report.txt を /home/u/report.lzh に圧縮しました。"));
  EXPECT_EQ(seen[1].buttons, QStringList{"OK"});
  EXPECT_EQ(seen[1].icon, QMessageBox::NoIcon);
  ASSERT_EQ(archiver.calls.size(), 1u);
  // The archive name goes to the archiver without an extension, as typed; only the message shows
  // ".lzh".
  EXPECT_EQ(archiver.calls[0].command, QStringLiteral("u /home/u/report /home/u/Report.txt"));
}

TEST_F(StartupTest, TheChoiceBoxOffersTheThreeJobsAndEscapeViews) {
  escape();
  archiver.output = QStringLiteral("一覧");
  EXPECT_EQ(start("/dl/A.LZH"), -1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, QStringLiteral("解凍・圧縮・閲覧選択"));
  EXPECT_EQ(
      seen[0].text,
      QStringLiteral(
          "/dl/A.LZH\r\n\r\n解凍作業→【はい】、 圧縮作業→【いいえ】、閲覧作業→【キャンセル】、をクリックして下さい。"));
  // The platform decides the order of the buttons.
  EXPECT_THAT(seen[0].buttons, ::testing::UnorderedElementsAre("はい", "いいえ", "キャンセル"));
  EXPECT_EQ(seen[0].icon, QMessageBox::Question);

  // The view branch: only the listing window is visible, and it has the focus.
  EXPECT_FALSE(forms.main().isVisible());
  EXPECT_TRUE(forms.view().isVisible());
  EXPECT_EQ(forms.view().lblview->text(), QStringLiteral("一覧"));
  EXPECT_EQ(forms.module1().viewonly, 1);
  EXPECT_EQ(archiver.calls[0].command, QStringLiteral("l /dl/A.LZH"));
}

TEST_F(StartupTest, YesUnpacksIntoTheProposedFolder) {
  answer("はい");
  answer("OK");  // accepts the proposed folder
  answer("OK");
  EXPECT_EQ(start("/dl/A.LZH"), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].title, QStringLiteral("解凍先"));
  // The proposal is the archive's path up to and including its last slash: "/dl/A.LZH" gives
  // "/dl/".
  EXPECT_EQ(seen[1].inputText, QStringLiteral("/dl/"));
  EXPECT_EQ(seen[2].text, QStringLiteral("/dl/A.LZH を /dl/ に解凍しました。"));
  EXPECT_EQ(archiver.calls[0].command, QStringLiteral("e -x1 /dl/A.LZH /dl/ *.*"));
}

TEST_F(StartupTest, ACancelledNameBoxAsksWhetherToQuit) {
  escape();              // the name box: cancelled, so the answer is empty
  answer("キャンセル");  // do not quit
  answer("キャンセル");  // cancelled again
  answer("OK");          // quit
  EXPECT_EQ(start("/home/u/Report.txt"), 0);
  // Boxes 0 and 2 are the name box, 1 and 3 the question about quitting; refusing to quit leads
  // back to the name box.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].title, QStringLiteral("終了確認"));
  EXPECT_EQ(seen[1].text, QStringLiteral("終了していいですか？"));
  EXPECT_THAT(seen[1].buttons, ::testing::UnorderedElementsAre("OK", "キャンセル"));
  EXPECT_EQ(seen[1].icon, QMessageBox::Information);
  EXPECT_EQ(seen[2].inputText, QStringLiteral("/home/u/Report")) << "the same proposal comes back";
  EXPECT_TRUE(archiver.calls.empty());
}

TEST_F(StartupTest, AnArchiverFailureShowsTheErrorBoxAndNoSuccessMessage) {
  archiver.result = 1;
  answer("OK", QStringLiteral("/home/u/report"));
  answer("OK");
  EXPECT_NE(start("/home/u/Report.txt"), 0);
  ASSERT_EQ(seen.size(), 2u);
  // `seen[0]` is the name box, so the error box stands where the success message stands after a
  // good run.
  EXPECT_EQ(seen[1].title, QStringLiteral("エラー"));
  EXPECT_EQ(seen[1].text, QStringLiteral("正しく処理されませんでした。"));
  EXPECT_EQ(seen[1].icon, QMessageBox::Critical);
}

}  // namespace
