// What every desktop dialog does with Escape: the windows that are not
// dialogs to Qt ask for it here.
#pragma once

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace ui {

// Escape anywhere in `window` runs `close` (the window's own button's handler).
template <typename Window, typename Handler>
void closeOnEscape(Window* window, Handler close) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  QObject::connect(escape, &QShortcut::activated, window, close);
}

}  // namespace ui
