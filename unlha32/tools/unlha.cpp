// unlha: the archiver library from the command line.
//
//   unlha VERB [SWITCHES] ARCHIVE [OPERANDS...]
//
// The arguments are joined with blanks into one command text (an argument
// that holds a blank goes in double quotes), the library runs it, its report
// goes to standard output and its result becomes the exit status.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "unlha32.h"

namespace {

// One line for every verb and every switch.
const char kUsage[] =
    "使い方: unlha コマンド [スイッチ] 書庫 [名前...]\n"
    "        unlha --help | -h | --version\n"
    "コマンド:\n"
    "  u     圧縮（新しいファイルだけ入れ替え）\n"
    "  a     圧縮（すべて入れ替え）\n"
    "  e     解凍（-x1 でパス付き）\n"
    "  x     パス付きで解凍\n"
    "  l     一覧\n"
    "  t     検査（CRC を確かめ、何も書かない）\n"
    "  d     削除\n"
    "スイッチ:\n"
    "  -r0   パターンはそのフォルダのファイルだけ（既定）\n"
    "  -r1   パターンは下のフォルダのファイルも\n"
    "  -r2   -r1 に加えて、-x1 ではフォルダも格納\n"
    "  -x0   パスなしで格納、e は平らに解凍（既定）\n"
    "  -x1   相対パスを格納、e もパスを復元\n"
    "  -lh0  無圧縮で格納\n"
    "  -lh5  8 KiB 窓で圧縮（既定）\n"
    "  -lh6  32 KiB 窓で圧縮\n"
    "  -lh7  64 KiB 窓で圧縮\n"
    "  -h0   ヘッダレベル 0\n"
    "  -h1   ヘッダレベル 1\n"
    "  -h2   ヘッダレベル 2（既定）\n"
    "  --    スイッチの終わり\n"
    "終了状態: 0 成功、1 コマンドの誤り、2〜13 失敗の種類（man unlha）\n";

const char kVersion[] = "unlha (pexra) " PEXRA_VERSION "\n";

// Listings grow with the archive; a report this large is enough for any
// other verb. A listing that still comes back cut is asked for again with a
// larger buffer (listing and testing change nothing, so they may run twice).
constexpr size_t kFirstBuffer = 4u << 20;
constexpr size_t kLargestBuffer = 0x7FFFFFFF;

bool readOnlyVerb(const char* verb) {
  return std::strcmp(verb, "l") == 0 || std::strcmp(verb, "L") == 0 || std::strcmp(verb, "t") == 0 ||
         std::strcmp(verb, "T") == 0;
}

bool wasCut(const std::string& report, size_t capacity) { return report.size() + 1 >= capacity; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return UNLHA_E_BAD_COMMAND;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : UNLHA_E_WRITE;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersion, stdout);
    return std::fflush(stdout) == 0 ? 0 : UNLHA_E_WRITE;
  }
  std::string command;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command += ' ';
    const bool blank = std::strpbrk(argv[i], " \t") != nullptr || argv[i][0] == '\0';
    if (blank) command += '"';
    command += argv[i];
    if (blank) command += '"';
  }

  std::vector<char> buffer;
  std::string report;
  int32_t result = 0;
  for (size_t size = kFirstBuffer;; size = size * 2 > kLargestBuffer ? kLargestBuffer : size * 2) {
    buffer.assign(size, '\0');
    result = Unlha(0, command.c_str(), buffer.data(), static_cast<int32_t>(size));
    report.assign(buffer.data());
    if (!readOnlyVerb(argv[1]) || !wasCut(report, size) || size == kLargestBuffer) break;
  }
  std::FILE* stream = result == 0 ? stdout : stderr;
  std::fwrite(report.data(), 1, report.size(), stream);
  if (!report.empty() && report.back() != '\n') std::fputc('\n', stream);
  std::fflush(stream);
  return result == 0 ? 0 : (result > 0 && result < 256 ? result : 255);
}
