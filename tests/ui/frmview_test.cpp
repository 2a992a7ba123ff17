#include "ui/frmview.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "pexra/fake_services.h"

namespace {

using namespace testsupport;

class FrmviewTest : public ::testing::Test {
 protected:
  FakeServices fakes;
  ui::Forms forms{fakes.services()};
  ui::frmview& view = forms.view();

  QScrollBar* verticalBar() { return view.findChild<QScrollArea*>()->verticalScrollBar(); }
  static QString lines(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << QStringLiteral("line %1").arg(i);
    return list.join(u'\n');
  }
};

TEST_F(FrmviewTest, IsLaidOutAsAFixedWindowWithoutControlBox) {
  EXPECT_EQ(view.windowTitle(), QStringLiteral("閲覧 （画面からはみ出るときは、下端をﾄﾞﾗｯｸﾞして下さい。）"));
  EXPECT_EQ(view.geometry(), QRect(47, 52, 508, 306));
  EXPECT_EQ(view.cmdclose->text(), QStringLiteral("閉じる"));
  EXPECT_EQ(view.cmdclose->mapTo(&view, QPoint(0, 0)), QPoint(456, 0));
  EXPECT_EQ(view.cmdclose->size(), QSize(49, 25));
  EXPECT_EQ(view.lblview->x(), 8);
  EXPECT_EQ(view.lblview->width(), 481);
  EXPECT_FALSE(view.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(view.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(view.lblview->font().fixedPitch());
}

TEST_F(FrmviewTest, ANewListingReplacesTheTextAndTheLabelFollowsItsHeight) {
  view.showListing(lines(10));
  ASSERT_TRUE(view.isVisible());
  const int tall = view.lblview->height();
  view.setGeometry(100, 120, 508, 306);
  view.showListing(lines(2));
  EXPECT_EQ(view.lblview->text(), lines(2));
  EXPECT_LT(view.lblview->height(), tall);
  EXPECT_EQ(view.geometry(), QRect(100, 120, 508, 306)) << "a shown window keeps its place";

  view.showListing(QString());
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.lblview->text(), QString());
}

TEST_F(FrmviewTest, ALongLineWrapsInsideTheLabel) {
  view.showListing(QStringLiteral("short"));
  const int oneLine = view.lblview->height();
  view.showListing(QString(40, u'x').append(u' ').repeated(5));
  EXPECT_GT(view.lblview->height(), oneLine * 2);
  EXPECT_EQ(view.lblview->width(), 481);
}

TEST_F(FrmviewTest, AScrollBarShowsOnlyWhenTheListingIsTallerThanTheWindow) {
  view.showListing(lines(5));
  QTest::qWait(0);
  EXPECT_FALSE(verticalBar()->isVisible());
  view.showListing(lines(200));
  QTest::qWait(0);
  EXPECT_TRUE(verticalBar()->isVisible());
  EXPECT_GT(verticalBar()->maximum(), 0);
  EXPECT_GE(verticalBar()->mapTo(&view, QPoint(0, 0)).y(), 25) << "no part of the bar under the close button";
  view.showListing(lines(5));
  QTest::qWait(0);
  EXPECT_FALSE(verticalBar()->isVisible());
}

TEST_F(FrmviewTest, CloseHidesTheWindowOutsideShellModesView) {
  view.showListing(QStringLiteral("a"));
  forms.module1().viewonly = 0;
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

}  // namespace
