// The installed tree: `cmake --install` into a scratch DESTDIR puts every file
// where the desktop, man, pkg-config and the dynamic loader look for it, and
// the program and unlha work from there alone, started through <prefix>/bin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "build_tree.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// An absolute path as the install sees it; on disk the tree sits below the scratch root, so
// bin/pexra ends up at <scratch>/root/opt/pexra/bin/pexra.
const std::string kPrefix = "/opt/pexra";

// GoogleTest builds a new fixture object for each test, so each test installs its own tree and may
// change or remove it, as the uninstall test does, without disturbing the others.
class InstallTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolRun run = installInto(scratch / "root", kPrefix, &manifest);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to inspect a
    // half-installed tree.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  // substr(1) drops the leading slash of the prefix. Joining an fs::path with an absolute path
  // throws the left side away, so without it the result would be /opt/pexra/... on the machine
  // itself. An empty argument gives the prefix directory.
  fs::path installed(const std::string& path) const { return scratch / "root" / (kPrefix.substr(1) + "/" + path); }

  // Runs the installed program through its bin entry; Qt loads the test
  // driver, which works the windows by `steps` and prints what they show.
  ToolRun runProgram(const std::vector<std::string>& arguments, const std::string& steps) {
    std::vector<std::string> argv = {installed("bin/pexra").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runDriven(argv, steps, scratch.path());
  }

  ScratchDir scratch;
  // Filled during SetUp; it serves as evidence in the test of the file list and as input for the
  // uninstall script.
  std::string manifest;
};

// Chooses the check for an entry: a File must be readable by others, a Program executable by
// others, and a Link must hold the exact target and lead to a regular file.
enum class Kind { File, Program, Link };
struct Entry {
  const char* path;
  Kind kind;
  // Compared with the text stored in the link, so it is relative to the link's own directory. The
  // other kinds leave it empty and it is not read for them.
  const char* target = "";  // of a link
};

// Paths are relative to the prefix. The list works both ways: a missing entry fails, and so does
// an installed file without a row, so installing something new needs a new row here. The targets
// are relative because an absolute one would lead out of the scratch root. lib/libunlha32.so, for
// example, goes to pexra/libunlha32.so, then libunlha32.so.1, then the file with the full version.
const Entry kEntries[] = {
    {"lib/pexra/pexra", Kind::Program},
    {"lib/pexra/unlha", Kind::Program},
    {"lib/pexra/libunlha32.so." PEXRA_VERSION, Kind::File},
    {"lib/pexra/libunlha32.so.1", Kind::Link, "libunlha32.so." PEXRA_VERSION},
    {"lib/pexra/libunlha32.so", Kind::Link, "libunlha32.so.1"},
    {"lib/pexra/pexra.txt", Kind::File},
    {"bin/pexra", Kind::Link, "../lib/pexra/pexra"},
    {"bin/unlha", Kind::Link, "../lib/pexra/unlha"},
    {"include/unlha32.h", Kind::File},
    {"include/unlha32_version.h", Kind::File},
    {"lib/libunlha32.so.1", Kind::Link, "pexra/libunlha32.so.1"},
    {"lib/libunlha32.so", Kind::Link, "pexra/libunlha32.so"},
    {"lib/pkgconfig/unlha32.pc", Kind::File},
    {"share/applications/org.pexra.Pexra.desktop", Kind::File},
    {"share/applications/pexra.desktop", Kind::File},
    {"share/metainfo/org.pexra.Pexra.metainfo.xml", Kind::File},
    {"share/mime/packages/pexra.xml", Kind::File},
    {"share/kio/servicemenus/pexra-archive.desktop", Kind::File},
    {"share/kio/servicemenus/pexra-compress.desktop", Kind::File},
    {"share/nemo/actions/pexra-browse.nemo_action", Kind::File},
    {"share/nemo/actions/pexra-extract-here.nemo_action", Kind::File},
    {"share/nemo/actions/pexra-extract-to.nemo_action", Kind::File},
    {"share/nemo/actions/pexra-compress.nemo_action", Kind::File},
    {"share/nemo/actions/pexra-test.nemo_action", Kind::File},
    {"libexec/thunar-archive-plugin/org.pexra.Pexra.tap", Kind::Program},
    {"share/pexra/nautilus-scripts/pexra - ここに解凍", Kind::Program},
    {"share/pexra/nautilus-scripts/pexra - フォルダを指定して解凍", Kind::Program},
    {"share/pexra/nautilus-scripts/pexra - LHA 書庫に圧縮", Kind::Program},
    {"share/pexra/nautilus-scripts/pexra - 書庫を検査", Kind::Program},
    {"share/icons/hicolor/scalable/apps/pexra.svg", Kind::File},
    {"share/icons/hicolor/16x16/apps/pexra.png", Kind::File},
    {"share/icons/hicolor/22x22/apps/pexra.png", Kind::File},
    {"share/icons/hicolor/24x24/apps/pexra.png", Kind::File},
    {"share/icons/hicolor/32x32/apps/pexra.png", Kind::File},
    {"share/icons/hicolor/48x48/apps/pexra.png", Kind::File},
    {"share/icons/hicolor/64x64/apps/pexra.png", Kind::File},
    {"share/icons/hicolor/128x128/apps/pexra.png", Kind::File},
    {"share/icons/hicolor/256x256/apps/pexra.png", Kind::File},
    {"share/man/man1/pexra.1.gz", Kind::File},
    {"share/man/ja/man1/pexra.1.gz", Kind::File},
    {"share/man/man1/unlha.1.gz", Kind::File},
    {"share/man/ja/man1/unlha.1.gz", Kind::File},
    {"share/doc/pexra/LICENSE", Kind::File},
    {"share/doc/libunlha32-dev/command-language.md", Kind::File},
    {"share/doc/libunlha32-dev/results.md", Kind::File},
};

// The first loop checks each row and collects its path; the walk over the tree then reports
// whatever the collected set does not hold.
TEST_F(InstallTree, EveryFileLiesWhereItBelongsAndNothingElse) {
  std::set<std::string> expected;
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(entry.path);
    expected.insert(entry.path);
    const fs::path path = installed(entry.path);
    // symlink_status looks at the link itself. A status that follows links would describe the
    // target, and then no Link row could pass and a link could pose as a File.
    const fs::file_status status = fs::symlink_status(path);
    switch (entry.kind) {
      case Kind::Link:
        // Fatal, because read_symlink throws on anything that is not a link.
        ASSERT_TRUE(fs::is_symlink(status));
        EXPECT_EQ(fs::read_symlink(path).string(), entry.target);
        // Unlike the status above, this call follows the whole chain of links, so a dangling link
        // anywhere in it fails here.
        EXPECT_TRUE(fs::is_regular_file(path)) << "the link leads nowhere";
        break;
      case Kind::Program:
        ASSERT_TRUE(fs::is_regular_file(status));
        EXPECT_NE(status.permissions() & fs::perms::others_exec, fs::perms::none);
        break;
      case Kind::File:
        ASSERT_TRUE(fs::is_regular_file(status));
        EXPECT_NE(status.permissions() & fs::perms::others_read, fs::perms::none);
        break;
    }
  }
  // Anything else installed is a documentation page.
  const fs::path root = installed("");
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // is_directory follows links, so a link to a directory would count as a directory too; the
    // second condition keeps such a link in the check. Plain directories are passed over, even
    // empty ones.
    if (item.is_directory() && !item.is_symlink()) continue;
    // Purely textual on purpose: fs::relative resolves links first, which would turn bin/pexra
    // into lib/pexra/pexra and hide the link from the check.
    const std::string path = item.path().lexically_relative(root).string();
    // Pages in this directory may come and go without a row; the two that are listed were already
    // required by the first loop.
    if (path.starts_with("share/doc/libunlha32-dev/")) continue;
    EXPECT_TRUE(expected.count(path)) << "unexpected: " << path;
  }
  // The manifest names what was written, for uninstalling.
  EXPECT_NE(manifest.find(kPrefix + "/bin/pexra\n"), std::string::npos) << manifest;
  // Searched without a line end, so this path may also be the last text in the manifest.
  EXPECT_NE(manifest.find(kPrefix + "/lib/pkgconfig/unlha32.pc"), std::string::npos) << manifest;
}

// The line breaks around each searched text make it match a whole line, so "Exec=pexra %f --x"
// would fail. %f stands for a single file, which makes a launcher start the program once per
// selected archive.
TEST_F(InstallTree, DesktopEntryIsValidAndOpensLhaArchivesOneRunEach) {
  const fs::path entry = installed("share/applications/org.pexra.Pexra.desktop");
  const std::string text = readFile(entry);
  EXPECT_NE(text.find("\nExec=pexra %f\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=pexra\n"), std::string::npos);
  EXPECT_NE(text.find("\nMimeType=application/x-lha;application/x-lzh-compressed;\n"), std::string::npos);
  EXPECT_NE(text.find("\nComment[ja]="), std::string::npos);
  // Placed after the text checks so that those still count on a machine without the validator.
  if (!haveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is missing (desktop-file-utils)";
  const ToolRun run = runTool({"desktop-file-validate", entry.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The validator can print warnings or hints and still exit with 0, so silence is required as
  // well.
  EXPECT_EQ(run.out + run.err, "");
}

TEST_F(InstallTree, ManualPagesRenderWhole) {
  if (!haveTool("man")) GTEST_SKIP() << "man is missing (man-db)";
  struct Page {
    const char* path;
    std::vector<std::string> shows;  // texts the rendered page holds
  };
  // The texts are matched against the formatted output, so runs of spaces such as the one after
  // "13" are part of what is checked. A fixed MANWIDTH keeps line breaks from depending on the
  // terminal.
  const Page pages[] = {
      {"share/man/man1/unlha.1.gz", {"unlha --help | -h | --version", "EXIT STATUS", "13     Out of memory"}},
      {"share/man/man1/pexra.1.gz", {"圧縮 (compress)", "EXIT STATUS", "lib/pexra/pexra.txt"}},
      {"share/man/ja/man1/pexra.1.gz", {"終了ステータス", "LHA 書庫（.lzh）の圧縮・解凍・閲覧"}},
      {"share/man/ja/man1/unlha.1.gz", {"終了ステータス", "13     メモリ不足", "-x1    圧縮では"}},
  };
  ::setenv("MANWIDTH", "80", 1);
  // The checks in this loop are non-fatal, so unsetenv below is reached even when a page fails. A
  // fatal one would return early and leave MANWIDTH set for later tests in the same process.
  for (const Page& page : pages) {
    SCOPED_TRACE(page.path);
    // Japanese text, even where the locale's language is not Japanese.
    const ToolRun run = runTool({"man", "-l", installed(page.path).string()});
    EXPECT_EQ(run.status, 0);
    // Anything man or its formatter complains about on the error stream fails the page, even if
    // the text came out.
    EXPECT_EQ(run.err, "");
    for (const std::string& text : page.shows)
      EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    EXPECT_NE(run.out.find("pexra " PEXRA_VERSION), std::string::npos);
  }
  ::unsetenv("MANWIDTH");
}

TEST_F(InstallTree, ProgramFromBinFindsItsLibraryInShellMode) {
  fs::create_directories(scratch / "data");
  writeFile(scratch / "data/memo.txt", "installed program\n");
  const std::string folder = (scratch / "data").string();
  // Given without an extension: the program adds .lzh itself, so answering <scratch>/memo must
  // produce <scratch>/memo.lzh, in the message as well as on disk.
  const std::string archive = (scratch / "memo").string();

  // A folder: the compression input box, then the result box.
  const ToolRun pack = runProgram({folder}, "answer ok " + archive + "\nanswer ok");
  EXPECT_EQ(pack.status, 0) << pack.out << pack.err;
  EXPECT_NE(pack.out.find("pexra: " + folder + "/*.* を " + archive + ".lzh に圧縮しました。"), std::string::npos)
      << pack.out;
  // Fatal, because the second run opens the archive that the first one made.
  ASSERT_TRUE(fs::exists(archive + ".lzh")) << pack.out << pack.err;

  // The archive, as its desktop entry opens it: キャンセル lists it.
  const ToolRun view = runProgram({archive + ".lzh"}, "answer cancel\nprint lblview\nclick cmdclose");
  EXPECT_EQ(view.status, 0) << view.out << view.err;
  // The space before and the line end after the name tie the match to the end of a row in the
  // listing.
  EXPECT_NE(view.out.find(" memo.txt\n"), std::string::npos) << view.out;
  EXPECT_EQ(view.out.find("エラー"), std::string::npos) << view.out;
}

TEST_F(InstallTree, ProgramFromBinFindsItsHelpFile) {
  // No path is passed, so the steps start from the menu, print the help window's list and then
  // close it.
  const ToolRun run = runProgram({}, "trigger mnuhelp\nprint cmbhelp\nclick cmdcan");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("cmbhelp: 【pexra について】 | 【メイン画面】"), std::string::npos) << run.out;
}

TEST_F(InstallTree, UnlhaFromBinPacksListsAndUnpacks) {
  const std::string unlha = installed("bin/unlha").string();
  writeFile(scratch / "a.txt", "from the installed unlha\n");
  const std::string archive = (scratch / "a.lzh").string();
  // The file is added by its full path, but the checks below expect the bare name, both in the
  // listing and under out/.
  const ToolRun pack = runTool({unlha, "a", archive, (scratch / "a.txt").string()});
  // Fatal, since listing and unpacking both need this archive.
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  const ToolRun list = runTool({unlha, "l", archive});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find(" a.txt\n"), std::string::npos) << list.out;
  // The closing slash marks the argument as the destination directory. The test does not create
  // out beforehand, so unpacking has to.
  const ToolRun unpack = runTool({unlha, "e", archive, (scratch / "out").string() + "/"});
  EXPECT_EQ(unpack.status, 0) << unpack.out << unpack.err;
  EXPECT_EQ(readFile(scratch / "out/a.txt"), "from the installed unlha\n");

  const ToolRun version = runTool({unlha, "--version"});
  EXPECT_EQ(version.status, 0);
  // Compared as a whole, so extra output before or after the version line fails.
  EXPECT_EQ(version.out, "unlha (pexra) " PEXRA_VERSION "\n");
}

TEST_F(InstallTree, CProgramBuildsAgainstTheLibraryWithPkgConfig) {
  if (!haveTool("cc") || !haveTool("pkg-config")) GTEST_SKIP() << "cc or pkg-config is missing";
  const std::string pc = readFile(installed("lib/pkgconfig/unlha32.pc"));
  // The file must carry the prefix without the scratch root, or it would be useless once the tree
  // is moved to its real place.
  EXPECT_NE(pc.find("prefix=" + kPrefix + "\n"), std::string::npos) << pc;
  EXPECT_NE(pc.find("Version: " PEXRA_VERSION "\n"), std::string::npos) << pc;

  // The program exits with 0 only if both calls answer "archive not found" and the allocated
  // report equals the text in the fixed buffer, with a size that leaves out the closing NUL. whole
  // starts as NULL and is tested before strcmp, so a call that hands over no report gives exit
  // status 1 instead of a crash. Being compiled as C, it also shows that the header needs no C++.
  writeFile(scratch / "caller.c",
            "#include <stdio.h>\n#include <string.h>\n#include <unlha32.h>\n"
            "int main(void) { char out[200]; int r = Unlha(0, \"l missing.lzh\", out, sizeof out);\n"
            "  char* whole = NULL; uint64_t size = 0;\n"
            "  int w = UnlhaWithReport(0, \"l missing.lzh\", NULL, NULL, &whole, &size);\n"
            "  printf(\"%s %d %s\", UNLHA32_VERSION_STRING, r, out);\n"
            "  int same = whole != NULL && strcmp(whole, out) == 0 && size == strlen(out);\n"
            "  UnlhaFreeReport(whole);\n"
            "  return r == UNLHA_E_ARCHIVE_NOT_FOUND && w == r && same ? 0 : 1; }\n");
  // The .pc names the real prefix; the sysroot maps it to the scratch root.
  ::setenv("PKG_CONFIG_PATH", installed("lib/pkgconfig").c_str(), 1);
  ::setenv("PKG_CONFIG_SYSROOT_DIR", (scratch / "root").c_str(), 1);
  // Both variables are removed before the status is asserted; a fatal failure in between would
  // leave them set for later tests.
  const ToolRun flags = runTool({"pkg-config", "--cflags", "--libs", "unlha32"});
  ::unsetenv("PKG_CONFIG_PATH");
  ::unsetenv("PKG_CONFIG_SYSROOT_DIR");
  ASSERT_EQ(flags.status, 0) << flags.err;
  // The source comes before the pkg-config flags because a linker may drop a library named before
  // the code that uses it.
  std::vector<std::string> argv = {"cc", (scratch / "caller.c").string(), "-o", (scratch / "caller").string()};
  std::string word;
  // The words go into an argument list, so the output is split here. "-I/a -L/b -lunlha32\n"
  // becomes three words; the added space ends the last word even without a line end, and the
  // emptiness test drops the gaps left by repeated separators.
  for (char c : flags.out + " ") {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) argv.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The scratch tree is not on the loader's search path. The rpath lets the caller find
  // libunlha32.so.1 through the link in the installed lib directory.
  argv.push_back("-Wl,-rpath," + installed("lib").string());
  const ToolRun build = runTool(argv);
  ASSERT_EQ(build.status, 0) << flags.out << build.err;
  const ToolRun call = runTool({(scratch / "caller").string()}, scratch.path());
  EXPECT_EQ(call.status, 0) << call.out;
  EXPECT_NE(call.out.find("書庫が見つかりません"), std::string::npos) << call.out;
  // The caller prints the header's version string first, so this compares the installed header
  // with the version of the build.
  EXPECT_TRUE(call.out.starts_with(PEXRA_VERSION " ")) << call.out;
}

TEST_F(InstallTree, UninstallLeavesNoFileBehind) {
  // Kept beside root and not inside it, so the list itself is not counted among the files left
  // behind.
  const fs::path list = scratch / "manifest.txt";
  writeFile(list, manifest);
  ::setenv("DESTDIR", (scratch / "root").c_str(), 1);
  // DESTDIR names the same root as the installation did, so the script removes files from the
  // scratch tree.
  const ToolRun run =
      runTool({PEXRA_CMAKE_COMMAND, "-DMANIFEST=" + list.string(), "-P", PEXRA_SOURCE_DIR "/cmake/uninstall.cmake"});
  ::unsetenv("DESTDIR");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::vector<std::string> left;
  // The iterator throws if its start is gone, so the prefix directory itself has to survive the
  // uninstall. Links count as leftovers even when they point to directories; empty directories do
  // not.
  for (const auto& item : fs::recursive_directory_iterator(installed("")))
    if (!item.is_directory() || item.is_symlink()) left.push_back(item.path().string());
  // The message is evaluated only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(left.empty()) << left.front();
  // The package's own directories must be gone and not just emptied, while shared ones such as
  // share may stay.
  EXPECT_FALSE(fs::exists(installed("lib/pexra")));
  EXPECT_FALSE(fs::exists(installed("share/doc/libunlha32-dev")));
}

}  // namespace
