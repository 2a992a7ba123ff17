// Code page 932 (Shift-JIS, as Windows has it) to Unicode, through the C
// library's iconv.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Bytes without a form in code page 932 become U+FFFD, one for each byte that
// starts no character; `ok`, when given, tells whether every byte decoded.
QString decodeCp932(const QByteArray& bytes, bool* ok = nullptr);

}  // namespace platform
