// unlha: the archiver library from the command line.
//
//   unlha VERB [SWITCHES] ARCHIVE [OPERANDS...]
//
// The arguments are joined with blanks into one command text, the library
// runs it, and its result becomes the exit status. The report goes to
// standard output when the call succeeded and to standard error when it
// failed, so scripts can keep the two apart. The verb and the switches go in
// as they are; every other argument is one name, whatever it holds, so it
// goes in double quotes (a double quote in it doubled).
//
//   unlha --help | -h     the usage on standard output, status 0
//   unlha --version       the version on standard output, status 0
//   unlha                 the usage on standard error, status 1
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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
    "  -b0   速く圧縮（既定）\n"
    "  -b1   時間をかけて小さく圧縮\n"
    "  -jN   圧縮に使うスレッドは N 個まで（既定はコアの数）\n"
    "  -f1   l の一覧をプログラム向けに（タブ区切りの欄）\n"
    "  -s1   壊れた所の先のメンバーも探す（l t e x、u a d は作り直す）\n"
    "  -nCODE 書庫の名前の文字コード: cp932, euc-jp, utf-8, iso-8859-1, cp437（既定は自動）\n"
    "  --    スイッチの終わり\n"
    "終了状態: 0 成功、1 コマンドの誤り、2〜16 失敗の種類（man unlha）\n";

const char kVersion[] = "unlha (pexra) " PEXRA_VERSION "\n";

void appendQuoted(std::string& command, const char* name) {
  command += '"';
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '"') command += '"';
    command += *c;
  }
  command += '"';
}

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
  // A verb or switch that holds a blank or a quote goes in quoted, and is
  // then refused as what it is not.
  const auto plain = [](const char* word) { return word[0] != '\0' && std::strpbrk(word, " \t\"") == nullptr; };
  std::string command;
  if (plain(argv[1]))
    command = argv[1];
  else
    appendQuoted(command, argv[1]);
  bool switches = true;  // switches come right after the verb, up to "--" or the first name
  for (int i = 2; i < argc; ++i) {
    command += ' ';
    if (switches && argv[i][0] == '-' && argv[i][1] != '\0' && plain(argv[i])) {
      command += argv[i];
      switches = std::strcmp(argv[i], "--") != 0;
      continue;
    }
    switches = false;
    appendQuoted(command, argv[i]);
  }

  // The whole report, however long: a listing grows with the archive.
  char* report = nullptr;
  uint64_t size = 0;
  const int32_t result = UnlhaWithReport(0, command.c_str(), nullptr, nullptr, &report, &size);
  if (report != nullptr) {
    std::FILE* stream = result == UNLHA_OK ? stdout : stderr;
    std::fwrite(report, 1, size, stream);
    if (size > 0 && report[size - 1] != '\n') std::fputc('\n', stream);
    std::fflush(stream);
    UnlhaFreeReport(report);
  } else {
    // The command ran; only the copy of its report found no memory.
    std::fputs("メモリが足りません\n", stderr);
  }
  return result == UNLHA_OK ? 0 : (result > 0 && result < 256 ? result : 255);
}
