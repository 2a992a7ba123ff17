/*
 * Drives the listing window through real Qt events and checks its layout, scrolling, focus,
 * copying and closing. A listing goes in through showListing. After that, lblview->text() gives
 * the whole of it, while the widget's document holds only the portion laid out so far, which grows
 * as the reader moves towards the end. The viewonly value in module1 decides whether closing hides
 * the window or ends the program, so the closing tests set it before they trigger the close.
 * Ending the program shows up here as a ProgramEnded exception.
 */
#include "ui/frmview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "pexra/fake_services.h"
#include "ui/listing_text.h"

namespace {

using namespace testsupport;

// The members depend on their order: forms is built from the services of fakes, and view refers to
// a window that forms gives out. C++ initialises them top to bottom, so moving one up would use
// another before it exists.
class FrmviewTest : public ::testing::Test {
 protected:
  FakeServices fakes;
  ui::Forms forms{fakes.services()};
  ui::frmview& view = forms.view();

  QScrollBar* verticalBar() { return view.lblview->verticalScrollBar(); }
  static QString lines(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << QStringLiteral("line %1").arg(i);
    return list.join(u'\n');
  }
  // Shows a listing in the active window, as a user sees it.
  void showActive(const QString& listing) {
    // Must come before the activation, as only a visible window can become active. The assertion
    // needs a function returning void, which is why this helper returns nothing.
    view.showListing(listing);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  }
  // Sends the key straight to the target, whichever widget holds the focus, then lets the event
  // loop run. Checks on the scroll bar or on laidOut can follow at once.
  void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, key, modifiers);
    // The view is painted, and a portion that it asks for comes in.
    QTest::qWait(0);
    // A second round, because work queued during the first may only be handled in the next.
    QTest::qWait(0);
  }
};

TEST_F(FrmviewTest, IsLaidOutAsAFixedWindowWithoutControlBox) {
  EXPECT_EQ(view.windowTitle(), QStringLiteral("閲覧 （画面からはみ出るときは、下端をﾄﾞﾗｯｸﾞして下さい。）"));
  EXPECT_EQ(view.geometry(), QRect(47, 52, 508, 306));
  EXPECT_EQ(view.cmdclose->text(), QStringLiteral("閉じる"));
  EXPECT_EQ(view.cmdclose->mapTo(&view, QPoint(0, 0)), QPoint(456, 0));
  EXPECT_EQ(view.cmdclose->size(), QSize(49, 25));
  view.showListing(lines(200));
  QTest::qWait(0);
  EXPECT_EQ(view.lblview->viewport()->mapTo(&view, QPoint(0, 0)), QPoint(8, 0));
  // The text runs from x = 8 to 8 + 481 = 489, which leaves 19 of the window's 508 pixels for the
  // bar. The 200 lines above are there to make the bar appear.
  EXPECT_EQ(view.lblview->viewport()->width(), 481) << "the lines keep the label's width beside the bar";
  EXPECT_FALSE(view.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(view.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(view.lblview->font().fixedPitch());
  EXPECT_TRUE(view.lblview->isReadOnly());
}

TEST_F(FrmviewTest, ANewListingReplacesTheTextAndStartsAtItsTop) {
  view.showListing(lines(300));
  // Scroll position, cursor and window place are all moved away from their defaults first.
  // Otherwise the checks after the second listing would pass even if nothing had been reset or
  // kept.
  verticalBar()->setValue(verticalBar()->maximum());
  view.lblview->moveCursor(QTextCursor::End);
  view.setGeometry(100, 120, 508, 306);
  view.showListing(lines(250));
  EXPECT_EQ(view.lblview->text(), lines(250));
  EXPECT_EQ(view.lblview->toPlainText(), lines(250));
  EXPECT_EQ(verticalBar()->value(), 0) << "the header in view";
  EXPECT_EQ(view.lblview->textCursor().position(), 0);
  EXPECT_EQ(view.geometry(), QRect(100, 120, 508, 306)) << "a shown window keeps its place";

  // An empty listing still leaves the window open and clears the old text.
  view.showListing(QString());
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.lblview->toPlainText(), QString());
}

TEST_F(FrmviewTest, ALongLineWrapsAtTheLabelsWidth) {
  // Five runs of 40 letters and a space make one line of 205 characters with places to break.
  // Without wrapping it would count as a single layout line.
  view.showListing(QString(40, u'x').append(u' ').repeated(5));
  QTest::qWait(0);
  // A plain text edit lays out its blocks only when they are needed, so painting comes before the
  // line count is read.
  view.lblview->viewport()->repaint();
  const QTextBlock block = view.lblview->document()->firstBlock();
  ASSERT_NE(block.layout(), nullptr);
  EXPECT_GE(block.layout()->lineCount(), 3);
  EXPECT_LE(block.layout()->boundingRect().width(), 481);
}

TEST_F(FrmviewTest, AScrollBarShowsOnlyWhenTheListingIsTallerThanTheWindow) {
  view.showListing(lines(5));
  QTest::qWait(0);
  EXPECT_FALSE(verticalBar()->isVisible());
  view.showListing(lines(200));
  QTest::qWait(0);
  EXPECT_TRUE(verticalBar()->isVisible());
  EXPECT_GT(verticalBar()->maximum(), 0);
  // The button starts at y = 0 and is 25 high, so it covers rows 0 to 24 and the bar may begin at
  // row 25.
  EXPECT_GE(verticalBar()->mapTo(&view, QPoint(0, 0)).y(), 25) << "no part of the bar under the close button";
  // Going back to a short listing shows that the bar also disappears again, not only that it
  // starts hidden.
  view.showListing(lines(5));
  QTest::qWait(0);
  EXPECT_FALSE(verticalBar()->isVisible());
}

TEST_F(FrmviewTest, TheTextTakesTheFocusAfterCloseAndScrollsByTheUsualKeys) {
  showActive(lines(500));
  EXPECT_EQ(QApplication::focusWidget(), view.cmdclose) << "閉じる holds the focus when the window opens";
  // The keys that move through the text work from 閉じる too.
  press(view.cmdclose, Qt::Key_PageDown);
  EXPECT_GT(verticalBar()->value(), 0);
  press(view.cmdclose, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(verticalBar()->value(), 0);

  press(view.cmdclose, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), view.lblview);
  press(view.lblview, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(verticalBar()->value(), verticalBar()->maximum());
  press(view.lblview, Qt::Key_PageUp);
  EXPECT_LT(verticalBar()->value(), verticalBar()->maximum());
  const int before = verticalBar()->value();
  press(view.lblview, Qt::Key_Up);
  press(view.lblview, Qt::Key_Up);
  // Page Up may leave the cursor anywhere in the view, and Up scrolls only once the cursor passes
  // the top line. With the two presses above this makes 42 steps, more than fit in 306 pixels when
  // a line is taller than about 7.
  for (int i = 0; i < 40; ++i) press(view.lblview, Qt::Key_Up);
  EXPECT_LT(verticalBar()->value(), before);
  press(view.lblview, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), view.cmdclose) << "the tab order goes round";
}

TEST_F(FrmviewTest, TheTextCanBeSelectedAndCopied) {
  showActive(QStringLiteral("一覧の一行目\nsecond line\nthird"));
  // By mouse: a drag over the first line's start.
  QWidget* area = view.lblview->viewport();
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(1, 5));
  // A move is not caused by a button, hence NoButton, but LeftButton is given as held down.
  // Without that the widget would take it for a plain move and select nothing.
  QMouseEvent drag(QEvent::MouseMove, QPointF(40, 5), area->mapToGlobal(QPointF(40, 5)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(area, &drag);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
  EXPECT_TRUE(view.lblview->textCursor().selectedText().startsWith(QStringLiteral("一覧")));

  view.lblview->setFocus();
  press(view.lblview, Qt::Key_Home, Qt::ControlModifier);
  // From the start of the first line, Shift+Down selects up to the start of the second, so the
  // copied text includes the line break.
  press(view.lblview, Qt::Key_Down, Qt::ShiftModifier);
  press(view.lblview, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("一覧の一行目\n"));

  press(view.lblview, Qt::Key_A, Qt::ControlModifier);
  press(view.lblview, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("一覧の一行目\nsecond line\nthird"));
}

TEST_F(FrmviewTest, EnterOnCloseAndEscapeAnywhereHideTheWindow) {
  forms.module1().viewonly = 0;
  showActive(QStringLiteral("a"));
  press(view.cmdclose, Qt::Key_Return);
  EXPECT_FALSE(view.isVisible());

  // Each way of closing hides the window, so it is shown afresh before the next one is tried.
  showActive(QStringLiteral("a"));
  press(view.cmdclose, Qt::Key_Escape);
  EXPECT_FALSE(view.isVisible());

  showActive(QStringLiteral("a"));
  view.lblview->setFocus();
  press(view.lblview, Qt::Key_Escape);
  EXPECT_FALSE(view.isVisible());
}

TEST_F(FrmviewTest, EscapeEndsTheProgramInShellModesView) {
  showActive(QStringLiteral("a"));
  forms.module1().viewonly = 1;
  try {
    QTest::keyClick(view.cmdclose, Qt::Key_Escape);
    // Reached only if Escape returns normally, for instance by just hiding the window.
    FAIL() << "the program did not end";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
}

TEST_F(FrmviewTest, CloseHidesTheWindowOutsideShellModesView) {
  view.showListing(QStringLiteral("a"));
  forms.module1().viewonly = 0;
  // Goes through the button's signal, unlike the test below, which calls the handler directly so
  // that the exception comes straight back to the try block.
  view.cmdclose->click();
  EXPECT_FALSE(view.isVisible());
  EXPECT_EQ(view.lblview->text(), QStringLiteral("a")) << "the text stays until the next listing";
  view.showListing(QStringLiteral("b"));
  EXPECT_TRUE(view.isVisible());
}

TEST_F(FrmviewTest, CloseEndsTheProgramInShellModesView) {
  view.showListing(QStringLiteral("a"));
  forms.module1().viewonly = 1;
  try {
    view.cmdclose_Click();
    FAIL() << "the program did not end";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
}

TEST_F(FrmviewTest, ACloseRequestFromTheDesktopDoesWhatTheButtonDoes) {
  view.showListing(QStringLiteral("a"));
  forms.module1().viewonly = 0;
  view.close();
  EXPECT_FALSE(view.isVisible());
}

// A listing of names of 65,000 control characters, each shown as "\x01":
// lines of 260,000 characters, 78 million in all (the archive that crashed
// the window had 1,100 such names; 300 keep the test light and still make
// many portions).
TEST_F(FrmviewTest, AListingOfHugeLinesIsShownInPiecesWithoutCrashing) {
  const QString name = QStringLiteral("\\x01").repeated(65000);
  QStringList listing{QStringLiteral(" 原サイズ  圧縮サイズ  比率  日付  時刻  方式  CRC  名前")};
  for (int i = 0; i < 300; ++i) listing << name;
  const QString text = listing.join(u'\n');
  showActive(text);
  view.grab();  // lays out and paints what is in view
  // The full text is kept even though the document, checked next, holds only part of it.
  EXPECT_EQ(view.lblview->text().size(), text.size());
  EXPECT_LT(view.lblview->laidOut(), text.size()) << "a bounded portion is laid out";
  EXPECT_LE(view.lblview->document()->characterCount(),
            ui::ListingText::kPortionChars + 2 * ui::ListingText::kPieceChars);
  EXPECT_TRUE(view.lblview->toPlainText().startsWith(listing.first()));
  // One line of 260,000 characters must be spread over several blocks. A block's length counts its
  // closing separator, hence the extra 1.
  for (QTextBlock block = view.lblview->document()->firstBlock(); block.isValid(); block = block.next())
    ASSERT_LE(block.length(), ui::ListingText::kPieceChars + 1);

  // Taken before the key press, as the baseline that the next portion must exceed.
  const qsizetype first = view.lblview->laidOut();
  view.lblview->setFocus();
  press(view.lblview, Qt::Key_End, Qt::ControlModifier);
  EXPECT_GT(view.lblview->laidOut(), first) << "the end of what is laid out brings the next portion";
  view.grab();
}

TEST_F(FrmviewTest, AListingOfMoreLinesThanAPortionShowsItsBeginningAndTheRestOnDemand) {
  // 1,000 lines beyond one portion, so the first display must stop short and a single further
  // portion can be seen to complete it.
  const int count = static_cast<int>(ui::ListingText::kPortionLines) + 1000;
  const QString text = lines(count);
  showActive(text);
  // The lines are short, so the limit on lines is met before the one on characters, and each line
  // fills exactly one block.
  EXPECT_EQ(view.lblview->document()->blockCount(), ui::ListingText::kPortionLines);
  EXPECT_EQ(view.lblview->document()->firstBlock().text(), QStringLiteral("line 0"));
  press(view.cmdclose, Qt::Key_End, Qt::ControlModifier);
  // The count includes line breaks, so it equals the size of the joined text once everything is
  // laid out.
  EXPECT_EQ(view.lblview->laidOut(), text.size());
  EXPECT_EQ(view.lblview->toPlainText(), text) << "nothing lost or doubled at the portion's edge";
}

}  // namespace
