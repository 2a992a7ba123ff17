// The program's icon, shared by its windows.
#pragma once

#include <QIcon>

namespace ui {

QIcon programIcon();

}  // namespace ui
