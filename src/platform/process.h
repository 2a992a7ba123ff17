// The running program as core sees it: its file, its command line, and the
// immediate end of the whole process.
#pragma once

#include <QStringList>

#include "core/services.h"

namespace platform {

class ProcessInfo : public core::ProgramInfo {
 public:
  explicit ProcessInfo(QStringList arguments) : arguments_(std::move(arguments)) {}
  QString directory() override;
  QString baseName() override;
  // The arguments after the program's own name, joined with one blank, with
  // nothing added and nothing removed.
  QString commandLine() override;
  QString workingDirectory() override;

 private:
  QStringList arguments_;
};

class ProcessEnd : public core::ProgramEnd {
 public:
  // Ends the process from inside the running handler: nothing else runs.
  [[noreturn]] void endNow(int status) override;
};

}  // namespace platform
