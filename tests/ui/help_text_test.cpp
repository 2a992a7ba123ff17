// The help text that ships beside the program.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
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

// The string literals of the program's and the library's sources, adjacent
// literals joined, escapes undone: every text either of them can show.
QStringList sourceLiterals() {
  static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
  static const QRegularExpression escape(QStringLiteral(R"re(\\(.))re"));
  QStringList literals;
  for (const char* folder : {"/src", "/unlha32/src"}) {
    QDirIterator files(QStringLiteral(PEXRA_SOURCE_DIR) + QString::fromLatin1(folder),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString code = QString::fromUtf8(bytesOf(files.next()));
      qsizetype previousEnd = -1;
      for (const QRegularExpressionMatch& match : literal.globalMatch(code)) {
        QString text = match.captured(1);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\r"), QStringLiteral("\r"));
        text.replace(escape, QStringLiteral("\\1"));
        const bool adjacent =
            previousEnd >= 0 && code.mid(previousEnd, match.capturedStart() - previousEnd).trimmed().isEmpty();
        if (adjacent)
          literals.last() += text;
        else
          literals << text;
        previousEnd = match.capturedEnd();
      }
    }
  }
  return literals;
}

// True when `fragment` stands inside one literal, or is the whole of a
// literal whose Qt arguments (%1, %2, …) are filled in.
bool shownBySomeLiteral(const QString& fragment, const QStringList& literals) {
  static const QRegularExpression argument(QStringLiteral("%[1-9]"));
  for (const QString& text : literals) {
    if (text.contains(fragment)) return true;
    if (!text.contains(argument)) continue;
    QStringList pieces;
    for (const QString& piece : text.split(argument)) pieces << QRegularExpression::escape(piece);
    const QRegularExpression filled(QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".*"))));
    if (filled.match(fragment).hasMatch()) return true;
  }
  return false;
}

// Every text that the help quotes in 「」 is a heading of the help, a text
// that the program or the library shows (a message, a title, a button, a
// field), or one of the few characters and examples the help quotes as
// such. A placeholder 〈…〉 or an ellipsis … stands for a part that varies,
// and so do the file names that the code fills into its messages.
TEST(HelpText, EveryQuotedTextIsAHeadingOrATextTheProgramOrLibraryShows) {
  const std::optional<QStringList> lines = platform::HelpFile().readLines(kSource);
  ASSERT_TRUE(lines);
  const QString text = lines->join(QStringLiteral("\r\n"));
  // Positions of headings past 32,767 are beyond what the topic scan settles.
  EXPECT_LT(text.size(), 32767);

  QStringList headings;
  for (const QString& line : *lines)
    if (line.startsWith(u'【')) headings << line.mid(1, line.indexOf(u'】') - 1);
  const QStringList notMessages = {
      QStringLiteral("/"), QStringLiteral("."), QStringLiteral("*"), QStringLiteral("?"),
      QStringLiteral("/*.*"), QStringLiteral("*.txt"), QStringLiteral("backup"), QStringLiteral("backup.2024"),
  };
  const QStringList literals = sourceLiterals();
  ASSERT_GT(literals.size(), 100);

  static const QRegularExpression quoted(QStringLiteral("「([^「」]*)」"));
  static const QRegularExpression variable(QStringLiteral("〈[^〉]*〉|…|pexra\\.txt|pexra|libunlha32\\.so"));
  int checked = 0;
  for (const QString& line : *lines) {
    EXPECT_EQ(line.count(u'「'), line.count(u'」')) << "a quote crosses a line end: " << line.toStdString();
    for (const QRegularExpressionMatch& match : quoted.globalMatch(line)) {
      const QString quote = match.captured(1);
      ++checked;
      if (headings.contains(quote) || notMessages.contains(quote)) continue;
      // The library's reports join a reason and its subject with ": ".
      for (const QString& fragment : quote.split(variable, Qt::SkipEmptyParts)
                                         .join(QStringLiteral("\n"))
                                         .split(QStringLiteral(": "))
                                         .join(QStringLiteral("\n"))
                                         .split(u'\n')) {
        if (fragment.trimmed().isEmpty()) continue;
        EXPECT_TRUE(shownBySomeLiteral(fragment, literals))
            << "quoted in the help but shown by nothing: 「" << quote.toStdString() << "」";
      }
    }
  }
  EXPECT_GT(checked, 30);
}

}  // namespace
