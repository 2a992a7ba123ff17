// The program's two named Japanese fonts, with stand-ins where they are
// missing: IPA fonts (Debian's fonts-ipafont), then Noto CJK, then the default.
#pragma once

#include <QFont>

namespace platform {

// "ＭＳ ゴシック": fixed pitch.
QFont msGothic(qreal pointSize);
// "ＭＳ Ｐゴシック": proportional.
QFont msPGothic(qreal pointSize, bool bold = false);

}  // namespace platform
