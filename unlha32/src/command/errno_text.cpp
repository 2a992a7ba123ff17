/*
 * Turns an errno value into a short Japanese cause through a single switch, in which values that
 * mean much the same to a user share a wording. It keeps no state and does not read errno itself,
 * so the caller has to pass a value taken before another call can overwrite it.
 */
#include "command/errno_text.h"

#include <cerrno>

namespace unlha {

// The phrase has no full stop or line end, because it becomes part of a longer line: Message::text
// sets the cause in full-width parentheses. Zero has no case and gets the numbered text.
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
    // Linux gives EWOULDBLOCK this same value, so a label for it would be a duplicate case and
    // fail to compile; ENOTSUP and EOPNOTSUPP are such a pair too.
    case EAGAIN: return "資源が一時的に足りません";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EOPNOTSUPP: return "この場所ではできない操作です";
    case EXDEV: return "別のファイルシステムです";
    case EBUSY:
    case ETXTBSY: return "使用中です";
    case ENXIO:
    case ENODEV: return "装置がありません";
    case ESPIPE: return "パイプなどで、位置を移せません";
    case EPIPE: return "読む側が閉じました";
    case EINVAL: return "この場所やファイルではできない操作です";
    case EBADF: return "開いていないファイルです";
    case EINTR: return "割り込まれました";
    case EOVERFLOW: return "値が大きすぎます";
    case EMLINK: return "リンクが多すぎます";
    case ETIMEDOUT: return "時間切れです";
    case ESTALE: return "ネットワークのファイルが失われました";
    case ENOLCK: return "ロックできません";
    case ENOSYS: return "この環境にない機能です";
    case EFAULT: return "不正なアドレスです";
    case E2BIG: return "引数が長すぎます";
    case ENOEXEC: return "実行できない形式です";
    case ECHILD: return "子プロセスがありません";
    case EDEADLK: return "デッドロックになります";
    case ENOTTY: return "端末ではありません";
    case ESRCH: return "プロセスがありません";
    case EDOM:
    case ERANGE: return "値が範囲外です";
    case ENOTSOCK: return "ソケットではありません";
    case ECONNREFUSED: return "接続を拒否されました";
    case ECONNRESET:
    case ECONNABORTED: return "接続が切れました";
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH: return "ネットワークに届きません";
    case ENOTCONN: return "接続されていません";
    case EILSEQ: return "不正な文字の並びです";
    case ENOBUFS: return "バッファが足りません";
    case ECANCELED: return "取り消されました";
    // ENOMEDIUM and EUCLEAN are Linux names outside POSIX.
    case ENOMEDIUM: return "媒体がありません";
    case EUCLEAN: return "ファイルシステムが壊れています";
    default:
      // The rare rest: words that say what kind of failure it is, and the
      // number, never strerror's English.
      return "システムのエラーです（番号 " + std::to_string(error) + "）";
  }
}

}  // namespace unlha
