#include "ui/frmpexra.h"

#include "ui/forms.h"
#include "ui/program_icon.h"
#include "ui/window_flags.h"

namespace ui {

frmpexra::frmpexra(Forms& forms) : QWidget(nullptr, kNoControlBox), forms_(forms) {
  setObjectName(QStringLiteral("frmpexra"));
  setWindowTitle(QStringLiteral("PEXRA"));
  setWindowIcon(programIcon());
  resize(354, 126);
}

}  // namespace ui
