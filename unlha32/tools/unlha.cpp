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
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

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

bool readOnlyVerb(const char* verb) {
  return std::strcmp(verb, "l") == 0 || std::strcmp(verb, "L") == 0 || std::strcmp(verb, "t") == 0 ||
         std::strcmp(verb, "T") == 0;
}

// Listings grow with the archive; a report this large is enough for any
// other verb. A listing that still comes back cut is asked for again with a
// buffer large enough (listing and testing change nothing, so they may run
// twice).
constexpr size_t kFirstBuffer = 4u << 20;
constexpr size_t kLargestBuffer = 0x7FFFFFFF;

// A listing's line takes a few times the bytes of its member's header, so a
// buffer of several times the archive's size holds nearly every listing on
// the first run. It costs only address space: the pages that the report does
// not reach are never touched.
constexpr uint64_t kListingPerArchiveByte = 8;

size_t firstBuffer(const char* verb, int argc, char** argv) {
  if (std::strcmp(verb, "l") != 0 && std::strcmp(verb, "L") != 0) return kFirstBuffer;
  uint64_t largest = 0;
  for (int i = 2; i < argc; ++i) {
    struct stat st;
    if (stat(argv[i], &st) == 0 && S_ISREG(st.st_mode)) largest = std::max<uint64_t>(largest, st.st_size);
  }
  return static_cast<size_t>(std::clamp<uint64_t>(largest * kListingPerArchiveByte, kFirstBuffer, kLargestBuffer));
}

void appendQuoted(std::string& command, const char* name) {
  command += '"';
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '"') command += '"';
    command += *c;
  }
  command += '"';
}

// The bytes a cut report left out: a cut report ends, without a line break,
// with the line "（以下 N バイト省略）" (unlha32.h). 0 for a whole report.
uint64_t omittedBytes(std::string_view report) {
  static constexpr std::string_view kOpen = "（以下 ";
  static constexpr std::string_view kClose = " バイト省略）";
  if (report.size() < kOpen.size() + kClose.size() + 1 || !report.ends_with(kClose)) return 0;
  const size_t lineStart = report.rfind('\n') == std::string_view::npos ? 0 : report.rfind('\n') + 1;
  if (report.compare(lineStart, kOpen.size(), kOpen) != 0) return 0;
  const std::string digits(
      report.substr(lineStart + kOpen.size(), report.size() - kClose.size() - lineStart - kOpen.size()));
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoull(digits);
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

  // The report is written from the buffer itself: a listing of a million
  // members is large, and a second copy of it would double the peak.
  std::unique_ptr<char[]> buffer;
  std::string_view report;
  int32_t result = 0;
  for (size_t size = firstBuffer(argv[1], argc, argv);;) {
    buffer.reset();
    buffer.reset(new (std::nothrow) char[size]);
    if (!buffer) {
      size = kFirstBuffer;
      buffer.reset(new char[size]);
    }
    buffer[0] = '\0';
    result = Unlha(0, command.c_str(), buffer.get(), static_cast<int32_t>(size));
    report = std::string_view(buffer.get(), std::strlen(buffer.get()));
    const uint64_t omitted = omittedBytes(report);
    if (!readOnlyVerb(argv[1]) || omitted == 0 || size == kLargestBuffer) break;
    // Room for the whole report, and some to spare should it have grown.
    const uint64_t wanted = report.size() + omitted + 1 + (64u << 10);
    size = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(wanted, size * 2), kLargestBuffer));
  }
  std::FILE* stream = result == 0 ? stdout : stderr;
  std::fwrite(report.data(), 1, report.size(), stream);
  if (!report.empty() && report.back() != '\n') std::fputc('\n', stream);
  std::fflush(stream);
  return result == 0 ? 0 : (result > 0 && result < 256 ? result : 255);
}
