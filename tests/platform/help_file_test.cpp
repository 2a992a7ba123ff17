/*
 * Checks how a help text becomes a list of lines: where lines end, how the bytes decode, and what
 * comes back when the file cannot be opened or read. The fixture writes bytes to a temporary file
 * and returns its path, which a test passes to a fresh HelpFile. The optional answer keeps two
 * outcomes apart: no value when the path does not open, and a list, perhaps empty, once it has.
 * The last test calls decodeCp932 directly to check its success flag too.
 */
#include "platform/help_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/cp932.h"

namespace {

using platform::decodeCp932;
using platform::HelpFile;

class HelpFileReader : public ::testing::Test {
 protected:
  // Each call replaces the earlier content. The QFile is closed and flushed when it goes out of
  // scope, before the caller reads the path.
  QString write(const QByteArray& bytes) {
    const QString path = dir_.filePath(QStringLiteral("pexra.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(HelpFileReader, SplitsLinesAtCrLfOrCrAlone) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList lines;
  };
  // Only CR ends a line, and it takes one LF right after it along. "a\n\rb" therefore gives "a\n"
  // and "b", and a line end at the very end adds no empty line.
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"a last line without line end", "a\r\nb", {"a", "b"}},
      {"line feeds alone stay inside one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"LF CR is a line feed inside the line, then a line end", "a\n\rb", {"a\n", "b"}},
      {"empty lines", "\r\n\r\na\r\n", {"", "", "a"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HelpFile().readLines(write(c.bytes)), std::optional<QStringList>(c.lines));
  }
}

TEST_F(HelpFileReader, DecodesCodePage932) {
  // 【ﾍﾙﾌﾟ】 C:\ ~ ～ ①: the marks, half-width katakana, the backslash and
  // tilde as Windows reads them, a wave dash and a NEC special character.
  const QByteArray bytes("\x81\x79\xCD\xD9\xCC\xDF\x81\x7A C:\\ ~ \x81\x60 \x87\x40\r\n");
  EXPECT_EQ(HelpFile().readLines(write(bytes)),
            std::optional<QStringList>(QStringList{QStringLiteral("【ﾍﾙﾌﾟ】 C:\\ ~ ～ ①")}));
}

TEST_F(HelpFileReader, UnopenablePathsAnswerNothing) {
  EXPECT_EQ(HelpFile().readLines(dir_.filePath(QStringLiteral("missing.txt"))), std::nullopt);
  EXPECT_EQ(HelpFile().readLines(dir_.filePath(QStringLiteral("no/such/dir/pexra.txt"))), std::nullopt);
  // A directory under the help file's name exists but cannot be opened as a file.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("pexra.txt")));
  EXPECT_EQ(HelpFile().readLines(dir_.filePath(QStringLiteral("pexra.txt"))), std::nullopt);
}

TEST_F(HelpFileReader, ReadErrorAfterOpeningEndsTheReading) {
  // The process's own memory opens, but reading at offset 0 (never mapped)
  // fails with an I/O error.
  const QString path = QStringLiteral("/proc/self/mem");
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly)) GTEST_SKIP() << "cannot open " << path.toStdString();
  const std::optional<QStringList> lines = HelpFile().readLines(path);
  ASSERT_TRUE(lines);
  EXPECT_TRUE(lines->isEmpty());
}

TEST(Cp932, TellsWhetherEveryByteDecoded) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString text;
    bool ok;
  };
  // 0x20 cannot follow the lead byte 0x81, so the lead alone becomes U+FFFD and the space
  // survives. That literal is split so that the letter a is not read as another hex digit.
  const Case cases[] = {
      {"valid", "\x88\xA4 a", QStringLiteral("愛 a"), true},
      {"invalid trail byte keeps the next byte",
       "\x81\x20"
       "a",
       QStringLiteral("\uFFFD a"), false},
      {"undefined single byte", "\xA0", QStringLiteral("\uFFFD"), false},
      {"lead byte at the end", "a\x82", QStringLiteral("a\uFFFD"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected value, so a decoder that never sets the flag fails.
    bool ok = !c.ok;
    EXPECT_EQ(decodeCp932(c.bytes, &ok), c.text);
    EXPECT_EQ(ok, c.ok);
  }
}

}  // namespace
