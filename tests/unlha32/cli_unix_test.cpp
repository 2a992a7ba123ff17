// The unlha tool among other Unix tools: "-" for standard input and output,
// pipes and devices as archives, p printing members, a folder member naming
// its subtree, the table and the summaries on standard output and every
// failure and warning on standard error, and the tool's own options. The
// command lines run in a shell, as a user types them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "unlha/process.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::writeFile;

// The shell line in `dir`, with the built unlha first in PATH.
ToolRun shell(const fs::path& dir, const std::string& line) {
  return runTool({"sh", "-c", "PATH=\"" PEXRA_BIN_DIR ":$PATH\"; " + line}, dir);
}

class UnlhaUnix : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "sub/deep");
    writeFile(scratch_ / "sub/a.txt", "alpha\n");
    writeFile(scratch_ / "sub/deep/b.txt", "beta\n");
    writeFile(scratch_ / "top.txt", "top\n");
    const ToolRun pack = shell(dir(), "unlha a -r2x1 arc.lzh sub top.txt");
    ASSERT_EQ(pack.status, 0) << pack.err;
  }
  const fs::path& dir() const { return scratch_.path(); }

  testsupport::ScratchDir scratch_;
};

TEST_F(UnlhaUnix, DashIsStandardInputForEveryReadingVerb) {
  const struct {
    std::string line;
    std::string outHas;  // on standard output
  } cases[] = {
      {"cat arc.lzh | unlha l -", " sub/deep/b.txt\n"},
      {"cat arc.lzh | unlha l /dev/stdin", " top.txt\n"},
      {"cat arc.lzh | unlha t -", "3 個のファイルを検査しました"},
      {"cat arc.lzh | unlha x - out/ && cat out/sub/deep/b.txt", "beta\n"},
      {"cat arc.lzh | unlha e - flat/ && cat flat/b.txt", "beta\n"},
      {"cat arc.lzh | unlha p - top.txt", "top\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ToolRun run = shell(dir(), c.line);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
    // The stand-in file is never named.
    EXPECT_EQ(run.out.find("/proc/self/fd"), std::string::npos) << run.out;
  }
  // A damaged archive from a pipe is named as the user named it.
  const ToolRun cut = shell(dir(), "head -c 150 arc.lzh | unlha t -");
  EXPECT_EQ(cut.status, 8);
  EXPECT_NE(cut.err.find(": -（"), std::string::npos) << cut.err;
  EXPECT_EQ(shell(dir(), "cat arc.lzh | unlha d - top.txt").status, 1);
}

TEST_F(UnlhaUnix, DashIsStandardOutputForANewArchive) {
  const ToolRun piped = shell(dir(), "unlha a - top.txt sub/a.txt | unlha l -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.out.find(" a.txt\n"), std::string::npos) << piped.out;
  // Standard output holds the archive and nothing else; the summary goes to
  // standard error, and no scratch file is left or named.
  const ToolRun written = shell(dir(), "unlha u - top.txt > out.lzh && cmp out.lzh out.lzh && unlha p out.lzh");
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "top\n");
  EXPECT_NE(written.err.find("1 個を圧縮しました"), std::string::npos) << written.err;
  EXPECT_EQ(written.err.find("archive.lzh"), std::string::npos) << written.err;
  EXPECT_FALSE(fs::exists(dir() / "-.lzh"));
  // A failed pack writes nothing to standard output.
  const ToolRun failed = shell(dir(), "unlha a - none.txt");
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.out, "");
}

// A device or a FIFO is written where it stands: no ".lzh" added, never
// replaced by a file, never read as an old archive.
TEST_F(UnlhaUnix, DevicesAndFifosAsArchives) {
  ASSERT_EQ(mkfifo((dir() / "fifo").c_str(), 0600), 0);
  const ToolRun fifo = shell(dir(), "cat fifo > got.lzh & unlha a fifo top.txt; wait; unlha p got.lzh");
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_EQ(fifo.out.substr(fifo.out.find("top\n")), "top\n") << fifo.out;
  EXPECT_TRUE(fs::is_fifo(dir() / "fifo"));
  EXPECT_FALSE(fs::exists(dir() / "fifo.lzh"));

  const ToolRun stdoutDevice = shell(dir(), "unlha u /dev/stdout top.txt 2>/dev/null | cat > dev.lzh; unlha p dev.lzh");
  EXPECT_EQ(stdoutDevice.status, 0) << stdoutDevice.err;
  EXPECT_NE(stdoutDevice.out.find("top\n"), std::string::npos);
  EXPECT_FALSE(fs::exists("/dev/stdout.lzh"));
}

TEST_F(UnlhaUnix, PrintWritesTheRawBytesOfTheChosenMembersInArchiveOrder) {
  const std::string binary("\x00\x01\xff\r\n\x1a end", 9);
  writeFile(dir() / "bin.dat", binary);
  ASSERT_EQ(shell(dir(), "unlha a arc.lzh bin.dat").status, 0);
  const ToolRun one = shell(dir(), "unlha p arc.lzh bin.dat | cmp - bin.dat");
  EXPECT_EQ(one.status, 0) << one.out << one.err;
  const ToolRun folder = shell(dir(), "unlha p arc.lzh sub");
  EXPECT_EQ(folder.status, 0);
  EXPECT_EQ(folder.out, "alpha\nbeta\n");
  EXPECT_NE(folder.err.find("2 個のファイルを出力しました"), std::string::npos) << folder.err;
  const ToolRun quiet = shell(dir(), "unlha p -q arc.lzh top.txt");
  EXPECT_EQ(quiet.out, "top\n");
  EXPECT_EQ(quiet.err, "");
  const ToolRun none = shell(dir(), "unlha p arc.lzh nothing.txt");
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.out, "");
}

// As in tar, a folder member's name chooses everything below it.
TEST_F(UnlhaUnix, AFolderMemberNamesItsSubtree) {
  const ToolRun x = shell(dir(), "unlha x arc.lzh out/ sub");
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(readFile(dir() / "out/sub/deep/b.txt"), "beta\n");
  EXPECT_FALSE(fs::exists(dir() / "out/top.txt"));
  const ToolRun e = shell(dir(), "unlha e arc.lzh flat/ sub/deep");
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_TRUE(fs::exists(dir() / "flat/b.txt"));
  EXPECT_FALSE(fs::exists(dir() / "flat/a.txt"));
  const ToolRun l = shell(dir(), "unlha l arc.lzh sub/deep/");
  EXPECT_NE(l.out.find(" sub/deep/b.txt\n"), std::string::npos) << l.out;
  EXPECT_EQ(l.out.find(" sub/a.txt\n"), std::string::npos) << l.out;
  const ToolRun t = shell(dir(), "unlha t arc.lzh sub");
  EXPECT_NE(t.out.find("2 個のファイルを検査しました"), std::string::npos) << t.out;
  const ToolRun d = shell(dir(), "unlha d arc.lzh sub && unlha l -f1 arc.lzh");
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out.find("\tsub"), std::string::npos) << d.out;
  EXPECT_NE(d.out.find("\ttop.txt\t"), std::string::npos) << d.out;
}

TEST_F(UnlhaUnix, TheTableGoesToStandardOutputAndDiagnosticsToStandardError) {
  ASSERT_EQ(shell(dir(), "head -c 150 arc.lzh > cut.lzh").status, 0);
  for (const char* format : {"", "-f1 "}) {
    SCOPED_TRACE(format);
    const ToolRun cut = shell(dir(), std::string("unlha l ") + format + "cut.lzh > list.txt");
    EXPECT_EQ(cut.status, 8);
    EXPECT_NE(readFile(dir() / "list.txt").find("sub/a.txt"), std::string::npos) << readFile(dir() / "list.txt");
    EXPECT_EQ(readFile(dir() / "list.txt").find("切れています"), std::string::npos);
    EXPECT_NE(cut.err.find("書庫が途中で切れています"), std::string::npos) << cut.err;
  }
  // Failures of the other verbs: nothing on standard output.
  for (const char* line : {"unlha t cut.lzh", "unlha x cut.lzh out/", "unlha l none.lzh"}) {
    SCOPED_TRACE(line);
    const ToolRun run = shell(dir(), line);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
  // A success with a warning: the summary on standard output, the warning
  // on standard error.
  writeFile(dir() / "dup.lzh", testsupport::rawLevel2Archive(
                                   {testsupport::rawFile("top.txt", "1"), testsupport::rawFile("top.txt", "2")}));
  const ToolRun warned = shell(dir(), "unlha a dup.lzh top.txt");
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.out.find("1 個を圧縮しました"), std::string::npos) << warned.out;
  EXPECT_EQ(warned.out.find("同じ名前"), std::string::npos) << warned.out;
  EXPECT_NE(warned.err.find("同じ名前のメンバーをすべて置き換えました"), std::string::npos) << warned.err;
  // No progress line when standard error is no terminal.
  const ToolRun pack = shell(dir(), "unlha a big.lzh sub top.txt -r1");
  EXPECT_EQ(pack.err.find('\r'), std::string::npos);
}

TEST_F(UnlhaUnix, NamesFromAFileOrStandardInput) {
  writeFile(dir() / "lines", "top.txt\r\nsub/a.txt\n\n");
  writeFile(dir() / "nul", std::string("top.txt\0sub/deep/b.txt\0", 23));
  const struct {
    std::string line;
    std::vector<std::string> members;
  } cases[] = {
      {"unlha a -T lines n.lzh", {"top.txt", "a.txt"}},
      {"printf 'top.txt\\n' | unlha a -T - n.lzh", {"top.txt"}},
      {"unlha a -0 -T nul n.lzh", {"top.txt", "b.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fs::remove(dir() / "n.lzh");
    const ToolRun run = shell(dir(), c.line + " && unlha l -f1 n.lzh");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& member : c.members)
      EXPECT_NE(run.out.find("member\t" + member + "\t"), std::string::npos) << run.out;
  }
  const ToolRun missing = shell(dir(), "unlha a -T nofile n.lzh");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nofile"), std::string::npos);
  // Member patterns from a file, for extraction.
  writeFile(dir() / "wanted", "sub/deep\n");
  EXPECT_EQ(shell(dir(), "unlha x -T wanted arc.lzh picked/").status, 0);
  EXPECT_TRUE(fs::exists(dir() / "picked/sub/deep/b.txt"));
  EXPECT_FALSE(fs::exists(dir() / "picked/top.txt"));
}

TEST_F(UnlhaUnix, QuietAndOverwriteNewer) {
  const ToolRun quiet = shell(dir(), "unlha a -q q.lzh top.txt && unlha x -q q.lzh qout/ && unlha l -q q.lzh");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("圧縮しました"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.out.find("解凍しました"), std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find(" top.txt\n"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.err, "");

  // A file on disk newer than the member: kept (7), or replaced with -o1.
  fs::create_directories(dir() / "n");
  writeFile(dir() / "n/top.txt", "newer\n");
  fs::last_write_time(dir() / "n/top.txt", fs::file_time_type::clock::now() + std::chrono::hours(24));
  EXPECT_EQ(shell(dir(), "unlha e arc.lzh n/ top.txt").status, 7);
  EXPECT_EQ(readFile(dir() / "n/top.txt"), "newer\n");
  const ToolRun overwrite = shell(dir(), "unlha e -o1 arc.lzh n/ top.txt");
  EXPECT_EQ(overwrite.status, 0) << overwrite.err;
  EXPECT_EQ(readFile(dir() / "n/top.txt"), "top\n");
}

}  // namespace
