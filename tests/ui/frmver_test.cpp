/*
 * Checks the version window's look and how it is opened and closed. The fixture runs the main
 * window's Form_Load first, and the tests then open the version window through the mnuver menu
 * action. One window object serves the whole run: OK, Enter, Escape and a close request only hide
 * it, and the menu shows the same one again. Its look is checked twice, through widget properties
 * and through pixels of a rendered image.
 */
#include "ui/frmver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "pexra/fake_services.h"
#include "ui/forms.h"
#include "ui/frmpexra.h"

namespace {

using namespace testsupport;

// fakes must precede forms, and main and ver are references into forms, so the order of the
// members matters.
class FrmverTest : public ::testing::Test {
 protected:
  FakeServices fakes;
  ui::Forms forms{fakes.services()};
  ui::frmpexra& main = forms.main();
  ui::frmver& ver = forms.ver();

  FrmverTest() { main.Form_Load(); }  // no command line: fills the label, shows the main window
};

// Reads the colour from the widget's own palette, so a label without a special colour gives the
// application's default.
QColor colour(QWidget* widget, QPalette::ColorRole role) { return widget->palette().color(role); }

TEST_F(FrmverTest, ShowsTheVersionCommentInAGreenFrame) {
  EXPECT_TRUE(ver.isHidden()) << "made at start, shown only by バージョン";
  EXPECT_EQ(ver.windowTitle(), QStringLiteral("PEXRA"));
  EXPECT_FALSE(ver.windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(ver.geometry(), QRect(184, 181, 206, 105));
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  EXPECT_EQ(ver.minimumSize(), ver.maximumSize());

  struct Text {
    QLabel* label;
    QString text;
    QPoint place;
    QColor colour;
  };
  const QColor dark(0, 64, 0);
  const QColor plain = QApplication::palette().color(QPalette::WindowText);
  // The rows for Label4 and Label3 take their expected text from the labels themselves. For those
  // two only the check for empty text says anything about the wording.
  const Text texts[] = {
      {ver.Label1, "ﾊﾞｰｼﾞｮﾝ情報", {56, 8}, plain},
      {ver.lblversion, "PEXRA Ver1.10 97-09-16", {32, 32}, dark},
      {ver.Label4, ver.Label4->text(), {24, 48}, plain},
      {ver.Label3, ver.Label3->text(), {48, 64}, dark},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.label->objectName().toStdString());
    EXPECT_FALSE(t.label->text().isEmpty());
    EXPECT_EQ(t.label->text(), t.text);
    EXPECT_EQ(t.label->pos(), t.place);
    EXPECT_EQ(t.label->size(), t.label->sizeHint()) << "sized to its text";
    EXPECT_EQ(colour(t.label, QPalette::WindowText), t.colour);
    // autoFillBackground must be true for Label1 and false for the other three.
    EXPECT_EQ(t.label->autoFillBackground(), t.label == ver.Label1) << "only the title is opaque";
    EXPECT_LE(t.label->geometry().right(), 206);
  }
  EXPECT_EQ(ver.Label1->font().pointSizeF(), 11.25);
  EXPECT_FALSE(ver.Label1->font().bold());
  EXPECT_EQ(ver.lblversion->font().pointSizeF(), 9.0);
  EXPECT_TRUE(ver.lblversion->font().bold());
  // Each label has its own font, so each is asked for a Japanese glyph.
  for (QLabel* label : {ver.Label1, ver.lblversion, ver.Label4, ver.Label3})
    EXPECT_TRUE(QFontMetrics(label->font()).inFont(u'情'))
        << "Japanese renders in " << QFontInfo(label->font()).family().toStdString();

  EXPECT_EQ(ver.cmdok->text(), QStringLiteral("OK"));
  EXPECT_EQ(ver.cmdok->geometry(), QRect(72, 80, 49, 20));

  // What the window shows: white, the title on light green, the frame's four
  // two-pixel lines in green.
  const QImage shown = ver.grab().toImage();
  struct Pixel {
    const char* what;
    QPoint at;
    QColor colour;
  };
  const QColor green(0, 192, 0);
  // The frame runs from (16, 24) to (193, 81). Both pixels of each line are probed, and the row
  // under the top line must be white again, so a thicker line would fail. The bottom line is read
  // at x = 150 because the OK button covers x 72 to 120 at that height.
  const Pixel pixels[] = {
      {"background", {200, 100}, Qt::white},
      {"inside the frame", {180, 40}, Qt::white},
      {"title", ver.Label1->pos(), QColor(192, 255, 192)},
      {"top line", {100, 24}, green},
      {"top line, second pixel", {100, 25}, green},
      {"below the top line", {100, 26}, Qt::white},
      {"bottom line", {150, 80}, green},
      {"bottom line, second pixel", {150, 81}, green},
      {"left line", {16, 50}, green},
      {"left line, second pixel", {17, 50}, green},
      {"right line", {192, 50}, green},
      {"right line, second pixel", {193, 50}, green},
      {"top left corner", {16, 24}, green},
      {"bottom right corner", {193, 81}, green},
  };
  for (const Pixel& p : pixels) {
    EXPECT_EQ(shown.pixelColor(p.at), p.colour) << p.what;
  }
}

TEST_F(FrmverTest, OkHidesTheWindowAndバージョンShowsTheSameOneAgain) {
  main.mnuver->trigger();
  ASSERT_TRUE(ver.isVisible());
  // No modal widget may be active, so the main window stays usable while this one is open.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "modeless";
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(main.cmdpress->isEnabled());

  ver.cmdok->click();
  EXPECT_FALSE(ver.isVisible());
  EXPECT_TRUE(main.isVisible());

  // The second trigger comes while the window is already visible; it must neither hide it nor make
  // another.
  main.mnuver->trigger();
  main.mnuver->trigger();
  EXPECT_TRUE(ver.isVisible());
  EXPECT_EQ(&forms.ver(), &ver);
  EXPECT_EQ(ver.geometry(), QRect(184, 181, 206, 105));
  EXPECT_EQ(ver.lblversion->text(), QStringLiteral("PEXRA Ver1.10 97-09-16"));
  // Each comparison adds 0 or 1, so the sum counts the top-level windows of that name, hidden ones
  // included.
  int windows = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) windows += widget->objectName() == QStringLiteral("frmver");
  EXPECT_EQ(windows, 1);

  // A close request from the desktop does what OK does.
  EXPECT_FALSE(ver.close());
  // close() returned false because the close event was refused, yet the window is gone from the
  // screen. Hiding it keeps the object for the next time.
  EXPECT_FALSE(ver.isVisible());
}

TEST_F(FrmverTest, EnterAndEscapeHideTheWindowAsOkDoes) {
  // Each pass opens the window again, since the key before it has hidden it.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    main.mnuver->trigger();
    QApplication::setActiveWindow(&ver);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ver));
    // Because OK has the focus, the user can dismiss the window with a key at once. Escape is sent
    // to the button as well and must still hide the window.
    EXPECT_EQ(QApplication::focusWidget(), ver.cmdok);
    QTest::keyClick(ver.cmdok, key);
    EXPECT_FALSE(ver.isVisible()) << key;
  }
}

}  // namespace
