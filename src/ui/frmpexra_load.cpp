// The start-up handler of the main window.
#include <QLabel>
#include <QPushButton>

#include "core/shellmode.h"
#include "core/version.h"
#include "ui/forms.h"
#include "ui/frmpexra.h"
#include "ui/frmver.h"
#include "ui/frmview.h"

namespace ui {

void frmpexra::Form_Load() {
  forms_.ver().lblversion->setText(QString::fromUtf8(core::kVersionComment));
  forms_.ver().lblversion->adjustSize();

  const Services& services = forms_.services();
  const QString path = services.program.commandLine();
  if (path.isEmpty()) {
    show();
    return;
  }

  core::ShellMode shell(forms_.module1(), services.boxes, services.inputs, services.attributes, services.program,
                        services.end);
  shell.run(path);  // returns only when it shows a listing
  hide();
  frmview& view = forms_.view();
  view.activateWindow();
  view.cmdclose->setFocus();
}

}  // namespace ui
