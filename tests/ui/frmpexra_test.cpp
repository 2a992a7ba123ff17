/*
 * Drives the main window with real Qt widgets and events, then checks the fields, the boxes shown
 * and the commands sent on to the archiver. Each test builds a ui::Forms from a set of services
 * and works on the window it returns. FrmpexraTest fakes every service, while FrmpexraCommandsTest
 * uses the real message box and a real binding to a fake library, so exact command text can be
 * compared. Modal boxes block the click that opens them, so each answer is queued with whenModal
 * before the click and pendingModalSteps shows afterwards whether all of them were used.
 */
#include "ui/frmpexra.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "pexra/fake_library.h"
#include "pexra/fake_services.h"
#include "pexra/modal_driver.h"
#include "platform/qt_message_box.h"
#include "platform/qt_open_dialog.h"
#include "platform/unlha_binding.h"
#include "ui/forms.h"
#include "ui/frmver.h"
#include "ui/frmview.h"

namespace {

using namespace testsupport;

// Gives the visible text for the three widget types in the control table. Any other type gives
// "?", so a wrong type fails the comparison with a readable value.
QString caption(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  return QStringLiteral("?");
}

// Members are built in the order declared and destroyed in reverse. fakes must stay above forms,
// which is built from its services, and main is only a reference into forms.
class FrmpexraTest : public ::testing::Test {
 protected:
  FakeServices fakes;
  ui::Forms forms{fakes.services()};
  ui::frmpexra& main = forms.main();

  // Focus and key tests need the window to be active, not just visible, or focusWidget() may be
  // null. The ASSERT ends only this helper; the calling test goes on.
  void showActive() {
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  }
};

TEST_F(FrmpexraTest, LaysOutItsControlsInTheAreaBelowTheMenuBar) {
  // One expected control. place is x, y, width, height relative to the parent, which the loop
  // requires to be main.inner(), so the menu bar's height does not enter into it.
  struct Control {
    QWidget* widget;
    QString name, caption, tip;
    QRect place;
  };
  // Neighbouring buttons share a pixel column: cmdview starts at 136 and is 57 wide, so it ends at
  // 192, where cmdpress begins. Changing one width or position therefore affects its neighbour.
  const Control controls[] = {
      {main.txtinputfile, "txtinputfile", "", "圧縮（解凍）するファイルを入力", {64, 16, 281, 18}},
      {main.txtoutputfile, "txtoutputfile", "", "解凍（圧縮）先のディレクトリ（ファイル名）を入力", {64, 48, 281, 18}},
      {main.cmdinputselect, "cmdinputselect", "   INPUT  ﾌｧｲﾙ選択", "INPUTファイルを選択", {8, 80, 73, 41}},
      {main.cmdview, "cmdview", "閲覧", "圧縮ファイルの中身を見る", {136, 80, 57, 41}},
      {main.cmdpress, "cmdpress", "圧縮", "圧縮処理実行", {192, 80, 49, 41}},
      {main.cmdunpress, "cmdunpress", "解凍", "解凍処理実行", {240, 80, 49, 41}},
      {main.cmdcan, "cmdcan", "終了", "PEXRAを終了", {296, 80, 49, 41}},
      {main.Label1, "Label1", "INPUT：", "", {16, 16, 41, 17}},
  };
  main.show();
  main.resize(600, 400);  // the controls keep their places
  // Lets pending resize and layout events run, so the geometry read below is the one after the
  // resize.
  QTest::qWait(0);
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(c.widget->objectName(), c.name);
    EXPECT_EQ(c.widget->parentWidget(), main.inner());
    EXPECT_EQ(caption(c.widget), c.caption);
    EXPECT_EQ(c.widget->toolTip(), c.tip);
    EXPECT_EQ(c.widget->geometry(), c.place);
  }
  // Label2 is kept out of the table because its size depends on the font, so it is compared with
  // its own size hint instead of fixed numbers.
  EXPECT_EQ(main.Label2->text(), QStringLiteral("OUTPUT："));
  EXPECT_EQ(main.Label2->pos(), QPoint(8, 48));
  EXPECT_EQ(main.Label2->size(), main.Label2->sizeHint()) << "sized to its text";
  EXPECT_TRUE(main.Label2->alignment() & Qt::AlignRight);
  EXPECT_TRUE(main.cmdinputselect->isDefault());
  // Comparing strings would pass even if the font had no Japanese glyphs, so the font itself is
  // asked.
  EXPECT_TRUE(QFontMetrics(main.cmdpress->font()).inFont(u'圧')) << "Japanese renders";

  EXPECT_EQ(main.windowTitle(), QStringLiteral("PEXRA"));
  // The mask must give zero, so none of the four hints may be set. The title bar stays, but offers
  // no system menu and no close, minimize or maximize button.
  EXPECT_FALSE(main.windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                     Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(main.windowFlags() & Qt::WindowTitleHint);

  EXPECT_EQ(main.mnuhlp->title(), QStringLiteral("ヘルプ"));
  QStringList items;
  for (QAction* action : main.mnuhlp->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"ヘルプ", "バージョン"}));
  // The whole list is compared, so a second top-level menu would fail here.
  EXPECT_EQ(main.menuBar->actions(), QList<QAction*>{main.mnuhlp->menuAction()});
}

TEST(FrmpexraOpening, TheInnerAreaIs354By126BelowTheMenuBar) {
  FakeServices fakes;
  ui::Forms forms{fakes.services()};
  ui::frmpexra& main = forms.main();
  main.show();
  QTest::qWait(0);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. A bar 22 pixels high at
  // the top has bottom 21, the inner area then starts at row 22 and the window is 126 + 22 = 148
  // high.
  const int menuBottom = main.menuBar->geometry().bottom() + 1;
  // Rules out a menu bar with no height, with which the size checks below would still agree with
  // each other.
  EXPECT_GT(menuBottom, 1);
  EXPECT_EQ(main.inner()->geometry(), QRect(0, menuBottom, 354, 126));
  EXPECT_EQ(main.size(), QSize(354, 126 + menuBottom));
  EXPECT_TRUE(main.txtinputfile->text().isEmpty());
  EXPECT_TRUE(main.txtoutputfile->text().isEmpty());
}

// Seven presses are six moves through the other controls and one that must wrap back to the input
// field, so the order is proved to be a closed ring.
TEST_F(FrmpexraTest, TabRunsThroughFieldsAndButtonsFromTheInputField) {
  showActive();
  EXPECT_EQ(QApplication::focusWidget(), main.txtinputfile);
  std::vector<QWidget*> order;
  for (int i = 0; i < 7; ++i) {
    // The key goes to whichever widget has the focus now, since each press moves it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget());
  }
  const std::vector<QWidget*> expected{main.txtoutputfile, main.cmdinputselect, main.cmdview,     main.cmdpress,
                                       main.cmdunpress,    main.cmdcan,         main.txtinputfile};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(main.Label1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(main.Label2->focusPolicy(), Qt::NoFocus);
}

// Enter in a field must act as the default button, cmdinputselect, while Enter on a focused button
// must press that button instead. Both the main Enter key and the keypad one are tried.
TEST_F(FrmpexraTest, EnterInEitherFieldPicksTheInputAndEnterOnAButtonPressesIt) {
  showActive();
  fakes.openDialog.answer = QStringLiteral("/home/u/Memo.LZH");
  const std::pair<QLineEdit*, Qt::Key> presses[] = {{main.txtinputfile, Qt::Key_Return},
                                                    {main.txtoutputfile, Qt::Key_Enter}};
  for (const auto& [field, key] : presses) {
    // Both fields are reset on each pass, so the second key cannot pass on values left by the
    // first. The output must change from /elsewhere/ to the folder of the picked file, /home/u/,
    // with its final slash.
    main.txtinputfile->clear();
    main.txtoutputfile->setText(QStringLiteral("/elsewhere/"));
    field->setFocus();
    QTest::keyClick(field, key);
    EXPECT_EQ(main.txtinputfile->text(), QStringLiteral("/home/u/Memo.LZH"));
    EXPECT_EQ(main.txtoutputfile->text(), QStringLiteral("/home/u/"));
  }
  EXPECT_EQ(fakes.openDialog.requests.size(), 2u);

  // With an empty input, cmdview only asks for an archive. That box shows the focused button ran,
  // and the request count staying at 2 shows the default button did not.
  main.txtinputfile->clear();
  main.cmdview->setFocus();
  QTest::keyClick(main.cmdview, Qt::Key_Return);
  ASSERT_EQ(fakes.boxes.calls.size(), 1u) << "Enter pressed the focused 閲覧";
  EXPECT_EQ(fakes.boxes.calls[0].text, QStringLiteral("圧縮ファイルを選択して下さい。"));
  EXPECT_EQ(fakes.openDialog.requests.size(), 2u);
}

// Drags a `data` over `target` and drops it there, as a file manager does:
// whether the drag was taken.
bool dragAndDrop(QWidget* target, const QMimeData& data) {
  const QPoint at = target->rect().center();
  // The events are sent directly, without Qt's own drag loop, so the drop arrives even after a
  // refused enter. A drag enter that a widget does not take is offered to its parents, which lets
  // a drop on a label be handled further up.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // Enter and drop must agree, or the user would be shown that a drop is possible and then see it
  // refused, or the reverse.
  EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
  return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

TEST_F(FrmpexraTest, ALocalFileDroppedAnywhereFillsTheFieldsAsTheOpenDialogDoes) {
  showActive();
  // The line edits have drop handling of their own in Qt and a label has none, so the targets
  // cover both kinds as well as the bare area.
  const std::pair<const char*, QWidget*> targets[] = {{"the input field", main.txtinputfile},
                                                      {"the output field", main.txtoutputfile},
                                                      {"a label", main.Label1},
                                                      {"the window", main.inner()}};
  for (const auto& [what, target] : targets) {
    // Old values in both fields show that a drop replaces the text and does not insert into it.
    main.txtinputfile->setText(QStringLiteral("earlier"));
    main.txtoutputfile->setText(QStringLiteral("/elsewhere/"));
    QMimeData file;
    // The name has a space and Japanese characters, so a path left in URL-escaped form would fail
    // the comparison.
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/資料 2/Memo.LZH"))});
    EXPECT_TRUE(dragAndDrop(target, file)) << what;
    EXPECT_EQ(main.txtinputfile->text(), QStringLiteral("/home/u/資料 2/Memo.LZH")) << what;
    EXPECT_EQ(main.txtoutputfile->text(), QStringLiteral("/home/u/資料 2/")) << what;
  }
  // A folder, as file managers write it, with a final slash.
  QMimeData folder;
  // The final slash must be dropped before the path is split. Otherwise the folder itself, not its
  // parent /home/u/, would become the output.
  folder.setUrls({QUrl(QStringLiteral("file:///home/u/%E8%B3%87%E6%96%99/"))});
  EXPECT_TRUE(dragAndDrop(main.txtoutputfile, folder));
  EXPECT_EQ(main.txtinputfile->text(), QStringLiteral("/home/u/資料"));
  EXPECT_EQ(main.txtoutputfile->text(), QStringLiteral("/home/u/"));
}

TEST_F(FrmpexraTest, ADropThatIsNoSingleLocalFileIsRefused) {
  showActive();
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/a.lzh"))});
  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.lzh")), QUrl::fromLocalFile(QStringLiteral("/b.lzh"))});
  QMimeData text;
  // This looks like a file address but carries no URL list. A QLineEdit normally takes dropped
  // text, so the case also shows that the two fields do not.
  text.setText(QStringLiteral("file:///home/u/a.lzh"));
  const std::pair<const char*, const QMimeData*> drops[] = {
      {"a remote address", &remote}, {"two files", &two}, {"text", &text}};
  for (const auto& [what, data] : drops) {
    // The list type is written out because the pointers have different classes, from which no
    // common type would be deduced.
    for (QWidget* target : std::initializer_list<QWidget*>{main.txtinputfile, main.txtoutputfile, main.inner()}) {
      main.txtinputfile->setText(QStringLiteral("in"));
      main.txtoutputfile->setText(QStringLiteral("out"));
      EXPECT_FALSE(dragAndDrop(target, *data)) << what;
      EXPECT_EQ(main.txtinputfile->text(), QStringLiteral("in")) << what;
      EXPECT_EQ(main.txtoutputfile->text(), QStringLiteral("out")) << what;
    }
  }
}

// The version window and a listing are both open, to show that quitting neither waits for them nor
// asks about them.
TEST_F(FrmpexraTest, QuitEndsTheProgramAtOnceWhateverElseIsOpen) {
  main.show();
  main.mnuver->trigger();
  forms.view().showListing(QStringLiteral("listing"));
  ASSERT_TRUE(forms.ver().isVisible());
  // Here the end of the program is an exception, ProgramEnded, which carries the exit status. It
  // leaves cmdcan_Click at the point where the process would stop, so reaching FAIL means the call
  // returned.
  try {
    main.cmdcan_Click();
    FAIL() << "the program did not end";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_TRUE(fakes.boxes.calls.empty()) << "no question is asked";
  // The button is what runs it (pressed for real, the end would unwind
  // through Qt's signal code).
  EXPECT_TRUE(QObject::disconnect(main.cmdcan, &QPushButton::clicked, &main, &ui::frmpexra::cmdcan_Click));

  // A close request from the desktop quits the same way.
  QCloseEvent close;
  // event() is protected in QWidget but public in QObject, hence the cast. Calling it directly
  // keeps the exception out of Qt's event dispatch.
  EXPECT_THROW(static_cast<QObject&>(main).event(&close), ProgramEnded);
  // A QCloseEvent starts out accepted, so the handler must have ignored it before the end was
  // thrown.
  EXPECT_FALSE(close.isAccepted());
}

TEST_F(FrmpexraTest, TheHelpItemRunsTheHelpCommand) {
  // Only the connection is checked, by removing it; the command itself is not run here.
  EXPECT_TRUE(QObject::disconnect(main.mnuhelp, &QAction::triggered, &main, &ui::frmpexra::mnuhelp_Click));
}

// The commands as a user meets them: the real boxes, answered by pressing
// their buttons, and the command bytes that reach the library.
class FrmpexraCommandsTest : public ::testing::Test {
 protected:
  // Supplies the services that are not replaced by the real box and the binding below.
  FakeServices fakes;
  platform::QtMessageBox boxes;
  FakeLibrary library;
  // Loads the fake library through the real binding. A message from the binding fails the test, so
  // a library that does not load shows up as such and not as a puzzling command mismatch.
  platform::UnlhaBinding binding{{fakeLibraryPath()}, [](const QString& message) { FAIL() << message.toStdString(); }};
  // The services are given by position: boxes first and the archiver last. boxes and binding must
  // be declared above this line because forms is built from them.
  ui::Forms forms{{boxes, fakes.inputs, fakes.openDialog, fakes.keys, fakes.attributes, fakes.helpFiles, fakes.program,
                   fakes.end, binding}};
  ui::frmpexra& main = forms.main();
};

// Serves both as the expected box in the table and as the record of a box that was really shown,
// so a whole run of boxes can be compared at once.
struct Box {
  QString title, text;
  QStringList buttons;
  int icon;
  QString outputBehind;  // what the output field shows while the box is up
  QString answer;        // the button pressed
};

// Lets EXPECT_EQ compare whole vectors. A field added to Box must be added here too, or
// differences in it would pass unseen.
bool operator==(const Box& a, const Box& b) {
  return a.title == b.title && a.text == b.text && a.buttons == b.buttons && a.icon == b.icon &&
         a.outputBehind == b.outputBehind && a.answer == b.answer;
}

// GoogleTest finds this function by its name and argument type; without it a mismatch would be
// printed as raw bytes.
void PrintTo(const Box& box, std::ostream* out) {
  *out << "{" << box.title.toStdString() << ", " << box.text.toStdString() << ", "
       << box.buttons.join(u'/').toStdString() << ", icon " << box.icon << ", behind " << box.outputBehind.toStdString()
       << ", " << box.answer.toStdString() << "}";
}

// Each case fills the two fields, presses one button and compares everything that follows. The
// cases share one window, so the loop must reset what an earlier case left behind.
TEST_F(FrmpexraCommandsTest, FieldsBoxesAndCommandBytes) {
  const QStringList ok{"OK"};
  const QStringList okCancel{"OK", "キャンセル"};
  const int none = QMessageBox::NoIcon;
  const int error = QMessageBox::Critical;
  const QString confirm = QStringLiteral("圧縮先及び、ファイル名はいいですか？");
  struct Case {
    const char* what;
    // A pointer to member, so the static table can name a button and the loop can apply it to
    // main.
    QPushButton* ui::frmpexra::*button;
    QString input, output;
    // Paths that exist as far as the forms can tell. "extract a missing archive" leaves this empty
    // and must end with a box and no command.
    QStringList existing;
    std::vector<Box> boxes;
    int32_t result;
    // Compared as bytes, so the Japanese names must reach the library in the encoding of these
    // literals.
    std::vector<std::string> commands;
    QString outputAfter;
    bool listed = false;
  };
  // An output ending in a slash becomes the input path with .lzh as its extension, whatever folder
  // was typed: /data/Memo.TXT with /arc/ gives /data/Memo.lzh. The user is asked to confirm that
  // name, and it stays in the field after a cancel. A typed name such as /Arc/Backup is used as it
  // is, without a question. Extraction adds a missing slash instead: /Out becomes /Out/. A failed
  // view shows the error box and still opens the listing.
  const Case cases[] = {
      {"compress beside the input",
       &ui::frmpexra::cmdpress,
       "/ホーム/u/メモ.TXT",
       "/ホーム/u/",
       {},
       {{"ファイル名確認", confirm, okCancel, QMessageBox::Information, "/ホーム/u/メモ.lzh", "OK"}},
       0,
       {"u /ホーム/u/メモ.lzh /ホーム/u/メモ.TXT"},
       "/ホーム/u/メモ.lzh"},
      {"compress, cancelled",
       &ui::frmpexra::cmdpress,
       "/data/Memo.TXT",
       "/arc/",
       {},
       {{"ファイル名確認", confirm, okCancel, QMessageBox::Information, "/data/Memo.lzh", "キャンセル"}},
       0,
       {},
       "/data/Memo.lzh"},
      {"compress into a typed name",
       &ui::frmpexra::cmdpress,
       "/data/Memo.TXT",
       "/Arc/Backup",
       {},
       {},
       0,
       {"u /Arc/Backup /data/Memo.TXT"},
       "/Arc/Backup"},
      {"compress without output",
       &ui::frmpexra::cmdpress,
       "/data/Memo.TXT",
       "",
       {},
       {{"pexra", "圧縮先を入力して下さい。", ok, none, "", "OK"}},
       0,
       {},
       ""},
      {"compress fails",
       &ui::frmpexra::cmdpress,
       "/data/Gone.TXT",
       "/data/a",
       {},
       {{"エラー", "正しく処理されませんでした。", ok, error, "/data/a", "OK"}},
       1,
       {"u /data/a /data/Gone.TXT"},
       "/data/a"},
      {"extract",
       &ui::frmpexra::cmdunpress,
       "/data/Memo.LZH",
       "/Out",
       {"/data/Memo.LZH"},
       {},
       0,
       {"e -x1 /data/Memo.LZH /Out/ *.*"},
       "/Out/"},
      {"extract a missing archive",
       &ui::frmpexra::cmdunpress,
       "/data/Gone.LZH",
       "/Out",
       {},
       {{"pexra", "/data/Gone.LZHは存在しません。", ok, none, "/Out", "OK"}},
       0,
       {},
       "/Out"},
      {"view", &ui::frmpexra::cmdview, "/data/Memo.LZH", "", {"/data/Memo.LZH"}, {}, 0, {"l /data/Memo.LZH"}, "", true},
      {"view fails",
       &ui::frmpexra::cmdview,
       "/data/Memo.LZH",
       "",
       {"/data/Memo.LZH"},
       {{"エラー", "正しく処理されませんでした。", ok, error, "", "OK"}},
       1,
       {"l /data/Memo.LZH"},
       "",
       true},
      // Twins that differ only in case: each command names the one picked.
      {"view the capital twin",
       &ui::frmpexra::cmdview,
       "/data/Report.LZH",
       "",
       {"/data/Report.LZH", "/data/report.lzh"},
       {},
       0,
       {"l /data/Report.LZH"},
       "",
       true},
      {"extract the capital twin",
       &ui::frmpexra::cmdunpress,
       "/data/Report.LZH",
       "/data/Report",
       {"/data/Report.LZH", "/data/report.lzh"},
       {},
       0,
       {"e -x1 /data/Report.LZH /data/Report/ *.*"},
       "/data/Report/"},
      {"compress the capital twin",
       &ui::frmpexra::cmdpress,
       "/data/Report.LZH",
       "/data/",
       {"/data/Report.LZH", "/data/report.lzh"},
       {{"ファイル名確認", confirm, okCancel, QMessageBox::Information, "/data/Report.lzh", "OK"}},
       0,
       {"u /data/Report.lzh /data/Report.LZH"},
       "/data/Report.lzh"},
  };
  main.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the commands of the previous case, then sets the result and text the library gives
    // next.
    library.reset();
    library.reply(c.result, "一覧");
    // A view left open by an earlier case would make the listed check below pass or fail for the
    // wrong reason.
    forms.view().hide();
    fakes.attributes.values.clear();
    for (const QString& path : c.existing) fakes.attributes.values[path] = 32;
    main.txtinputfile->setText(c.input);
    main.txtoutputfile->setText(c.output);

    std::vector<Box> seen;
    for (const Box& expected : c.boxes) {
      // One step is queued for each expected box before the click. answer is copied because the
      // step runs later; the other captures outlive the click.
      whenModal([&, answer = expected.answer](QWidget* box) {
        const SeenBox shown = describeBox(box);
        // The output field is read while the box is still up, before the button is pressed, to
        // catch a name that is filled in only after the answer.
        seen.push_back({shown.title, shown.text, shown.buttons, shown.icon, main.txtoutputfile->text(), answer});
        pressButton(box, answer);
      });
    }
    (main.*c.button)->click();

    // A step left over means an expected box never appeared.
    EXPECT_EQ(pendingModalSteps(), 0);
    EXPECT_EQ(seen, c.boxes);
    EXPECT_EQ(library.commands(), c.commands);
    EXPECT_EQ(main.txtinputfile->text(), c.input);
    EXPECT_EQ(main.txtoutputfile->text(), c.outputAfter);
    EXPECT_EQ(forms.view().isVisible(), c.listed);
    if (c.listed) {
      EXPECT_EQ(forms.view().lblview->text(), QStringLiteral("一覧"));
    }
  }
}

// The question is about the name in the output field, so the user must be able to read that field
// while answering.
TEST_F(FrmpexraCommandsTest, TheNameBoxLeavesTheOutputFieldInSightAndCarriesTheIcon) {
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  main.txtinputfile->setText(QStringLiteral("/data/Memo.TXT"));
  main.txtoutputfile->setText(QStringLiteral("/arc/"));
  // The checks live inside the callback, so without this flag a box that never opened would let
  // the test pass.
  bool asked = false;
  whenModal([&](QWidget* box) {
    asked = true;
    EXPECT_EQ(describeBox(box).text, QStringLiteral("圧縮先及び、ファイル名はいいですか？"));
    // Both rectangles must be in screen coordinates. mapToGlobal converts the field, and
    // frameGeometry() of a window already is, with its title bar included.
    const QRect field(main.txtoutputfile->mapToGlobal(QPoint(0, 0)), main.txtoutputfile->size());
    EXPECT_FALSE(box->frameGeometry().intersects(field))
        << "box at " << box->frameGeometry().y() << ", field at " << field.y();
    EXPECT_FALSE(box->windowIcon().isNull());
    pressButton(box, QStringLiteral("キャンセル"));
  });
  main.cmdpress->click();
  EXPECT_TRUE(asked);
  // The box was cancelled, so nothing may reach the library.
  EXPECT_TRUE(library.commands().empty());
}

// An extraction that keeps 300 newer files: the error box says how many
// failed and names the first, and holds the library's whole report behind
// Qt's details button.
TEST(FrmpexraErrorBox, ManyFailingFilesGiveASummaryAndTheWholeReport) {
  // The box is real, since its extra texts are under test, but the archiver is a fake so that the
  // report can be written by hand.
  FakeServices fakes;
  platform::QtMessageBox boxes;
  ui::Forms forms{{boxes, fakes.inputs, fakes.openDialog, fakes.keys, fakes.attributes, fakes.helpFiles, fakes.program,
                   fakes.end, fakes.archiver}};
  ui::frmpexra& main = forms.main();
  main.show();
  // The library's own summary line sits second, between the failures. It must not be counted: one
  // failure here and 299 from the loop make 300, in a report of 301 lines.
  QStringList report{QStringLiteral("新しいファイルを残しました: 資料/報告書_1.txt"),
                     QStringLiteral("0 個のファイルを解凍しました（0 バイト）。")};
  for (int i = 2; i <= 300; ++i) report << QStringLiteral("新しいファイルを残しました: 資料/報告書_%1.txt").arg(i);
  fakes.archiver.result = 7;
  // The output ends with a newline, as the details text must not: the comparison below is with the
  // joined lines alone.
  fakes.archiver.output = report.join(u'\n') + u'\n';
  // Without this entry the archive would count as missing and the extraction would stop at another
  // box.
  fakes.attributes.values[QStringLiteral("/home/u/a.lzh")] = core::kAttributeArchive;
  main.txtinputfile->setText(QStringLiteral("/home/u/a.lzh"));
  main.txtoutputfile->setText(QStringLiteral("/home/u/out/"));

  // Copies are kept outside the callback so they can be checked after the box has closed.
  SeenBox seen;
  QString informative;
  QString detailed;
  whenModal([&](QWidget* box) {
    seen = describeBox(box);
    informative = qobject_cast<QMessageBox*>(box)->informativeText();
    detailed = qobject_cast<QMessageBox*>(box)->detailedText();
    pressButton(box, QStringLiteral("OK"));
  });
  main.cmdunpress->click();
  EXPECT_EQ(pendingModalSteps(), 0);
  EXPECT_EQ(seen.title, QStringLiteral("エラー"));
  EXPECT_EQ(seen.text, QStringLiteral("正しく処理されませんでした。"));
  EXPECT_EQ(informative, QStringLiteral("300 個のファイルを処理できませんでした。1 個目は「新しいファイルを残しました: "
                                        "資料/報告書_1.txt」です。"));
  EXPECT_EQ(detailed, report.join(u'\n'));
}

// The real Open dialog, shown once: its title, its two filters, and what
// each of them shows.
TEST(FrmpexraOpenDialog, PicksAFileOrChangesNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The .lzh names differ in case and two files have other endings, so the two filters must give
  // different lists.
  for (const char* name : {"a.lzh", "B.LZH", "c.txt", "README"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The current directory belongs to the whole process, so it is put back at the end for later
  // tests.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(folder.path());  // where the dialog opens without a directory of its own

  FakeServices fakes;
  platform::QtOpenDialog dialogs;
  ui::Forms forms{{fakes.boxes, fakes.inputs, dialogs, fakes.keys, fakes.attributes, fakes.helpFiles, fakes.program,
                   fakes.end, fakes.archiver}};
  ui::frmpexra& main = forms.main();
  main.show();

  QString title;
  QStringList filters;
  int preselected = -1;
  QStringList shownFirst, shownSecond;
  QString folderType;
  bool columnsFit = false;
  // Reads the names in the dialog's list, trying up to 250 times with 20 ms between, about 5
  // seconds. It stops at the first result that is not empty.
  const auto listed = [](QFileDialog* dialog) {
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QStringList names;
    for (int wait = 0; wait < 250 && names.isEmpty(); ++wait) {
      QTest::qWait(20);  // the dialog reads the folder in the background
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    }
    // The model's order is not under test. This sort is case-sensitive, so capitals come first:
    // B.LZH, README, a.lzh, c.txt.
    names.sort();
    return names;
  };
  whenModal([&](QWidget* box) {
    auto* dialog = qobject_cast<QFileDialog*>(box);
    // Closing the unknown box lets the blocked click return, so the test fails and does not hang.
    if (dialog == nullptr) {
      ADD_FAILURE() << "no file dialog";
      box->close();
      return;
    }
    title = dialog->windowTitle();
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; i < combo->count(); ++i) filters << combo->itemText(i);
    preselected = combo->currentIndex();
    shownFirst = listed(dialog);
    // The detail view's words are Japanese and its columns wide enough.
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = qobject_cast<QFileSystemModel*>(details->model());
    ASSERT_NE(files, nullptr);
    // The test folder holds only files, so its parent is read instead: that is sure to contain at
    // least one folder, the test folder itself.
    const QModelIndex parent = files->index(QDir(folder.path()).absolutePath() + QStringLiteral("/.."));
    // The parent is also loaded in the background, so this polls until a folder's type text, in
    // column 2, is there.
    for (int wait = 0; wait < 250 && folderType.isEmpty(); ++wait) {
      QTest::qWait(20);
      for (int row = 0; row < files->rowCount(parent); ++row)
        if (files->isDir(files->index(row, 0, parent))) folderType = files->index(row, 2, parent).data().toString();
    }
    columnsFit = true;
    // Column 0, the name, is left out. The others must be wider than their header text, or the
    // Japanese words would be cut off.
    for (int column = 1; column < 4; ++column) {
      const QString header = details->model()->headerData(column, Qt::Horizontal).toString();
      columnsFit =
          columnsFit && details->header()->sectionSize(column) > details->fontMetrics().horizontalAdvance(header);
    }
    combo->setCurrentIndex(1);
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is sent by hand to make the dialog apply the filter.
    emit combo->activated(1);
    // The old list is not empty and would satisfy the polling at once, so the new filter gets time
    // to work first.
    QTest::qWait(50);
    shownSecond = listed(dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("B.LZH"));
    QTest::keyClick(name, Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();  // fails below rather than hangs
  });
  main.cmdinputselect->click();

  EXPECT_EQ(title, QStringLiteral("テキストファイル選択"));
  EXPECT_EQ(filters, (QStringList{"圧縮ファイル(*.lzh)", "すべてのファイル(*.*)"}));
  EXPECT_EQ(preselected, 0);
  EXPECT_EQ(folderType, QStringLiteral("フォルダー"));
  EXPECT_TRUE(columnsFit);
  // The *.lzh filter must also match B.LZH.
  EXPECT_EQ(shownFirst, (QStringList{"B.LZH", "a.lzh"}));
  EXPECT_EQ(shownSecond, (QStringList{"B.LZH", "README", "a.lzh", "c.txt"}));
  const QString folderPath = QDir(folder.path()).absolutePath();
  EXPECT_EQ(main.txtinputfile->text(), folderPath + QStringLiteral("/B.LZH"));
  EXPECT_EQ(main.txtoutputfile->text(), folderPath + u'/');

  // A cancelled dialog must leave both fields alone, including an output typed after the first
  // pick.
  main.txtoutputfile->setText(QStringLiteral("/typed/"));
  whenModal([](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); });
  main.cmdinputselect->click();
  EXPECT_EQ(main.txtinputfile->text(), folderPath + QStringLiteral("/B.LZH"));
  EXPECT_EQ(main.txtoutputfile->text(), QStringLiteral("/typed/"));
  EXPECT_EQ(pendingModalSteps(), 0);

  // Must come before folder is destroyed at the end of the test, so the process does not stay in a
  // deleted directory.
  QDir::setCurrent(previous);
}

}  // namespace
