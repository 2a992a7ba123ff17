// How wide the program's boxes are: wide enough that a real path in them
// shows on one line, never wider than most of the screen.
#pragma once

#include <QStringList>

class QWidget;

namespace platform {

inline constexpr int kNarrowestBox = 420;

// The width for a box that shows `lines` in `box`'s font: the longest line
// with room around it, at least kNarrowestBox, at most four fifths of the
// screen the box is on.
int boxWidth(const QWidget& box, const QStringList& lines);

}  // namespace platform
