// The main window's help command.
#include "core/helpcommand.h"
#include "ui/forms.h"
#include "ui/frmhelp.h"
#include "ui/frmpexra.h"

namespace ui {

// Requests the help content anew on each call; when none comes back, the help window is neither
// fetched nor changed.
void frmpexra::mnuhelp_Click() {
  const Services& services = forms_.services();
  const std::optional<core::HelpContent> help = core::loadhelp(services.helpFiles, services.program, services.boxes);
  if (help) forms_.help().showHelp(*help);
}

}  // namespace ui
