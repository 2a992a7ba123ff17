#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "platform/unique_handle.h"

namespace platform {

namespace {

struct IconvTraits {
  using Handle = iconv_t;
  static Handle invalid() { return reinterpret_cast<iconv_t>(-1); }
  static void release(Handle cd) { iconv_close(cd); }
};
using Iconv = UniqueHandle<IconvTraits>;

}  // namespace

QString decodeCp932(const QByteArray& bytes, bool* ok) {
  if (ok != nullptr) *ok = true;
  // glibc's CP932 is Microsoft's table: 5C is the backslash and 7E the tilde,
  // as Windows reads them, not the yen sign and overline of plain Shift-JIS.
  const Iconv cd(iconv_open("UTF-8", "CP932"));
  if (!cd) {
    if (ok != nullptr) *ok = false;
    return QString::fromLatin1(bytes);
  }
  QByteArray utf8;
  std::vector<char> out(4096);
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = static_cast<size_t>(bytes.size());
  while (inLeft > 0) {
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    utf8.append(out.data(), static_cast<qsizetype>(out.size() - outLeft));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or incomplete sequence: mark it and go on with the next
      // byte, so that an ASCII byte behind a stray lead byte survives.
      utf8.append("\xEF\xBF\xBD");
      ++in;
      --inLeft;
      if (ok != nullptr) *ok = false;
    }
  }
  return QString::fromUtf8(utf8);
}

}  // namespace platform
