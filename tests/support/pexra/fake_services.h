// Every service of the windows as a fake, for window tests. Header only: it
// needs ui/forms.h, which the test support library does not link.
#pragma once

#include "pexra/fakes.h"
#include "ui/forms.h"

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

  ui::Services services() {
    return {boxes, inputs, openDialog, keys, attributes, helpFiles, program, end, archiver};
  }
};

}  // namespace testsupport
