/*
 * Measures the lines in the box's own font and fits the longest, plus fixed room, between bounds
 * taken from the screen.
 */
#include "platform/box_width.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform {

namespace {
constexpr int kRoom = 120;  // the icon, the margins and some air
}  // namespace

int boxWidth(const QWidget& box, const QStringList& lines) {
  const QFontMetrics metrics = box.fontMetrics();
  int longest = 0;
  for (const QString& line : lines) longest = std::max(longest, metrics.horizontalAdvance(line));
  const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
  const int widest = screen != nullptr ? screen->availableGeometry().width() * 4 / 5 : 1000;
  // std::clamp requires ordered bounds, hence min and max: on a 500-pixel screen `widest` is 400,
  // giving bounds 400 and 420.
  return std::clamp(longest + kRoom, std::min(kNarrowestBox, widest), std::max(kNarrowestBox, widest));
}

}  // namespace platform
