#include "ui/frmver.h"

#include <QLabel>

#include "ui/program_icon.h"
#include "ui/window_flags.h"

namespace ui {

frmver::frmver() : QWidget(nullptr, kNoControlBox) {
  setObjectName(QStringLiteral("frmver"));
  setWindowTitle(QStringLiteral("PEXRA"));
  setWindowIcon(programIcon());
  lblversion = new QLabel(this);
  lblversion->setObjectName(QStringLiteral("lblversion"));
  lblversion->move(32, 32);
}

}  // namespace ui
