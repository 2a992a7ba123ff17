// Every failure comes out under its own result, with a report in Japanese
// whose first line names the file once and fits a 120-byte buffer; damage to
// one member leaves the others readable; names cannot hide behind invisible
// characters.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/text_checks.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::firstLine;
using testsupport::rawFile;
using testsupport::rawLink;
using testsupport::readFile;
using testsupport::writeFile;

constexpr size_t kFirstLineLimit = 118;  // a 120-byte buffer holds it with its line end and NUL

// Runs of Latin letters left in `report` once the paths it quotes (what
// follows ": " up to the cause in "（）") and the names given are taken out;
// "CRC" is the one our own words use.
std::vector<std::string> foreignWords(const std::string& text, const std::vector<std::string>& names) {
  std::string report;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const size_t subject = line.find(": ");
    if (subject != std::string::npos) {
      const size_t cause = line.rfind("（");
      line.erase(subject + 2, (cause == std::string::npos || cause < subject ? line.size() : cause) - subject - 2);
    }
    report += line + "\n";
    start = end + 1;
  }
  for (const std::string& name : names)
    for (size_t at; !name.empty() && (at = report.find(name)) != std::string::npos;) report.erase(at, name.size());
  std::vector<std::string> words;
  const std::regex letters("[A-Za-z]{2,}");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), letters); it != std::sregex_iterator(); ++it)
    if (it->str() != "CRC") words.push_back(it->str());
  return words;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The level-0 header at `at` with its checksum made right again.
void fixLevel0Sum(std::string& archive, size_t at) {
  const size_t size = static_cast<uint8_t>(archive[at]);
  unsigned sum = 0;
  for (size_t i = at + 2; i < at + 2 + size; ++i) sum += static_cast<uint8_t>(archive[i]);
  archive[at + 1] = static_cast<char>(sum & 0xFF);
}

// Random bytes, which no method shrinks.
std::string noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class FailureReports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testsupport::unlhaEntry(), nullptr);
    fs::create_directories(scratch_ / "target");
  }
  std::string path(const std::string& below) const { return (scratch_ / below).string(); }
  std::string archiveOf(const std::string& name, const std::string& bytes) const {
    writeFile(scratch_ / name, bytes);
    return path(name);
  }
  std::set<std::string> targetEntries() const {
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(scratch_ / "target"); it != fs::recursive_directory_iterator();
         ++it)
      names.insert(fs::relative(it->path(), scratch_ / "target").string());
    return names;
  }

  testsupport::ScratchDir scratch_;
};

// One case: an archive (or none) and a command, the result, the words the
// first line opens with, and the name it must quote exactly once.
struct ReportCase {
  const char* what;
  std::string archive;  // written as case.lzh when not empty
  std::string command;  // "%A" stands for the archive, "%T" for the target folder, "%S" for the scratch folder
  int32_t result;
  std::string opening;
  std::string named;
};

TEST_F(FailureReports, EachCaseHasItsResultAndJapaneseWordsOnAShortFirstLine) {
  using testsupport::rawLevel0Archive;
  std::string unknownMethod = rawLevel0Archive({rawFile("m.txt", "data")});
  unknownMethod.replace(2, 5, "-lh9-");
  fixLevel0Sum(unknownMethod, 0);
  std::string badCrc = rawLevel0Archive({rawFile("sub/c.txt", "some data")});
  badCrc[badCrc.size() - 3] ^= 0x20;  // a data byte (the end marker follows it)
  const std::string whole = rawLevel0Archive({rawFile("one.txt", "1"), rawFile("cut.txt", std::string(1000, 'x'))});
  std::string damaged = rawLevel0Archive({rawFile("one.txt", "1"), rawFile("two.txt", "2")});
  damaged[damaged.find("two.txt") - 2] = 9;  // the second header's level
  fixLevel0Sum(damaged, damaged.find("two.txt") - 22);
  fs::create_directories(scratch_ / "folder.lzh");
  const std::string longName = std::string(100, 'n') + "/" + std::string(60, 'o') + "/missing.lzh";

  const std::vector<ReportCase> cases = {
      {"no archive", "", "l %S/none.lzh", UNLHA_E_ARCHIVE_NOT_FOUND, "書庫が見つかりません: ", "none.lzh"},
      {"a folder as the archive", "", "l %S/folder.lzh", UNLHA_E_READ, "書庫ではなくフォルダです: ", "folder.lzh"},
      {"unknown method", unknownMethod, "x %A %T", UNLHA_E_UNKNOWN_METHOD, "未対応の圧縮方式です: ", "m.txt"},
      {"CRC", badCrc, "t %A", UNLHA_E_CRC, "CRC エラー: ", "sub/c.txt"},
      {"cut short", whole.substr(0, whole.size() - 500), "t %A", UNLHA_E_CORRUPT,
       "書庫が途中で切れています: ", "cut.txt"},
      {"damaged header", damaged, "l %A", UNLHA_E_CORRUPT,
       "ヘッダーが壊れています。unlha -s1 で先を探せます: ", "case.lzh"},
      {"link loop", testsupport::rawLevel2Archive({rawLink("a", "a")}), "x %A %T", UNLHA_E_UNSAFE_NAME,
       "循環するリンクは作りません: ", "a -> a"},
      {"link out", testsupport::rawLevel2Archive({rawLink("up", "../..")}), "x %A %T", UNLHA_E_UNSAFE_NAME,
       "展開先の外を指すリンクは作りません: ", "up -> ../.."},
      {"dot dot", rawLevel0Archive({rawFile("../x.txt", "x")}), "x %A %T", UNLHA_E_UNSAFE_NAME,
       "「..」を含む名前は解凍しません: ", "../x.txt"},
      {"nothing to pack", "", "a %S/new.lzh %S/absent.txt", UNLHA_E_NO_MATCH,
       "ファイルが見つかりません: ", "absent.txt"},
      {"a long path", "", "l %S/" + longName, UNLHA_E_ARCHIVE_NOT_FOUND, "書庫が見つかりません: ", "missing.lzh"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string command = c.command;
    const std::string archive = c.archive.empty() ? "" : archiveOf("case.lzh", c.archive);
    const auto put = [&](const std::string& mark, const std::string& text) {
      for (size_t at; (at = command.find(mark)) != std::string::npos;) command.replace(at, mark.size(), text);
    };
    put("%A", archive);
    put("%T", path("target") + "/");
    put("%S", scratch_.path().string());
    const auto call = callUnlha(command);
    EXPECT_EQ(call.result, c.result) << call.output;
    const std::string line = firstLine(call.output);
    if (call.output == line + "\n") {
      EXPECT_EQ(callUnlha(command, 120).output, call.output);
    }
    EXPECT_EQ(line.rfind(c.opening, 0), 0u) << line;
    EXPECT_LE(line.size(), kFirstLineLimit) << line;
    EXPECT_EQ(occurrences(line, c.named), 1u) << line;
    EXPECT_TRUE(testsupport::validUtf8(call.output));
    // The hint after damage names the tool that can read on.
    EXPECT_EQ(foreignWords(call.output, {"-lh9-", "-lh0-", "one.txt", "unlha -s1"}), std::vector<std::string>{})
        << call.output;
    fs::remove_all(scratch_ / "target");
    fs::create_directories(scratch_ / "target");
  }
}

TEST_F(FailureReports, ALongPathIsShortenedInItsMiddleKeepingTheFileName) {
  const std::string folder = path(std::string(150, 'd'));
  const auto call = callUnlha("l " + folder + "/ファイル名.lzh", 120);
  const std::string line = firstLine(call.output);
  EXPECT_LE(line.size(), kFirstLineLimit) << line;
  EXPECT_NE(line.find("…"), std::string::npos) << line;
  EXPECT_NE(line.find(scratch_.path().string().substr(0, 8)), std::string::npos) << line;
  EXPECT_NE(line.find("ddd/ファイル名.lzh"), std::string::npos) << line;
  EXPECT_TRUE(testsupport::validUtf8(line));
}

// The lines after the first name a member in at most 4,096 bytes, its middle
// cut out, as the listing does: a name of 20,000 control characters would
// take 80,000 bytes a line.
TEST_F(FailureReports, EveryLineShowsAtMost4096BytesOfAName) {
  const std::string controls(20000, '\x01');
  std::string bytes = testsupport::rawLevel2Archive(
      {rawFile("a" + controls + "1.txt", "one"), rawFile("a" + controls + "2.txt", "two")});
  for (const char* data : {"one", "two"}) bytes[bytes.find(data)] = 'X';  // both fail their CRC
  const auto call = callUnlha("t " + archiveOf("long.lzh", bytes), 1 << 20);
  EXPECT_EQ(call.result, UNLHA_E_CRC) << call.output.substr(0, 200);
  size_t named = 0;
  for (size_t start = 0; start < call.output.size();) {
    const size_t end = std::min(call.output.find('\n', start), call.output.size());
    const std::string line = call.output.substr(start, end - start);
    EXPECT_LE(line.size(), 4096u + 100u) << line.substr(0, 100);
    if (line.find("…") != std::string::npos && line.find("\\x011.txt") != std::string::npos) ++named;
    start = end + 1;
  }
  EXPECT_GE(named, 1u) << "the first member in a line of its own, its name's end kept";
}

// The disk fills while a file is extracted: the file's own write error (not
// a read error of the archive), no trace of it, and the files after it
// extracted. A small tmpfs where we may mount one, else a file size limit.
// A file system too small for what the headers say is refused before the
// first byte (a small tmpfs, where the test may mount one); a file that
// cannot be written all the same (a file size limit here) is a write error of
// that file, and the others are extracted.
TEST_F(FailureReports, DiskFullWhileExtractingIsAWriteErrorOfThatFile) {
  fs::create_directories(scratch_ / "src");
  writeFile(scratch_ / "src/small.txt", "small");
  writeFile(scratch_ / "src/big.bin", noise(300 * 1024, 7));
  writeFile(scratch_ / "src/after.txt", "after");
  const std::string archive = path("full.lzh");
  ASSERT_EQ(
      callUnlha("a " + archive + " " + path("src/small.txt") + " " + path("src/big.bin") + " " + path("src/after.txt"))
          .result,
      0);
  const fs::path target = scratch_ / "target";
  for (const bool small : {true, false}) {
    SCOPED_TRACE(small ? "a small file system" : "a file size limit");
    fs::remove_all(target);
    fs::create_directories(target);
    if (small && mount("tmpfs", target.c_str(), "tmpfs", 0, "size=128k") != 0) continue;
    const std::string command = "e " + archive + " " + target.string() + "/";
    const pid_t child = fork();
    if (child == 0) {
      if (!small) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      char output[4096] = {};
      const int32_t result = testsupport::unlhaEntry()(0, command.c_str(), output, sizeof output);
      writeFile(target.parent_path() / "report.txt", output);
      _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::set<std::string> left = targetEntries();
    if (small) umount(target.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string report = readFile(scratch_ / "report.txt");
    EXPECT_EQ(WEXITSTATUS(status), UNLHA_E_WRITE) << report;
    const std::string line = firstLine(report);
    if (small) {
      EXPECT_EQ(line.rfind("ディスクの空きが足りません: ", 0), 0u) << report;
      EXPECT_NE(line.find("（必要 307,210、空き 131,072 バイト）"), std::string::npos) << report;
      EXPECT_EQ(left, std::set<std::string>{}) << report;
    } else {
      EXPECT_EQ(line, "書き込みエラー: big.bin（ファイルが大きすぎます）") << report;
      EXPECT_EQ(left, (std::set<std::string>{"small.txt", "after.txt"})) << report;
    }
  }
}

// A system that gives no thread: in a child process, every thread asks for a
// stack larger than the address space, so that each start is refused. The
// calls that would share their work between threads report an internal
// failure in Japanese instead of ending the process, and a failed packing
// leaves no archive behind.
TEST_F(FailureReports, NoThreadToBeHadIsAReportedFailureNotTheEndOfTheProcess) {
  writeFile(scratch_ / "a.bin", noise(700 * 1024, 1));
  writeFile(scratch_ / "b.bin", noise(700 * 1024, 2));
  writeFile(scratch_ / "one.bin", noise(1536 * 1024, 3));
  const std::string archive = path("two.lzh");
  ASSERT_EQ(callUnlha("a " + archive + " " + path("a.bin") + " " + path("b.bin")).result, 0);
  std::vector<std::string> commands = {
      "a -j2 " + path("new.lzh") + " " + path("a.bin") + " " + path("b.bin"),  // files packed ahead by helpers
      "a -j2 " + path("one.lzh") + " " + path("one.bin"),                      // one file's segments by workers
  };
  if (std::thread::hardware_concurrency() >= 2)
    commands.push_back("e " + archive + " " + path("target") + "/");  // files decoded on two threads
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const pid_t child = fork();
    if (child == 0) {
      pthread_attr_t attributes;
      pthread_attr_init(&attributes);
      pthread_attr_setstacksize(&attributes, size_t{1} << 62);
      pthread_setattr_default_np(&attributes);
      char output[4096] = {};
      const int32_t result = testsupport::unlhaEntry()(0, command.c_str(), output, sizeof output);
      writeFile(scratch_ / "report.txt", output);
      _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    const std::string report = readFile(scratch_ / "report.txt");
    EXPECT_EQ(WEXITSTATUS(status), UNLHA_E_INTERNAL) << report;
    EXPECT_EQ(firstLine(report), "スレッドを開始できません（資源が一時的に足りません）") << report;
  }
  EXPECT_FALSE(fs::exists(scratch_ / "new.lzh"));
  EXPECT_FALSE(fs::exists(scratch_ / "one.lzh"));
}

// A file whose size differs between its opening and the end of its reading.
// Files of /proc say 0 bytes and hold more; files of /sys say 4096 and hold
// less; a file cut short or extended while it is packed is the same case.
TEST_F(FailureReports, AFileThatShrinksOrGrowsWhilePackedFailsAndTheOldArchiveStays) {
  writeFile(scratch_ / "keep.txt", "keep");
  const std::string archive = path("arc.lzh");
  ASSERT_EQ(callUnlha("a " + archive + " " + path("keep.txt")).result, 0);
  const std::string before = readFile(archive);
  for (const std::string input : {"/proc/self/status", "/sys/devices/system/cpu/online"}) {
    SCOPED_TRACE(input);
    if (!fs::exists(input)) continue;
    const auto call = callUnlha("a " + archive + " " + path("keep.txt") + " " + input, 120);
    EXPECT_EQ(call.result, UNLHA_E_CHANGED) << call.output;
    EXPECT_EQ(firstLine(call.output), "圧縮中にファイルの大きさが変わりました: " + input);
    EXPECT_EQ(readFile(archive), before);
  }
}

TEST_F(FailureReports, AFileCutShortOrExtendedDuringPackingIsNotStored) {
  writeFile(scratch_ / "keep.txt", "keep");
  const std::string archive = path("arc.lzh");
  ASSERT_EQ(callUnlha("a " + archive + " " + path("keep.txt")).result, 0);
  const std::string before = readFile(archive);
  const fs::path big = scratch_ / "big.txt";
  for (const bool shrink : {true, false}) {
    SCOPED_TRACE(shrink ? "shrinks" : "grows");
    std::string text;
    for (std::mt19937 random(shrink); text.size() < (24u << 20);) text += std::to_string(random()) + " ";
    writeFile(big, text);
    const std::string command = "a " + archive + " " + big.string() + " " + path("keep.txt");
    const pid_t child = fork();
    if (child == 0) {
      char output[120];
      _exit(testsupport::unlhaEntry()(0, command.c_str(), output, sizeof output));
    }
    // Change the file once the child has it open.
    bool changed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!changed && std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error))
        if (fs::read_symlink(fd.path(), error) == big) changed = true;
      if (!changed) continue;
      if (shrink) {
        fs::resize_file(big, 1000);
      } else {
        std::FILE* out = std::fopen(big.c_str(), "ab");
        std::fputs("more", out);
        std::fclose(out);
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) GTEST_SKIP() << "the file was read whole before it changed";
    EXPECT_EQ(WEXITSTATUS(status), UNLHA_E_CHANGED);
    EXPECT_EQ(readFile(archive), before);
  }
}

// A member whose header holds no name is told and skipped; the members
// around it are listed, tested and extracted.
TEST_F(FailureReports, AMemberWithoutANameIsSkippedAndTheOthersGoOn) {
  const std::string archive = archiveOf(
      "noname.lzh", testsupport::rawLevel0Archive({rawFile("a.txt", "A"), rawFile("", "lost"), rawFile("c.txt", "C")}));
  const struct {
    const char* verb;
    std::string summary;
  } cases[] = {
      {"l", "a.txt"},
      {"t", "2 個のファイルを検査しました"},
      {"x", "2 個のファイルを解凍しました"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    const std::string target = std::string(c.verb) == "x" ? " " + path("target") + "/" : "";
    const auto call = callUnlha(std::string(c.verb) + " " + archive + target);
    EXPECT_EQ(call.result, UNLHA_E_CORRUPT) << call.output;
    EXPECT_EQ(firstLine(call.output).rfind("名前のないメンバーを飛ばしました", 0), 0u) << call.output;
    EXPECT_NE(call.output.find(c.summary), std::string::npos) << call.output;
    if (std::string(c.verb) == "l") {
      EXPECT_NE(call.output.find("c.txt"), std::string::npos) << call.output;
    }
  }
  EXPECT_EQ(readFile(scratch_ / "target/a.txt"), "A");
  EXPECT_EQ(readFile(scratch_ / "target/c.txt"), "C");
  EXPECT_EQ(targetEntries(), (std::set<std::string>{"a.txt", "c.txt"}));

  // Rewriting the archive would lose that member: the command fails instead,
  // and says that -s1 rebuilds it without that member.
  const std::string before = readFile(archive);
  writeFile(scratch_ / "b.txt", "B");
  const auto update = callUnlha("u " + archive + " " + path("b.txt"));
  EXPECT_EQ(update.result, UNLHA_E_CORRUPT) << update.output;
  EXPECT_EQ(firstLine(update.output).rfind("書庫が壊れています。unlha -s1 で直せます: ", 0), 0u) << update.output;
  EXPECT_EQ(readFile(archive), before);
}

// A right-to-left override would show "f\u202Etxt.exe" as "fexe.txt".
TEST_F(FailureReports, InvisibleFormatCharactersInNamesAreEscaped) {
  const struct {
    const char* character;
    const char* escaped;
  } cases[] = {
      {"\u202E", "\\xE2\\x80\\xAE"},
      {"\u202A", "\\xE2\\x80\\xAA"},
      {"\u2066", "\\xE2\\x81\\xA6"},
      {"\u2069", "\\xE2\\x81\\xA9"},
      {"\u200E", "\\xE2\\x80\\x8E"},
      {"\u200F", "\\xE2\\x80\\x8F"},
      {"\u200B", "\\xE2\\x80\\x8B"},
      {"\uFEFF", "\\xEF\\xBB\\xBF"},
      // The line and paragraph separators break lines as a line feed does.
      {"\u2028", "\\xE2\\x80\\xA8"},
      {"\u2029", "\\xE2\\x80\\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    const std::string name = std::string("f") + c.character + "txt.exe";
    const std::string archive = archiveOf("bidi.lzh", testsupport::rawLevel2Archive({rawFile(name, "x")}));
    const auto listing = callUnlha("l " + archive);
    EXPECT_EQ(listing.result, 0) << listing.output;
    EXPECT_NE(listing.output.find(std::string("f") + c.escaped + "txt.exe"), std::string::npos) << listing.output;
    EXPECT_EQ(listing.output.find(c.character), std::string::npos) << listing.output;
    // In a report too: the member's CRC made wrong.
    std::string bad = testsupport::rawLevel2Archive({rawFile(name, "xyz")});
    bad[bad.size() - 2] ^= 1;
    const auto test = callUnlha("t " + archiveOf("bidi.lzh", bad));
    EXPECT_EQ(test.result, UNLHA_E_CRC) << test.output;
    EXPECT_EQ(test.output.find(c.character), std::string::npos) << test.output;
  }
  // Japanese text itself is shown as it is.
  const std::string archive = archiveOf("ja.lzh", testsupport::rawLevel2Archive({rawFile("日本語.txt", "x")}));
  EXPECT_NE(callUnlha("l " + archive).output.find("日本語.txt"), std::string::npos);
}

}  // namespace
