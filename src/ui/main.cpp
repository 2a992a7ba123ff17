// The program's entry point: the services, the windows, and the start-up
// window's load handler.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <optional>

#include "core/batch_actions.h"
#include "core/program_options.h"
#include "platform/background_archiver.h"
#include "platform/help_file.h"
#include "platform/process.h"
#include "platform/qt_input_box.h"
#include "platform/qt_keystroke.h"
#include "platform/qt_message_box.h"
#include "platform/qt_open_dialog.h"
#include "platform/stat_attribute_query.h"
#include "platform/unlha_binding.h"
#include "ui/forms.h"
#include "ui/frmpexra.h"

namespace {
constexpr int kLibraryMissingStatus = 2;

// What the options ask to be printed, before any window system is needed
// (so `pexra --help` works on a terminal without a display); nullopt when the
// program runs on.
std::optional<int> printOptions(const core::ProgramOptions& options) {
  switch (options.action) {
    case core::ProgramAction::Help: std::fputs(core::programUsage().toLocal8Bit().constData(), stdout); break;
    case core::ProgramAction::Version: std::fputs(core::programVersion().toLocal8Bit().constData(), stdout); break;
    case core::ProgramAction::Mistake:
      std::fprintf(stderr, "pexra: %s\n", options.message.toLocal8Bit().constData());
      std::fputs(QStringLiteral("使い方は pexra --help で表示します。\n").toLocal8Bit().constData(), stderr);
      return core::kUsageStatus;
    default: return std::nullopt;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

bool isJob(core::ProgramAction action) {
  switch (action) {
    case core::ProgramAction::ExtractHere:
    case core::ProgramAction::ExtractTo:
    case core::ProgramAction::Compress:
    case core::ProgramAction::Test: return true;
    default: return false;
  }
}

// The files of a job as whole paths, so that every name made from them (the
// folder beside an archive, the archive beside the files) has its folder.
QStringList absolutePaths(const QStringList& files) {
  QStringList paths;
  for (const QString& file : files) paths << QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  return paths;
}

QStringList argumentsOf(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> status = printOptions(core::parseProgramOptions(argumentsOf(argc, argv))))
    return *status;

  QApplication app(argc, argv);
  // Read again without the options that Qt took for itself (-style, -platform).
  const core::ProgramOptions options = core::parseProgramOptions(QCoreApplication::arguments());
  // Ties the windows to the installed desktop entry (its name and icon).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.pexra.Pexra"));
  // Qt's own texts (the Open dialog's) in Japanese, like the program's.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtTexts);

  platform::QtMessageBox boxes;
  platform::QtInputBox inputs;
  platform::QtOpenDialog openDialog;
  platform::QtKeystroke keys;
  platform::StatAttributeQuery attributes;
  platform::HelpFile helpFiles;
  // Shell mode's command line: the arguments as given, or those after "--".
  platform::ProcessInfo program(QStringList{QCoreApplication::arguments().value(0)} + options.arguments);
  platform::ProcessEnd end;
  platform::UnlhaBinding archiver(
      platform::UnlhaBinding::defaultCandidates(program.directory()), [&](const QString& message) {
        boxes.messageBox(message, core::Buttons::Ok, core::Icon::Error, QStringLiteral("エラー"));
        end.endNow(kLibraryMissingStatus);
      });

  platform::BackgroundArchiver background(archiver);
  if (isJob(options.action)) {
    core::BatchActions jobs({background, boxes, inputs, attributes, openDialog});
    return jobs.run(options.action, absolutePaths(options.arguments));
  }

  ui::Forms forms({boxes, inputs, openDialog, keys, attributes, helpFiles, program, end, background});
  if (options.action == core::ProgramAction::Browse) {
    // The browser window alone; the program ends when it is closed.
    forms.browse(options.arguments.first());
    return app.exec();
  }
  forms.main().Form_Load();
  return app.exec();
}
