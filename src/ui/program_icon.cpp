#include "ui/program_icon.h"

#include <QDir>
#include <QFileInfo>

namespace ui {

QIcon programIcon() {
  // The PNGs that the desktop theme also gets, made from the icon's one SVG
  // drawing and built into the program as resources (see src/ui/CMakeLists.txt),
  // so the windows show the same icon as the desktop at every size.
  static const QIcon icon = [] {
    QIcon sizes;
    const QDir theme(QStringLiteral(":/icons/hicolor"));
    for (const QFileInfo& size : theme.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
      sizes.addFile(size.filePath() + QStringLiteral("/apps/pexra.png"));
    return sizes;
  }();
  return icon;
}

}  // namespace ui
