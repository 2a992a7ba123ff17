/*
 * Checks how the help text is located, joined and indexed, with fakes for the file, the program's
 * own location and the message box. loadhelp builds the path from the program's directory and base
 * name, turns the lines it reads into one CR LF text and lists the headings in it. If the file
 * cannot be opened, it says so in one box and returns nothing.
 */
#include "core/helpcommand.h"

#include <gtest/gtest.h>

#include "pexra/fakes.h"

namespace {

using testsupport::FakeHelpFiles;
using testsupport::FakeMessageBox;
using testsupport::FakeProgramInfo;

TEST(HelpCommand, HelpTextEndsEveryLineWithCrLf) {
  EXPECT_EQ(core::helptext({}), QString());
  EXPECT_EQ(core::helptext({"a", "", "b"}), QStringLiteral("a\r\n\r\nb\r\n"));
  EXPECT_EQ(core::helptext({"a\nb"}), QStringLiteral("a\nb\r\n"));  // a line feed alone is no line end
}

TEST(HelpCommand, ReadsTheFileNamedAfterTheProgramInItsDirectory) {
  struct Case {
    QString directory, baseName, path;
  };
  const Case cases[] = {
      {"/opt/pexra", "pexra", "/opt/pexra/pexra.txt"},
      {"/opt/pexra", "lzhtool", "/opt/pexra/lzhtool.txt"},
      {"/", "pexra", "//pexra.txt"},  // the separator goes in also behind a root
  };
  for (const Case& c : cases) {
    FakeHelpFiles files;
    // An empty list is a file that opens but holds no lines. Left unset, it would count as a file
    // that cannot be opened, and the load would fail.
    files.lines = QStringList{};
    FakeProgramInfo program;
    program.programDirectory = c.directory;
    program.programBaseName = c.baseName;
    FakeMessageBox boxes;
    ASSERT_TRUE(core::loadhelp(files, program, boxes));
    EXPECT_EQ(files.paths, QStringList{c.path});
    EXPECT_TRUE(boxes.calls.empty());
  }
}

TEST(HelpCommand, GivesTheTextAndItsTopics) {
  FakeHelpFiles files;
  files.lines = QStringList{QStringLiteral("【概要】"), QStringLiteral("本文"), QStringLiteral("【使い方】")};
  FakeProgramInfo program;
  FakeMessageBox boxes;
  const std::optional<core::HelpContent> help = core::loadhelp(files, program, boxes);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->text, QStringLiteral("【概要】\r\n本文\r\n【使い方】\r\n"));
  EXPECT_EQ(help->topics.entries, QStringList({QStringLiteral("【概要】"), QStringLiteral("【使い方】")}));
  // Counted from 0, with CR LF as two characters: the first line takes 4 + 2 and the second 2 + 2,
  // so the last heading starts at 10 and is 5 long.
  EXPECT_EQ(help->topics.selection, (core::Selection{10, 5}));
}

TEST(HelpCommand, MissingFileIsToldInAnOkBoxNamingHelpFileAndProgram) {
  FakeHelpFiles files;  // cannot be opened
  FakeProgramInfo program;
  program.programBaseName = QStringLiteral("lzhtool");
  FakeMessageBox boxes;
  EXPECT_FALSE(core::loadhelp(files, program, boxes));
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("lzhtool.txt が lzhtool と同じディレクトリに見つかりません。"));
  EXPECT_EQ(boxes.calls[0].buttons, core::Buttons::Ok);
  EXPECT_EQ(boxes.calls[0].icon, core::Icon::None);
  EXPECT_EQ(boxes.calls[0].title, QString());
}

}  // namespace
