/*
 * Loads the help text that lies beside the program and shares its base name, joins its lines into
 * one string and indexes the topics in it. A file that cannot be read leads to a message box and
 * nullopt instead.
 */
#include "core/helpcommand.h"

#include "core/pathrules.h"

namespace core {

QString helpfilename(ProgramInfo& program) { return program.baseName() + QStringLiteral(".txt"); }

QString helptext(const QStringList& lines) {
  // The lines "a" and "b" become six characters, "a\r\nb\r\n"; an empty list gives an empty text,
  // which loadhelp still returns as valid content.
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

std::optional<HelpContent> loadhelp(HelpFileReader& files, ProgramInfo& program, MessageBoxService& boxes) {
  const QString name = helpfilename(program);
  // The separator goes in also behind a directory that already ends in one.
  const std::optional<QStringList> lines = files.readLines(program.directory() + kSeparator + name);
  if (!lines) {
    boxes.messageBox(name + QStringLiteral(" が ") + program.baseName() + kProgramFileExtension +
                         QStringLiteral(" と同じディレクトリに見つかりません。"),
                     Buttons::Ok, Icon::None, QString());
    return std::nullopt;
  }
  HelpContent help;
  help.text = helptext(*lines);
  // Scanned after joining, because the topic positions count CR and LF and must fit this very
  // text.
  help.topics = scantopics(help.text);
  return help;
}

}  // namespace core
