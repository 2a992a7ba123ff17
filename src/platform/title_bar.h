// What a window asks of the window manager's title bar. Qt asks an X11
// window manager only for restricted functions (Motif hints without their
// decorations part), and some window managers (openbox among them) then show
// every button all the same; these windows ask for the decorations too.
#pragma once

class QWidget;

namespace platform {

enum class TitleButtons {
  None,       // the caption only: no system menu, no minimise, maximise or close button
  CloseOnly,  // the caption and a close button, nothing to minimise or maximise
};

// Asks for `buttons` each time `window` is shown (before it is mapped).
// Nothing happens on platforms other than X11.
void askForTitleBar(QWidget* window, TitleButtons buttons);

}  // namespace platform
