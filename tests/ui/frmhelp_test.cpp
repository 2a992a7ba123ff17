/*
 * Drives the help window through the main window's help command, with the lines of the help file
 * supplied by a fake. The tests check the text, the list of headings in 【】, and how choosing a
 * heading selects it and moves the view. Page-down keystrokes pass through a fake that first
 * records the state of the window and then sends the real key, so a test can compare the moment
 * before paging with the result. Positions are counted in the window's text, where a line end is
 * CR LF and takes two characters, while blocks are counted in the text box. Other tests cover
 * hiding, discarding and reopening the window.
 */
#include "ui/frmhelp.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <functional>

#include "core/helptopics.h"
#include "pexra/fakes.h"
#include "pexra/modal_driver.h"
#include "platform/qt_keystroke.h"
#include "platform/qt_message_box.h"
#include "ui/forms.h"
#include "ui/frmpexra.h"

namespace {

using namespace testsupport;

// Filler lines, by default without a heading, used to push the next heading a known number of
// lines down.
QStringList body(int count, const QString& line = QStringLiteral("本文の行です。")) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << line;
  return lines;
}

// Three topics: the first two on the first page, the third far below it.
QStringList threeTopics() {
  return QStringList{QStringLiteral("【一】")} + body(3) + QStringList{QStringLiteral("【二】")} + body(80) +
         QStringList{QStringLiteral("【三】")} + body(80);
}

// What the help window looked like when the page-down keystroke went out.
struct AtKeystroke {
  // The start values of -1 cannot come from a real window, so a test that reads them without a
  // keystroke fails instead of matching a position 0.
  qsizetype selstart = -1;
  qsizetype sellength = -1;
  int scroll = -1;
  int bottomBlock = -1;  // the line at the lower edge of the view
  QString focus;
};

// Uses the real message box and the real keystroke beside fakes for the rest, so the tests need a
// window that can really be active. The constructor puts a hook on the fake keystroke; the hook
// reads the window through forms, which exists by the time a key is sent.
class HelpWindowTest : public ::testing::Test {
 protected:
  HelpWindowTest() {
    keys.onPageDown = [this] {
      ui::frmhelp& window = forms.help();
      // The state has to be taken before the real key goes out, since paging moves both the view
      // and the caret. A later page down overwrites the record, so seen holds the latest one.
      seen = {window.selstart(), window.sellength(), scroll(), blockAt(window.txthelp->viewport()->height() - 1),
              focusName()};
      realKeys.sendPageDown();
    };
  }

  // The help command, as the main window's menu runs it.
  void runhelp(const std::optional<QStringList>& lines) {
    // The lines must be in place before the click, because the command reads the file at once.
    // nullopt stands for a missing file, an empty list for a file without lines.
    files.lines = lines;
    forms.main().mnuhelp_Click();
  }

  ui::frmhelp& help(const QStringList& lines) {
    runhelp(lines);
    return forms.help();
  }

  // Opens the window and makes it the active one, as a user would see it.
  ui::frmhelp& open(const QStringList& lines) {
    // Checks of the focus and real key events need the active window, so this waits for it. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    ui::frmhelp& window = help(lines);
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }

  void choose(int index) {
    QComboBox* list = forms.help().cmbhelp;
    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand. The index comes first, as the handler has to find the
    // new text in place.
    list->setCurrentIndex(index);
    emit list->activated(index);
  }

  int scroll() { return forms.help().txthelp->verticalScrollBar()->value(); }

  // An empty name means that no widget of the program has the focus.
  static QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
  }

  static QStringList listed(QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
  }

  // A line of the view, as a block of the text box.
  int blockAt(int y) { return forms.help().txthelp->cursorForPosition(QPoint(0, y)).blockNumber(); }
  // Coordinates are those of the viewport, so 0 is the upper edge and height - 1, as used in the
  // hook, the lower one.
  int topBlock() { return blockAt(0); }

  // Looks through the program's top-level widgets, hidden ones included. forms.help() could not
  // answer this, as it returns a reference and so has no way to say that there is no window.
  static bool helpWindowExists() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<ui::frmhelp*>(widget) != nullptr) return true;
    return false;
  }

  // A step still waiting here means that a box the test had prepared for never came up.
  void TearDown() override { EXPECT_EQ(pendingModalSteps(), 0); }

  platform::QtMessageBox boxes;
  platform::QtKeystroke realKeys;
  FakeInputBox inputs;
  FakeOpenDialog openDialog;
  FakeKeystroke keys;
  FakeAttributes attributes;
  FakeHelpFiles files;
  FakeProgramInfo program;
  FakeProgramEnd end;
  FakeArchiver archiver;
  ui::Forms forms{{boxes, inputs, openDialog, keys, attributes, files, program, end, archiver}};
  AtKeystroke seen;
};

TEST_F(HelpWindowTest, HelpCommandShowsTheWholeTextAndEveryHeading) {
  const QStringList lines{QStringLiteral("【始め】"), QStringLiteral("本文と【中】の話"), QStringLiteral("a\nb"),
                          QStringLiteral("【終わり】")};
  ui::frmhelp& window = help(lines);

  EXPECT_EQ(files.paths, QStringList{QStringLiteral("/opt/pexra/pexra.txt")});
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("ヘルプ"));
  // Each list entry gets CR LF after it, the last one too, while the bare line feed inside the
  // third entry stays as it is. The last heading therefore starts at 21 (6 + 10 + 5); in the text
  // box, where a line end is one character, the same place is 18.
  const QString text = QStringLiteral("【始め】\r\n本文と【中】の話\r\na\nb\r\n【終わり】\r\n");
  EXPECT_EQ(window.helptext(), text);
  EXPECT_EQ(window.txthelp->toPlainText(), QStringLiteral("【始め】\n本文と【中】の話\na\nb\n【終わり】\n"));
  // A heading in the middle of a line is listed like one that fills its line.
  EXPECT_EQ(listed(window.cmbhelp),
            QStringList({QStringLiteral("【始め】"), QStringLiteral("【中】"), QStringLiteral("【終わり】")}));
  EXPECT_EQ(window.cmbhelp->currentText(), QStringLiteral("【始め】"));
  // The scan leaves the last heading selected, counted with CR LF as two.
  EXPECT_EQ(window.selstart(), text.indexOf(QStringLiteral("【終わり】")));
  EXPECT_EQ(window.seltext(), QStringLiteral("【終わり】"));
  // Filling the window selects headings but must not page; that belongs to choosing a topic.
  EXPECT_EQ(keys.pageDowns, 0);
}

TEST_F(HelpWindowTest, EmptyHelpFileGivesAnEmptyWindow) {
  ui::frmhelp& window = help(QStringList{});
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.helptext(), QString());
  EXPECT_EQ(window.cmbhelp->count(), 0);
  EXPECT_EQ(window.cmbhelp->currentText(), QString());
}

TEST_F(HelpWindowTest, FirstShowingOpensAtTheTopWithTheFocusInTheTopicList) {
  ui::frmhelp& window = open(threeTopics());
  EXPECT_EQ(scroll(), 0);
  EXPECT_EQ(focusName(), QStringLiteral("cmbhelp"));
  EXPECT_EQ(window.seltext(), QStringLiteral("【三】"));
}

TEST_F(HelpWindowTest, HelpCommandAgainReadsTheFileAnewInTheSameWindow) {
  ui::frmhelp& window = open(threeTopics());
  // Moves the window off its first place, so that the equal position later shows that the second
  // help command did not place it anew.
  window.move(window.pos() + QPoint(40, 30));
  const QPoint place = window.pos();
  const QSize size = window.size();

  ui::frmhelp& again = help(QStringList{QStringLiteral("【新しい】"), QStringLiteral("本文")});
  EXPECT_EQ(&again, &window);
  // Two paths mean that the file was asked for again and not taken from the first reading.
  EXPECT_EQ(files.paths.size(), 2);
  EXPECT_EQ(listed(again.cmbhelp), QStringList{QStringLiteral("【新しい】")});
  EXPECT_EQ(again.helptext(), QStringLiteral("【新しい】\r\n本文\r\n"));
  EXPECT_EQ(again.pos(), place);
  EXPECT_EQ(again.size(), size);
}

TEST_F(HelpWindowTest, MissingHelpFileIsToldAndTouchesNoWindow) {
  SeenBox box;
  // Must be set up before the command: the box is modal, so runhelp does not return until this
  // step has pressed OK. What the box showed is copied out first, since it is gone afterwards.
  whenModal([&](QWidget* modal) {
    box = describeBox(modal);
    pressButton(modal, QStringLiteral("OK"));
  });
  runhelp(std::nullopt);
  EXPECT_EQ(box.text, QStringLiteral("pexra.txt が pexra と同じディレクトリに見つかりません。"));
  EXPECT_EQ(box.title, QStringLiteral("pexra"));
  EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  // The missing file must be noticed before a window is created.
  EXPECT_FALSE(helpWindowExists());
}

TEST_F(HelpWindowTest, MissingHelpFileLeavesAnOpenWindowAsItWas) {
  ui::frmhelp& window = open(threeTopics());
  const QString text = window.helptext();
  whenModal([](QWidget* modal) { pressButton(modal, QStringLiteral("OK")); });
  // The file goes missing between two help commands; the old text and its three headings must
  // survive.
  runhelp(std::nullopt);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.helptext(), text);
  EXPECT_EQ(window.cmbhelp->count(), 3);
}

TEST_F(HelpWindowTest, FirstTopicSelectsItsHeadingWithoutPaging) {
  ui::frmhelp& window = open(threeTopics());
  // Choosing the third topic first moves the caret and the view away, so the position 0 below is
  // the work of the second choice.
  choose(2);
  choose(0);
  EXPECT_EQ(keys.pageDowns, 1);  // from choosing the third topic only
  EXPECT_EQ(window.selstart(), 0);
  EXPECT_EQ(window.seltext(), QStringLiteral("【一】"));
  EXPECT_EQ(focusName(), QStringLiteral("txthelp"));
}

TEST_F(HelpWindowTest, LaterTopicSelectsItsHeadingThenPagesDownOnce) {
  ui::frmhelp& window = open(threeTopics());
  const QString text = window.helptext();

  // On the first page: the view still moves down one page, past the heading.
  QTest::keyClick(window.cmbhelp, Qt::Key_Down);  // the next entry, as a user picks it
  // This ASSERT guards the checks that follow, since seen is filled only by a page down.
  ASSERT_EQ(keys.pageDowns, 1);
  EXPECT_EQ(seen.selstart, text.indexOf(QStringLiteral("【二】")));
  // 【二】 is three characters long with its brackets.
  EXPECT_EQ(seen.sellength, 3);
  EXPECT_EQ(seen.scroll, 0);
  EXPECT_EQ(seen.focus, QStringLiteral("txthelp"));
  ASSERT_GT(seen.bottomBlock, 10);
  EXPECT_GE(topBlock(), seen.bottomBlock - 1);  // the old view's last line or the one above it
  EXPECT_LE(topBlock(), seen.bottomBlock);
  EXPECT_EQ(window.sellength(), 0);  // the caret went with the view

  // Far below: brought in at the lower edge, then paged up to the top line.
  choose(2);
  ASSERT_EQ(keys.pageDowns, 2);
  EXPECT_EQ(seen.selstart, text.indexOf(QStringLiteral("【三】")));
  EXPECT_EQ(seen.sellength, 3);
  EXPECT_GT(seen.scroll, 0);
  EXPECT_EQ(topBlock(), 85);  // the heading's line
  EXPECT_EQ(window.sellength(), 0);
}

TEST_F(HelpWindowTest, TopicClickedInTheDropDownListComesIntoView) {
  ui::frmhelp& window = open(threeTopics());
  window.cmbhelp->showPopup();
  QAbstractItemView* view = window.cmbhelp->view();
  // The list opens in a window of its own, which must be on the screen before a click can reach
  // it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  // visualRect gives viewport coordinates, so the click goes to the viewport and not to the view
  // around it.
  const QPoint row = view->visualRect(view->model()->index(2, 0)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
  // The list closes a moment after the click, so the check is repeated until it holds or time runs
  // out.
  QTRY_VERIFY(!view->isVisible());
  EXPECT_EQ(keys.pageDowns, 1);
  EXPECT_EQ(seen.selstart, window.helptext().indexOf(QStringLiteral("【三】")));
  EXPECT_EQ(topBlock(), 85);
  EXPECT_EQ(focusName(), QStringLiteral("txthelp"));
}

TEST_F(HelpWindowTest, TopicNotInTheTextLeavesTheCaretAtTheStart) {
  ui::frmhelp& window = open(threeTopics());
  // Puts the caret and the view far down first, so that the zeros below show a return to the
  // start.
  choose(2);
  window.cmbhelp->setEditText(QStringLiteral("【無い】"));
  // The handler is called directly, with a text that matches no heading. One page down comes from
  // choosing the third topic, the second from here.
  window.cmbhelp_Click();
  EXPECT_EQ(keys.pageDowns, 2);  // not the first entry, so the page down follows
  EXPECT_EQ(seen.selstart, 0);
  EXPECT_EQ(seen.sellength, 0);
  EXPECT_EQ(seen.scroll, 0);
}

TEST_F(HelpWindowTest, TopicGoesToTheFirstPlaceItsTextStands) {
  ui::frmhelp& window = open(QStringList{QStringLiteral("【一】"), QStringLiteral("詳しくは【二】を見よ。")} +
                             body(40) + QStringList{QStringLiteral("【二】")});
  ASSERT_EQ(window.cmbhelp->count(), 3);
  choose(2);  // the heading 【二】: the mention in the paragraph comes first
  EXPECT_EQ(seen.selstart, window.helptext().indexOf(QStringLiteral("【二】")));
  // The first line takes 5 characters with its line end, and 詳しくは four more, so the mention starts
  // at 9. The search goes by the text of the entry, not by its place in the list.
  EXPECT_EQ(seen.selstart, 9);
}

TEST_F(HelpWindowTest, HeadingsSpanningLinesAndFarIntoTheTextAreSelectedExactly) {
  // More than 32767 characters in front, and a line end inside the heading.
  QStringList lines = QStringList{QStringLiteral("【始め】")} + body(3000, QStringLiteral("0123456789"));
  // The heading begins in one list entry and ends in the next, so the CR LF between them becomes
  // part of it.
  lines << QStringLiteral("【遠く") << QStringLiteral("の見出し】") << QStringLiteral("本文");
  ui::frmhelp& window = open(lines);
  const QString entry = QStringLiteral("【遠く\r\nの見出し】");
  ASSERT_EQ(window.cmbhelp->itemText(1), entry);

  choose(1);
  const qsizetype at = window.helptext().indexOf(entry);
  // The heading starts at 36006: 6 characters for the first line and 3000 lines of 12. That is
  // beyond the range of a signed 16-bit number, which is the point of the long text.
  ASSERT_GT(at, 32767);
  EXPECT_EQ(seen.selstart, at);
  // Ten characters, with the line end inside counted as two although the text box holds it as one.
  EXPECT_EQ(seen.sellength, entry.size());
}

TEST_F(HelpWindowTest, TypingIntoTheTopicFieldDoesNothing) {
  ui::frmhelp& window = open(threeTopics());
  const qsizetype start = window.selstart();
  window.cmbhelp->setFocus();
  window.cmbhelp->lineEdit()->clear();
  // The whole heading is sent as the text of one key event, with no key code of its own.
  QTest::sendKeyEvent(QTest::Click, window.cmbhelp->lineEdit(), Qt::Key_unknown, QStringLiteral("【三】"),
                      Qt::NoModifier);
  ASSERT_EQ(window.cmbhelp->currentText(), QStringLiteral("【三】"));
  QTest::keyClick(window.cmbhelp->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(keys.pageDowns, 0);
  // The typed text equals a real heading, and Return is pressed, yet neither the selection nor the
  // list may change.
  EXPECT_EQ(window.selstart(), start);
  EXPECT_EQ(window.cmbhelp->count(), 3);
}

TEST_F(HelpWindowTest, TextBoxIsReadOnly) {
  ui::frmhelp& window = open(threeTopics());
  window.txthelp->setFocus();
  QTest::keyClicks(window.txthelp, QStringLiteral("abc"));
  QTest::keyClick(window.txthelp, Qt::Key_Delete);
  // replace works in place, so it is done on a copy; the copy then has the line ends of the text
  // box.
  EXPECT_EQ(window.txthelp->toPlainText(),
            QString(window.helptext()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(HelpWindowTest, CloseButtonHidesAndTheNextHelpShowsTheFileAnew) {
  ui::frmhelp& window = open(threeTopics());
  // The button hides the window and keeps the object, which is why the next help command returns
  // the same address.
  QTest::mouseClick(window.cmdclose, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());

  ui::frmhelp& again = help(QStringList{QStringLiteral("【改訂】")});
  EXPECT_EQ(&again, &window);
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(listed(again.cmbhelp), QStringList{QStringLiteral("【改訂】")});
}

TEST_F(HelpWindowTest, EnterOnCloseAndEscapeAnywhereHideTheWindow) {
  struct Case {
    const char* what;
    // A function and not a widget pointer, because the table is built before the window is opened.
    std::function<QWidget*(ui::frmhelp&)> focus;
    Qt::Key key;
  };
  const Case cases[] = {
      {"Enter on 閉じる", [](ui::frmhelp& w) -> QWidget* { return w.cmdclose; }, Qt::Key_Return},
      {"Escape on 閉じる", [](ui::frmhelp& w) -> QWidget* { return w.cmdclose; }, Qt::Key_Escape},
      {"Escape in the text", [](ui::frmhelp& w) -> QWidget* { return w.txthelp; }, Qt::Key_Escape},
      {"Escape in the topic list", [](ui::frmhelp& w) -> QWidget* { return w.cmbhelp; }, Qt::Key_Escape},
  };
  for (const Case& c : cases) {
    // The last turn left the window hidden, so it is opened and made active again for each case.
    ui::frmhelp& window = open(threeTopics());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* target = c.focus(window);
    target->setFocus();
    // The key goes to the widget that really has the focus, as a key press by the user would.
    QTest::keyClick(QApplication::focusWidget(), c.key);
    EXPECT_FALSE(window.isVisible()) << c.what;
    EXPECT_TRUE(helpWindowExists()) << c.what << ": hidden, as 閉じる does, not discarded";
  }
}

TEST_F(HelpWindowTest, TitleBarCloseDiscardsTheWindowAndTheNextHelpCreatesIt) {
  // A QPointer turns null when its object is deleted, whereas a plain reference could not be
  // checked after the close.
  QPointer<ui::frmhelp> first = &open(threeTopics());
  first->close();
  // The window is deleted through a deferred event, and no event loop runs here to deliver it, so
  // it is sent by hand before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(helpWindowExists());

  ui::frmhelp& again = help(QStringList{QStringLiteral("【再び】")});
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(listed(again.cmbhelp), QStringList{QStringLiteral("【再び】")});
}

TEST_F(HelpWindowTest, ControlsCarryTheirCaptions) {
  ui::frmhelp& window = help(threeTopics());
  EXPECT_EQ(window.Label1->text(), QStringLiteral("見たい項目を選択して下さい。"));
  EXPECT_EQ(window.cmdclose->text(), QStringLiteral("閉じる"));
  EXPECT_TRUE(window.txthelp->font().fixedPitch());
}

}  // namespace
