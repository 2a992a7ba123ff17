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

const char kUsage[] =
    "使い方: unlha コマンド [スイッチ] 書庫 [名前...]\n"
    "  u  圧縮（新しいファイルだけ入れ替え）   a  圧縮（すべて入れ替え）\n"
    "  e  解凍   x  パス付きで解凍   l  一覧   t  検査   d  削除\n"
    "  スイッチ: -r0 -r1 -r2  -x0 -x1  -lh0 -lh5 -lh6 -lh7  -h0 -h1 -h2\n";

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
  std::fwrite(report.data(), 1, report.size(), stdout);
  if (!report.empty() && report.back() != '\n') std::fputc('\n', stdout);
  std::fflush(stdout);
  return result == 0 ? 0 : (result > 0 && result < 256 ? result : 255);
}
