// Code page 932 (Shift-JIS) to Unicode, through the C library's iconv.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Bytes without a form in code page 932 become U+FFFD.
QString decodeCp932(const QByteArray& bytes);

}  // namespace platform
