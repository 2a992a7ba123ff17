// The windows' icon comes from the same PNGs the desktop theme installs.
#include "ui/program_icon.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(ProgramIcon, HasEverySizeOfTheInstalledPngs) {
  const QIcon icon = ui::programIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    // Compared premultiplied, as a pixmap holds them.
    const QImage shown = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage file = QImage(QStringLiteral(PEXRA_SOURCE_DIR "/data/icons/hicolor/%1x%1/apps/pexra.png").arg(size))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown, file);
  }
}

}  // namespace
