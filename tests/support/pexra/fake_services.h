// Every service of the windows as a fake, for window tests. Header only: it
// needs ui/forms.h, which the test support library does not link.
#pragma once

#include "pexra/fakes.h"
#include "ui/forms.h"
#include "ui/frmpexra.h"

namespace testsupport {

struct FakeServices {
  FakeMessageBox boxes;
  FakeInputBox inputs;
  FakeOpenDialog openDialog;
  FakeKeystroke keys;
  FakeAttributes attributes;
  FakeHelpFiles helpFiles;
  FakeProgramInfo program;
  FakeProgramEnd end;
  FakeArchiver archiver;

  ui::Services services() { return {boxes, inputs, openDialog, keys, attributes, helpFiles, program, end, archiver}; }
};

// Starts the program with `commandLine`: the exit status when it ended, or -1
// when the start-up handler returned with the program still running.
inline int startProgram(ui::Forms& forms, FakeProgramInfo& program, const QString& commandLine) {
  program.arguments = commandLine;
  try {
    forms.main().Form_Load();
    return -1;
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
}

}  // namespace testsupport
