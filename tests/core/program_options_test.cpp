// The command line: options only when the first argument starts with "--",
// shell mode's path exactly as typed otherwise, --help and --version printed
// with status 0 by the real program.
#include "core/program_options.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

using core::ProgramAction;

// Puts a program path in front, because parseProgramOptions expects the whole argument list with
// the program first. The options it returns leave that entry out, so tests compare with their own
// list.
core::ProgramOptions parse(const QStringList& arguments) {
  return core::parseProgramOptions(QStringList{QStringLiteral("/usr/bin/pexra")} + arguments);
}

// Only the first argument is judged. In {"a.txt", "--compress"} the second entry is handed on as a
// path, and "-h" with its single dash is a path as well. A path split at a space stays two entries
// at this stage. No arguments at all open the window.
TEST(ProgramOptions, AnythingButALeadingDoubleDashIsShellModeAsTyped) {
  const QStringList cases[] = {
      {"/home/u/資料 フォルダ/"}, {"/home/u/my", "docs/a.lzh"}, {"-h"},
      {"-x.txt", "--help"},       {"a.txt", "--compress"},      {"./--help"},
  };
  for (const QStringList& arguments : cases) {
    const core::ProgramOptions options = parse(arguments);
    EXPECT_EQ(options.action, ProgramAction::Shell) << arguments.join(u' ').toStdString();
    EXPECT_EQ(options.arguments, arguments);
  }
  EXPECT_EQ(parse({}).action, ProgramAction::Window);
}

// The "--" itself is dropped from the arguments. Standing alone it leaves nothing behind, so the
// result is the same as for an empty command line.
TEST(ProgramOptions, HelpVersionAndTheEndOfOptions) {
  EXPECT_EQ(parse({"--help"}).action, ProgramAction::Help);
  EXPECT_EQ(parse({"--version"}).action, ProgramAction::Version);
  // After "--" a path that starts with "--" is shell mode's.
  const core::ProgramOptions dashed = parse({"--", "--weird name.txt"});
  EXPECT_EQ(dashed.action, ProgramAction::Shell);
  EXPECT_EQ(dashed.arguments, QStringList{"--weird name.txt"});
  EXPECT_EQ(parse({"--"}).action, ProgramAction::Window);
}

// A path with a space stays one argument. None or two archives is a mistake rather than a fallback
// to shell mode, because the leading "--" has already ruled that out.
TEST(ProgramOptions, BrowseTakesOneArchive) {
  const core::ProgramOptions options = parse({"--browse", "/home/u/my docs/a.lzh"});
  EXPECT_EQ(options.action, ProgramAction::Browse);
  EXPECT_EQ(options.arguments, QStringList{"/home/u/my docs/a.lzh"});
  EXPECT_EQ(parse({"--browse"}).action, ProgramAction::Mistake);
  EXPECT_EQ(parse({"--browse", "a.lzh", "b.lzh"}).action, ProgramAction::Mistake);
}

// The hint works because "./--frobnicate" no longer starts with "--" and is therefore taken as a
// path.
TEST(ProgramOptions, AnUnknownOptionIsAMistakeThatTellsHowToNameSuchAFile) {
  const core::ProgramOptions options = parse({"--frobnicate"});
  EXPECT_EQ(options.action, ProgramAction::Mistake);
  EXPECT_TRUE(options.message.contains(QStringLiteral("frobnicate"))) << options.message.toStdString();
  EXPECT_TRUE(options.message.contains(QStringLiteral("./--"))) << options.message.toStdString();
}

// Starts the built program as a separate process, so main's own order of steps is tested: the
// option must be answered before anything connects to a display.
TEST(ProgramOptions, TheProgramPrintsHelpAndVersionWithoutADisplay) {
  struct Case {
    QString option;
    QString expected;
  };
  // Help is compared only by its beginning, and version by its whole line. PEXRA_VERSION is joined
  // to the neighbouring literals at compile time, so it must be a string literal.
  const Case cases[] = {
      {"--help", QStringLiteral("使い方:\n  pexra ")},
      {"--version", QStringLiteral("pexra " PEXRA_VERSION "\n")},
  };
  for (const Case& c : cases) {
    QProcess pexra;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));  // fails if it were needed
    pexra.setProcessEnvironment(environment);
    pexra.start(QStringLiteral(PEXRA_BIN_DIR "/pexra"), {c.option});
    // An ASSERT, since the exit status and output mean nothing for a process that did not start or
    // has not ended within 30 seconds.
    ASSERT_TRUE(pexra.waitForFinished(30000));
    EXPECT_EQ(pexra.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pexra.exitCode(), 0) << c.option.toStdString();
    const QString out = QString::fromUtf8(pexra.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(c.expected)) << out.toStdString();
    EXPECT_TRUE(pexra.readAllStandardError().isEmpty());
  }
  // The mistake goes to standard error and leaves standard output empty, so a script reading the
  // output does not take the message for a result.
  QProcess wrong;
  wrong.start(QStringLiteral(PEXRA_BIN_DIR "/pexra"), {QStringLiteral("--no-such-option")});
  ASSERT_TRUE(wrong.waitForFinished(30000));
  EXPECT_EQ(wrong.exitCode(), core::kUsageStatus);
  EXPECT_TRUE(QString::fromUtf8(wrong.readAllStandardError()).contains(QStringLiteral("no-such-option")));
  EXPECT_TRUE(wrong.readAllStandardOutput().isEmpty());
}

}  // namespace
