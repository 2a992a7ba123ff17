// The program's command line: options for the jobs that run without
// questions (from a file manager's menu), --help and --version; anything else
// is shell mode's path, exactly as it was typed.
//
// Options are read only when the first argument starts with "--". Every other
// command line (a path, several, or "-x") is shell mode's, the arguments
// joined with one blank; so a path that itself starts with "--" is given as
// "./--name", or after "--" ("pexra -- --name").
#pragma once

#include <QString>
#include <QStringList>

namespace core {

enum class ProgramAction {
  Window,       // no arguments: the main window
  Shell,        // a path: shell mode
  Help,         // --help: the usage on standard output, status 0
  Version,      // --version: the version on standard output, status 0
  Mistake,      // an unknown option or a missing file: `message` on standard error, status kUsageStatus
  ExtractHere,  // --extract-here ARCHIVE...
  ExtractTo,    // --extract-to ARCHIVE...
  Compress,     // --compress FILE...
  Test,         // --test ARCHIVE...
  Browse,       // --browse ARCHIVE: the browser window
};

// The exit status for a command line that could not be read.
inline constexpr int kUsageStatus = 2;

struct ProgramOptions {
  ProgramAction action = ProgramAction::Window;
  // Shell: the arguments whose join is the command line; the jobs: the files.
  QStringList arguments;
  QString message;  // Mistake: what was wrong, one line
};

// `arguments` as the program got them, its own name first.
ProgramOptions parseProgramOptions(const QStringList& arguments);

// What --help prints; every option with its line.
QString programUsage();
// What --version prints.
QString programVersion();

}  // namespace core
