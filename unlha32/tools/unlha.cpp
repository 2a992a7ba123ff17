// unlha: the archiver library from the command line.
//
//   unlha VERB [SWITCHES] ARCHIVE [OPERANDS...]
//
// The arguments are joined with blanks into one command text, the library
// runs it, and its result becomes the exit status. The verb and the switches
// go in as they are; every other argument is one name, whatever it holds, so
// it goes in double quotes (a double quote in it doubled).
//
// The tool's own options stand among the switches and never reach the
// library: -q (quiet: no summary after success; the table of l stays), -T FILE
// (names to pack or member patterns from FILE, "-" for standard input, one a
// line) and -0 (those names NUL-separated). While standard error is a
// terminal a progress line is drawn there; -q and a standard error that is
// no terminal draw none.
//
// "-" as the archive is standard input for l, t, e, x and p (spooled into an
// unnamed file, since the reader moves about in the archive) and standard
// output for a new archive of a and u (written into a scratch folder and
// copied out once complete).
//
// Streams: the table of l goes to standard output, even when the archive is
// damaged; every failure and warning goes to standard error; summaries go to
// standard output, or to standard error where standard output carries data
// (p, or an archive written to "-").
//
//   unlha --help | -h     the usage on standard output, status 0
//   unlha --version       the version on standard output, status 0
//   unlha                 the usage on standard error, status 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "unlha32.h"

namespace {

// One line for every verb, every switch and every option of the tool.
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
    "  p     メンバーの中身を標準出力へ\n"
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
    "  -p1   名前はメンバーのパスそのもの（ワイルドカードなし）\n"
    "  -o1   e と x で、ディスクのより新しいファイルも上書き\n"
    "  -nCODE 書庫の名前の文字コード: cp932, euc-jp, utf-8, iso-8859-1, cp437（既定は自動）\n"
    "  --    スイッチの終わり\n"
    "unlha のオプション（スイッチの位置に書く）:\n"
    "  -q       静かに: 成功したときの要約を書かない（l の一覧は書く）\n"
    "  -T 名前  名前の一覧をファイルから（- で標準入力）、1 行に 1 つ\n"
    "  -0       -T の一覧は NUL 区切り\n"
    "書庫の - は、l t e x p では標準入力、a u では標準出力\n"
    "終了状態: 0 成功、1 コマンドの誤り、2〜17 失敗の種類（man unlha）\n";

const char kVersion[] = "unlha (pexra) " PEXRA_VERSION "\n";

[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "unlha: %s\n", message.c_str());
  std::exit(UNLHA_E_BAD_COMMAND);
}

// The tool's own view of its arguments: the library's switches, its own
// options, the archive and the other names.
struct Arguments {
  std::string verb;
  std::vector<std::string> switches;
  std::string archive;
  std::vector<std::string> names;
  bool quiet = false;
  std::string namesFrom;  // -T
  bool nulSeparated = false;
};

Arguments splitArguments(int argc, char** argv) {
  Arguments a;
  a.verb = argv[1];
  int i = 2;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (word == "-q") {
      a.quiet = true;
    } else if (word == "-0") {
      a.nulSeparated = true;
    } else if (word == "-T") {
      if (++i >= argc) usageError("-T の後にファイルの名前がありません");
      a.namesFrom = argv[i];
    } else {
      a.switches.emplace_back(word);
    }
  }
  if (i < argc) a.archive = argv[i++];
  for (; i < argc; ++i) a.names.emplace_back(argv[i]);
  return a;
}

bool readAll(int fd, std::string& into) {
  char block[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    into.append(block, static_cast<size_t>(n));
  }
}

// The names of -T: one a line (a final carriage return dropped, empty
// lines skipped), or NUL-separated with -0.
std::vector<std::string> namesFromFile(const std::string& file, bool nulSeparated) {
  std::string text;
  bool read = false;
  if (file == "-") {
    read = readAll(0, text);
  } else if (std::FILE* f = std::fopen(file.c_str(), "rbe")) {
    read = readAll(fileno(f), text);
    std::fclose(f);
  }
  if (!read) usageError("名前の一覧を読めません: " + file + "（" + std::strerror(errno) + "）");
  std::vector<std::string> names;
  const char separator = nulSeparated ? '\0' : '\n';
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

void appendQuoted(std::string& command, const std::string& name) {
  command += '"';
  for (const char c : name) {
    if (c == '"') command += '"';
    command += c;
  }
  command += '"';
}

// A verb or switch that holds a blank or a quote goes in quoted, and is
// then refused as what it is not.
void appendWord(std::string& command, const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
    command += word;
  else
    appendQuoted(command, word);
}

std::string commandText(const Arguments& a, const std::string& archive) {
  std::string command;
  appendWord(command, a.verb);
  for (const std::string& s : a.switches) {
    command += ' ';
    appendWord(command, s);
  }
  command += " --";
  if (!archive.empty()) {
    command += ' ';
    appendQuoted(command, archive);
  }
  for (const std::string& name : a.names) {
    command += ' ';
    appendQuoted(command, name);
  }
  return command;
}

char verbLetter(const std::string& verb) {
  return verb.size() == 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(verb[0]))) : '\0';
}

// Replaces every `from` in `text` with `to`: the report names the stand-in
// for "-" by the name the user gave.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// An archive that cannot be read at will (standard input, a pipe, a
// device): spooled into an unnamed file in memory, which costs the
// archive's size in memory (swappable), and named by the descriptor's path
// for the library. `shown` names the source in a failure.
std::string spool(int source, const std::string& shown) {
  const int fd = memfd_create("unlha-stdin", MFD_CLOEXEC);
  if (fd < 0) usageError(std::string("標準入力を受け取れません（") + std::strerror(errno) + "）");
  char block[1 << 16];
  for (;;) {
    const ssize_t n = read(source, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "読み込みエラー: %s（%s）\n", shown.c_str(), std::strerror(errno));
      std::exit(UNLHA_E_READ);
    }
    if (n == 0) break;
    for (ssize_t put = 0; put < n;) {
      const ssize_t w = write(fd, block + put, static_cast<size_t>(n - put));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) usageError(std::string("標準入力を受け取れません（") + std::strerror(errno) + "）");
      put += w;
    }
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

// The archive written for "-": a new file in a private scratch folder,
// copied to standard output once the library has finished it.
struct ScratchArchive {
  std::string folder, path;
  ~ScratchArchive() {
    if (!path.empty()) unlink(path.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
  }
};

void makeScratchArchive(ScratchArchive& scratch) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/unlha.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    usageError(std::string("一時フォルダを作れません（") + std::strerror(errno) + "）");
  scratch.folder = pattern;
  scratch.path = pattern + "/archive.lzh";
}

bool copyToStandardOutput(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rbe");
  if (in == nullptr) return false;
  std::string data;
  const bool read = readAll(fileno(in), data);
  std::fclose(in);
  return read && std::fwrite(data.data(), 1, data.size(), stdout) == data.size() && std::fflush(stdout) == 0;
}

// The progress line on a terminal: percent and member, redrawn in place.
struct ProgressLine {
  bool drawn = false;
  static int32_t draw(void* context, const char* member, uint64_t done, uint64_t total) {
    auto* line = static_cast<ProgressLine*>(context);
    if (total == 0) return 0;
    const unsigned percent = static_cast<unsigned>(done * 100 / total);
    std::string shown = member;
    if (shown.size() > 60) shown = "…" + shown.substr(shown.size() - 57);
    std::fprintf(stderr, "\r\033[K%3u%% %s", percent, shown.c_str());
    std::fflush(stderr);
    line->drawn = true;
    return 0;
  }
  void clear() {
    if (drawn) std::fputs("\r\033[K", stderr);
    drawn = false;
  }
};

// The whole report, however long: a listing grows with the archive. The
// copy in `report` is what the tool splits between its streams.
int32_t callLibrary(const std::string& command, ProgressLine* progress, std::string& report) {
  char* whole = nullptr;
  uint64_t size = 0;
  const int32_t result =
      UnlhaWithReport(0, command.c_str(), progress != nullptr ? &ProgressLine::draw : nullptr, progress, &whole, &size);
  if (whole != nullptr) {
    report.assign(whole, size);
    UnlhaFreeReport(whole);
  } else {
    // The command ran; only the copy of its report found no memory.
    report = "メモリが足りません\n";
  }
  if (!report.empty() && report.back() != '\n') report += '\n';
  return result;
}

// Where each line of the report goes. The table of l (as far as it got,
// for a damaged archive) and the summary of a success go to `summaries`;
// the reason of a failure and every further line (failures, warnings) to
// standard error.
void tell(char verb, int32_t result, const std::string& report, std::FILE* summaries) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < report.size();) {
    const size_t end = report.find('\n', start);
    lines.push_back(std::string_view(report).substr(start, end + 1 - start));
    start = end + 1;
  }
  size_t first = 0;
  if (result != UNLHA_OK && !lines.empty()) {
    std::fwrite(lines[0].data(), 1, lines[0].size(), stderr);
    first = 1;
  }
  // The end of the summary: the whole table of l (its rule, its totals line,
  // or the "total" field line); the summary line of the other verbs with the
  // lines that belong to it.
  size_t end = first;
  if (verb == 'l') {
    int rules = 0;
    for (size_t i = first; i < lines.size() && end == first; ++i) {
      if (lines[i].starts_with("----------") && ++rules == 2 && i + 1 < lines.size()) end = i + 2;
      if (lines[i].starts_with("total\t")) end = i + 1;
    }
  } else if (result == UNLHA_OK && first < lines.size()) {
    end = first + 1;
    while (end < lines.size() && (lines[end].starts_with("変更なし ") || lines[end].starts_with("フォルダ "))) ++end;
  }
  for (size_t i = first; i < lines.size(); ++i) {
    std::FILE* stream = i < end ? summaries : stderr;
    if (stream != nullptr) std::fwrite(lines[i].data(), 1, lines[i].size(), stream);
  }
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
  Arguments a = splitArguments(argc, argv);
  const char verb = verbLetter(a.verb);
  if (!a.namesFrom.empty()) {
    std::vector<std::string> more = namesFromFile(a.namesFrom, a.nulSeparated);
    a.names.insert(a.names.end(), more.begin(), more.end());
  }

  // "-" as the archive.
  std::string archive = a.archive;
  bool dataOnStandardOutput = verb == 'p';
  ScratchArchive scratch;
  const bool reads = verb == 'l' || verb == 't' || verb == 'e' || verb == 'x' || verb == 'p';
  struct stat st;
  if (reads && a.archive != "-" && stat(a.archive.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // "/dev/stdin", a FIFO, "<(command)": read once, as "-" is.
    const int fd = open(a.archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      std::fprintf(stderr, "読み込みエラー: %s（%s）\n", a.archive.c_str(), std::strerror(errno));
      return UNLHA_E_READ;
    }
    archive = spool(fd, a.archive);
    close(fd);
  }
  if (a.archive == "-") {
    if (reads) {
      if (a.namesFrom == "-") usageError("標準入力は書庫と名前の一覧の両方には使えません");
      archive = spool(0, "-");
    } else if (verb == 'a' || verb == 'u') {
      makeScratchArchive(scratch);
      archive = scratch.path;
      dataOnStandardOutput = true;
    } else if (verb == 'd') {
      usageError("d は標準入出力の書庫には使えません");
    }
  }

  ProgressLine line;
  const bool drawProgress = !a.quiet && isatty(2) == 1;
  std::string report;
  const int32_t result = callLibrary(commandText(a, archive), drawProgress ? &line : nullptr, report);
  line.clear();
  if (archive != a.archive) replaceAll(report, archive, a.archive);

  int32_t status = result;
  if (result == UNLHA_OK && !scratch.path.empty() && !copyToStandardOutput(scratch.path)) {
    std::fprintf(stderr, "書き込みエラー: -（%s）\n", std::strerror(errno));
    status = UNLHA_E_WRITE;
  }
  std::fflush(stdout);
  // The table of l is what was asked for, and -q never withholds it.
  std::FILE* summaries = dataOnStandardOutput ? stderr : stdout;
  if (a.quiet && verb != 'l') summaries = nullptr;
  tell(verb, result, report, summaries);
  std::fflush(stdout);
  std::fflush(stderr);
  return status == UNLHA_OK ? 0 : (status > 0 && status < 256 ? status : 255);
}
