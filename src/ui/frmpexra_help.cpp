// The main window's help command.
#include "ui/frmpexra.h"

namespace ui {

void frmpexra::mnuhelp_Click() {}

}  // namespace ui
