#include "ui/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

QIcon programIcon() {
  // Drawn rather than shipped: a green folder tab with "LZH" on it.
  static const QIcon icon = [] {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 160, 0));
    painter.setPen(QColor(0, 64, 0));
    painter.drawRoundedRect(QRectF(1.5, 6.5, 29, 22), 3, 3);
    painter.drawRect(QRectF(3.5, 3.5, 11, 4));
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(1, 8, 30, 20), Qt::AlignCenter, QStringLiteral("LZH"));
    return QIcon(pixmap);
  }();
  return icon;
}

}  // namespace ui
