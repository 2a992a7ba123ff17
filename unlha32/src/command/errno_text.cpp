#include "command/errno_text.h"

#include <cerrno>

namespace unlha {

std::string describeErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "ディスクの空きがありません";
    case EFBIG: return "ファイルが大きすぎます";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case ENOENT: return "見つかりません";
    case EROFS: return "読み出し専用の場所です";
    case EISDIR: return "フォルダです";
    case ENOTDIR: return "フォルダではありません";
    case EEXIST:
    case ENOTEMPTY: return "すでにあります";
    case ELOOP: return "シンボリックリンクです";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EIO: return "入出力エラーです";
    case ENOMEM: return "メモリが足りません";
    case EAGAIN: return "資源が一時的に足りません";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EOPNOTSUPP: return "この場所ではできない操作です";
    case EXDEV: return "別のファイルシステムです";
    case EBUSY:
    case ETXTBSY: return "使用中です";
    case ENXIO:
    case ENODEV: return "装置がありません";
    default:
      // The number, not strerror's English.
      return "システムエラー " + std::to_string(error);
  }
}

}  // namespace unlha
