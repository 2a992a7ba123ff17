// Window flags shared by the program's windows.
#pragma once

#include <Qt>

namespace ui {

// A title bar with the caption only: no system menu, no minimise, maximise or
// close button.
inline constexpr Qt::WindowFlags kNoControlBox = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

}  // namespace ui
