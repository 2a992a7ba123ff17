// The help text that ships beside the program.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "core/helpcommand.h"
#include "core/version.h"
#include "pexra/fakes.h"
#include "platform/cp932.h"
#include "platform/help_file.h"
#include "platform/qt_keystroke.h"
#include "ui/forms.h"
#include "ui/frmhelp.h"
#include "ui/frmpexra.h"

namespace {

using namespace testsupport;

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

const QString kSource = QStringLiteral(PEXRA_SOURCE_DIR "/data/pexra.txt");

TEST(HelpText, IsCodePage932WithCrLfLineEnds) {
  const QByteArray bytes = bytesOf(kSource);
  ASSERT_FALSE(bytes.isEmpty());
  bool ok = false;
  const QString text = platform::decodeCp932(bytes, &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  EXPECT_EQ(text.count(u'\r'), text.count(QStringLiteral("\r\n")));
  EXPECT_EQ(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
  EXPECT_TRUE(text.contains(QString::fromUtf8(core::kVersionComment)));
}

TEST(HelpText, LiesBesideTheProgram) {
  EXPECT_EQ(bytesOf(QStringLiteral(PEXRA_BIN_DIR "/pexra.txt")), bytesOf(kSource));
}

TEST(HelpText, TopicListIsTheListOfHeadingsEachFoundAtItsOwnLine) {
  const std::optional<QStringList> lines = platform::HelpFile().readLines(kSource);
  ASSERT_TRUE(lines);
  QStringList headings;
  QList<qsizetype> places;  // 1-based position of each heading line
  qsizetype offset = 0;
  for (const QString& line : *lines) {
    if (line.startsWith(core::kHeadingOpen)) {
      headings << line;
      places << offset + 1;
    }
    offset += line.size() + 2;
  }
  ASSERT_GE(headings.size(), 10);

  const QString text = core::helptext(*lines);
  const core::TopicIndex index = core::scantopics(text);
  EXPECT_EQ(index.entries, headings);
  // Each heading line is one heading, mentioned nowhere ahead of itself, so
  // choosing it from the list lands on it.
  for (qsizetype i = 0; i < headings.size(); ++i) {
    EXPECT_TRUE(headings[i].endsWith(core::kHeadingClose)) << headings[i].toStdString();
    EXPECT_EQ(core::findtopic(text, headings[i], headings.first()).position, places[i])
        << headings[i].toStdString();
  }
}

TEST(HelpText, HelpCommandShowsItAndTopicsBeyondTheFirstPageComeIntoView) {
  FakeMessageBox boxes;
  FakeInputBox inputs;
  FakeOpenDialog openDialog;
  platform::QtKeystroke keys;
  FakeAttributes attributes;
  platform::HelpFile files;
  FakeProgramInfo program;
  program.programDirectory = QStringLiteral(PEXRA_BIN_DIR);
  FakeProgramEnd end;
  FakeArchiver archiver;
  ui::Forms forms({boxes, inputs, openDialog, keys, attributes, files, program, end, archiver});

  forms.main().mnuhelp_Click();
  ASSERT_TRUE(boxes.calls.empty());
  ui::frmhelp& window = forms.help();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  const QComboBox* list = window.cmbhelp;
  const int last = list->count() - 1;
  window.cmbhelp->setCurrentIndex(last);
  emit window.cmbhelp->activated(last);
  EXPECT_GT(window.txthelp->verticalScrollBar()->value(), window.txthelp->verticalScrollBar()->pageStep());
  // The heading stands in the view.
  const QTextCursor heading = window.txthelp->document()->find(list->itemText(last));
  ASSERT_FALSE(heading.isNull());
  const QRect place = window.txthelp->cursorRect(heading);
  EXPECT_TRUE(window.txthelp->viewport()->rect().contains(place)) << place.y();
}

}  // namespace
