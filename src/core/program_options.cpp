/*
 * Decides from the command line which single action the program starts, and builds the texts for
 * --help and --version. One table of jobs feeds the parser, the choice of the action and the
 * usage, so a new row reaches all three. Nothing is printed or started here: a mistake comes back
 * as an action with its message.
 */
#include "core/program_options.h"

#include <QCommandLineParser>
#include <algorithm>

#include "core/version.h"

namespace core {

namespace {

struct OptionLine {
  ProgramAction action;
  const char* name;
  const char* operands;  // shown after the name in the usage
  const char* help;
};

// Every job that an option starts, in the order the usage lists them.
const OptionLine kJobs[] = {
    {ProgramAction::ExtractHere, "extract-here", "書庫...", "書庫の場所へ解凍（複数あれば新しいフォルダへ）"},
    {ProgramAction::ExtractTo, "extract-to", "書庫...", "一度だけ尋ねたフォルダへ解凍"},
    {ProgramAction::Compress, "compress", "ファイル...", "ファイルとフォルダを一つの書庫に圧縮"},
    {ProgramAction::Test, "test", "書庫...", "書庫を検査し、結果をまとめて表示"},
    {ProgramAction::Browse, "browse", "書庫", "書庫の中をフォルダの木で見る画面を開く"},
};

// The text followed by blanks up to `columns` of a terminal, where CJK
// characters take two.
QString padded(const QString& text, int columns) {
  // Units from U+2E80 to just before U+FF61 count as two columns, so half-width katakana count as
  // one. "--extract-here 書庫..." is 14 + 1 + 4 + 3 = 22 wide and gets 8 blanks up to 30; a text
  // that is too long still gets one.
  int width = 0;
  for (const QChar c : text) width += c.unicode() >= 0x2E80 && c.unicode() < 0xFF61 ? 2 : 1;
  return text + QString(std::max(1, columns - width), u' ');
}

ProgramOptions mistake(const QString& message) { return {ProgramAction::Mistake, {}, message}; }

}  // namespace

ProgramOptions parseProgramOptions(const QStringList& arguments) {
  const QStringList given = arguments.mid(1);
  if (given.isEmpty()) return {ProgramAction::Window, {}, {}};
  if (!given.first().startsWith(QLatin1String("--"))) return {ProgramAction::Shell, given, {}};

  QCommandLineParser parser;
  // In this mode "-test" after a first "--" option means "--test", not four one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringLiteral("help"));
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  for (const OptionLine& job : kJobs) parser.addOption(QCommandLineOption(QString::fromLatin1(job.name)));
  // parse only records errors, where process would show them and exit. It skips the program's name
  // itself, so it takes `arguments`, not `given`.
  if (!parser.parse(arguments)) {
    // Unknown names come back without dashes. Other errors, such as a value given to an option
    // that takes none, keep the parser's own text.
    if (!parser.unknownOptionNames().isEmpty())
      return mistake(QStringLiteral("不明なオプション「%1」です（-- で始まるパスは ./--名前 のように指定して下さい）。")
                         .arg(QStringLiteral("--") + parser.unknownOptionNames().first()));
    return mistake(parser.errorText());
  }
  // Help wins over version, and both win over the jobs and their checks.
  if (parser.isSet(help)) return {ProgramAction::Help, {}, {}};
  if (parser.isSet(version)) return {ProgramAction::Version, {}, {}};

  const QStringList files = parser.positionalArguments();
  // Shell holds unless a job replaces it: "pexra -- --name" keeps it, while "pexra --" has no
  // files and becomes Window.
  ProgramOptions options{ProgramAction::Shell, files, {}};
  int jobs = 0;
  // Counts different jobs: the same option given twice counts once.
  for (const OptionLine& job : kJobs) {
    if (!parser.isSet(QString::fromLatin1(job.name))) continue;
    options.action = job.action;
    ++jobs;
  }
  if (jobs > 1) return mistake(QStringLiteral("ジョブのオプションは一つだけ指定して下さい。"));
  if (options.action == ProgramAction::Browse && files.size() != 1)
    return mistake(QStringLiteral("--browse には書庫を一つだけ指定して下さい。"));
  // "pexra -- --name": shell mode's path after the end of the options.
  if (jobs == 0 && files.isEmpty()) options.action = ProgramAction::Window;
  return options;
}

QString programUsage() {
  constexpr int kColumn = 30;
  QString text = QStringLiteral("使い方:\n");
  text += QStringLiteral("  ") + padded(QStringLiteral("pexra"), kColumn) + QStringLiteral("メインウィンドウを開く\n");
  text += QStringLiteral("  ") + padded(QStringLiteral("pexra パス"), kColumn) +
          QStringLiteral("解凍・圧縮・閲覧を尋ねて行う（シェルモード）\n");
  text += QStringLiteral("  ") + padded(QStringLiteral("pexra オプション ファイル..."), kColumn) +
          QStringLiteral("尋ねずに行う\n");
  text += QStringLiteral("オプション:\n");
  for (const OptionLine& job : kJobs) {
    // The names are plain ASCII, while operands and help hold Japanese and need the UTF-8
    // conversion.
    const QString left = QStringLiteral("--%1 %2").arg(QString::fromLatin1(job.name), QString::fromUtf8(job.operands));
    text += QStringLiteral("  ") + padded(left, kColumn) + QString::fromUtf8(job.help) + u'\n';
  }
  text += QStringLiteral("  ") + padded(QStringLiteral("--help"), kColumn) + QStringLiteral("この説明を表示して終了\n");
  text += QStringLiteral("  ") + padded(QStringLiteral("--version"), kColumn) + QStringLiteral("版を表示して終了\n");
  text += QStringLiteral("-- で始まるパスは ./--名前 のように指定して下さい。\n");
  return text;
}

QString programVersion() { return QStringLiteral("pexra %1\n").arg(QString::fromLatin1(kFileVersion)); }

}  // namespace core
