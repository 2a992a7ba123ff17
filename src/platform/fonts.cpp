/*
 * Builds fonts from ordered family lists, so that Qt uses the first family installed and goes by
 * the style hint when none is.
 */
#include "platform/fonts.h"

#include <QStringList>

namespace platform {

QFont msGothic(qreal pointSize) {
  QFont font;
  // The first two entries are one face under its Japanese and English names, as systems may list
  // either.
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(pointSize);
  return font;
}

QFont msPGothic(qreal pointSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("Noto Sans CJK JP")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  return font;
}

}  // namespace platform
