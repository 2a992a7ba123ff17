// The program's entry point: the services, the windows, and the start-up
// window's load handler.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
}

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Ties the windows to the installed desktop entry (its name and icon).
  QGuiApplication::setDesktopFileName(QStringLiteral("pexra"));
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
  platform::ProcessInfo program(QCoreApplication::arguments());
  platform::ProcessEnd end;
  platform::UnlhaBinding archiver(
      platform::UnlhaBinding::defaultCandidates(program.directory()), [&](const QString& message) {
        boxes.messageBox(message, core::Buttons::Ok, core::Icon::Error, QStringLiteral("エラー"));
        end.endNow(kLibraryMissingStatus);
      });

  platform::BackgroundArchiver background(archiver);

  ui::Forms forms({boxes, inputs, openDialog, keys, attributes, helpFiles, program, end, background});
  forms.main().Form_Load();
  return app.exec();
}
