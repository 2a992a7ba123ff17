// Shell mode: the program was started with a path (a file or folder dropped
// on it or opened with it). One question chooses extract, compress or view,
// an input box asks for the target, one archiver call runs, a message reports
// the result, and the program ends. Only the view branch returns.
#pragma once

#include <QString>

#include "core/module1.h"
#include "core/services.h"

namespace core {

class ShellMode {
 public:
  ShellMode(Module1& module1, MessageBoxService& boxes, InputBoxService& inputs, AttributeQuery& attributes,
            ProgramInfo& program, ProgramEnd& end)
      : module1_(module1), boxes_(boxes), inputs_(inputs), attributes_(attributes), program_(program), end_(end) {}

  // Runs shell mode for a non-empty command line. Returns only when the user
  // chose to view: the listing window is then shown and viewonly is 1; the
  // caller hides the main window and focuses the listing window.
  void run(const QString& path);

 private:
  [[noreturn]] void press(const QString& path);
  [[noreturn]] void unpress(const QString& path);
  void view(const QString& path);
  // The "終了確認" box after an empty answer: OK ends the program, Cancel returns.
  void confirmquit();
  // end_.endNow, which never returns.
  [[noreturn]] void endProgram(int status);

  Module1& module1_;
  MessageBoxService& boxes_;
  InputBoxService& inputs_;
  AttributeQuery& attributes_;
  ProgramInfo& program_;
  ProgramEnd& end_;
};

}  // namespace core
