// The desktop's ways to pexra, as installed: the desktop entry and its
// actions, Dolphin's service menus, Nemo's actions, the script of Thunar's
// archive plugin, the AppStream data and the MIME rules. Each menu's command
// is run as its file manager runs it, on three archives at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "build_tree.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const std::string kPrefix = "/usr";

// key=value lines of one [group] of an ini-style file.
using Group = std::map<std::string, std::string>;
std::map<std::string, Group> readIni(const fs::path& file) {
  std::map<std::string, Group> groups;
  std::istringstream in(readFile(file));
  std::string group;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t equals = line.find('=');
    if (equals != std::string::npos) groups[group][line.substr(0, equals)] = line.substr(equals + 1);
  }
  return groups;
}

class DesktopIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolRun run = installInto(scratch / "root", kPrefix);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    fs::create_directories(scratch / "home/Downloads");
  }
  fs::path installed(const std::string& path) const { return scratch / "root" / (kPrefix.substr(1) + "/" + path); }
  fs::path downloads() const { return scratch / "home/Downloads"; }

  // Three archives as a user selects them: blanks, Japanese, many top-level
  // entries and one.
  std::vector<std::string> makeArchives() {
    const fs::path source = scratch / "source";
    fs::create_directories(source / "写真 集");
    writeFile(source / "写真 集/p.txt", "photo");
    writeFile(source / "a.txt", "a");
    writeFile(source / "b.txt", "b");
    const std::string unlha = installed("bin/unlha").string();
    const auto pack = [&](const std::string& name, const std::vector<std::string>& files) {
      std::vector<std::string> argv = {unlha, "u", "-r2x1", (downloads() / name).string()};
      for (const std::string& file : files) argv.push_back((source / file).string());
      const ToolRun run = runTool(argv);
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      return (downloads() / name).string();
    };
    return {pack("写真.lzh", {"写真 集"}), pack("two files.lzh", {"a.txt", "b.txt"}),
            pack("もう一つ.lzh", {"a.txt", "b.txt"})};
  }

  // The Exec line as the file manager runs it: %F becomes the files, one
  // argument each; "pexra" is the installed one.
  ToolRun runExec(const std::string& exec, const std::vector<std::string>& files, const std::string& steps = "") {
    std::vector<std::string> argv;
    std::istringstream words(exec);
    for (std::string word; words >> word;) {
      if (word == "%F") {
        argv.insert(argv.end(), files.begin(), files.end());
      } else {
        argv.push_back(word == "pexra" ? installed("bin/pexra").string() : word);
      }
    }
    return runDriven(argv, steps, downloads());
  }

  // What the jobs of "extract here" leave: a folder for the archive of one
  // top-level folder, one named after each other archive.
  void expectExtractedHere() {
    EXPECT_EQ(readFile(downloads() / "写真 集/p.txt"), "photo");
    EXPECT_EQ(readFile(downloads() / "two files/a.txt"), "a");
    EXPECT_EQ(readFile(downloads() / "もう一つ/b.txt"), "b");
  }

  ScratchDir scratch;
};

TEST_F(DesktopIntegration, DesktopEntriesAndServiceMenusValidate) {
  if (!haveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is missing (desktop-file-utils)";
  for (const char* entry : {"share/applications/org.pexra.Pexra.desktop", "share/applications/pexra.desktop"}) {
    const ToolRun run = runTool({"desktop-file-validate", installed(entry).string()});
    EXPECT_EQ(run.status, 0) << entry << run.out << run.err;
    EXPECT_EQ(run.out + run.err, "") << entry;
  }
  // A service menu is KDE's kind of entry (Type=Service), whose MimeType and
  // Actions the desktop entry standard knows only for applications: those
  // two complaints are the format's, anything else is ours.
  const std::regex serviceKeys(
      R"re(.*: error: key "(MimeType|Actions)" is present in group "Desktop Entry", but the type is "Service" while this key is only valid for type "Application")re");
  for (const char* menu : {"pexra-archive.desktop", "pexra-compress.desktop"}) {
    const ToolRun run =
        runTool({"desktop-file-validate", installed(std::string("share/kio/servicemenus/") + menu).string()});
    std::istringstream lines(run.out + run.err);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, serviceKeys)) << line;
  }
  // The old name opens archives as before but stays out of the menus.
  Group old = readIni(installed("share/applications/pexra.desktop"))["Desktop Entry"];
  EXPECT_EQ(old["Exec"], "pexra %f");
  EXPECT_EQ(old["NoDisplay"], "true");
  EXPECT_EQ(old["MimeType"], "application/x-lha;application/x-lzh-compressed;");
}

TEST_F(DesktopIntegration, AppStreamDataValidates) {
  if (!haveTool("appstreamcli")) GTEST_SKIP() << "appstreamcli is missing (appstream)";
  const fs::path metainfo = installed("share/metainfo/org.pexra.Pexra.metainfo.xml");
  const ToolRun run = runTool({"appstreamcli", "validate", "--no-net", metainfo.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string text = readFile(metainfo);
  EXPECT_NE(text.find("<release version=\"" PEXRA_VERSION "\""), std::string::npos);
  EXPECT_NE(text.find("<project_license>MIT</project_license>"), std::string::npos);
  EXPECT_NE(text.find("<launchable type=\"desktop-id\">org.pexra.Pexra.desktop</launchable>"), std::string::npos);
  // The whole tree: the metainfo, its desktop entry and icon together.
  const ToolRun tree = runTool({"appstreamcli", "validate-tree", "--no-net", (scratch / "root").string()});
  EXPECT_EQ(tree.status, 0) << tree.out << tree.err;
}

TEST_F(DesktopIntegration, DesktopActionsExtractEachArchiveHere) {
  const std::vector<std::string> archives = makeArchives();
  const auto groups = readIni(installed("share/applications/org.pexra.Pexra.desktop"));
  EXPECT_EQ(groups.at("Desktop Entry").at("Actions"), "browse;extract-here;extract-to;compress;test;");
  // The browser opens one archive: a window, not a job that ends.
  EXPECT_EQ(groups.at("Desktop Action browse").at("Exec"), "pexra --browse -- %f");
  const ToolRun run = runExec(groups.at("Desktop Action extract-here").at("Exec"), archives);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "") << "nothing failed, so nothing to tell";
  expectExtractedHere();
}

TEST_F(DesktopIntegration, DolphinServiceMenuExtractsTestsAndCompresses) {
  const std::vector<std::string> archives = makeArchives();
  const auto archive = readIni(installed("share/kio/servicemenus/pexra-archive.desktop"));
  EXPECT_EQ(archive.at("Desktop Entry").at("MimeType"), "application/x-lha;application/x-lzh-compressed;");
  EXPECT_EQ(runExec(archive.at("Desktop Action extractHere").at("Exec"), archives).status, 0);
  expectExtractedHere();

  const ToolRun test = runExec(archive.at("Desktop Action test").at("Exec"), archives, "answer ok");
  EXPECT_EQ(test.status, 0) << test.out << test.err;
  EXPECT_NE(test.out.find("検査結果: 検査した書庫: 3 個\n正常: 3 個\n破損: 0 個"), std::string::npos) << test.out;

  const auto compress = readIni(installed("share/kio/servicemenus/pexra-compress.desktop"));
  const ToolRun packed = runExec(compress.at("Desktop Action compress").at("Exec"),
                                 {(downloads() / "写真 集").string(), (downloads() / "two files").string()});
  EXPECT_EQ(packed.status, 0) << packed.out << packed.err;
  const ToolRun list = runTool({installed("bin/unlha").string(), "l", (downloads() / "Downloads.lzh").string()});
  EXPECT_EQ(list.status, 0) << list.out << list.err;
  EXPECT_NE(list.out.find("two files/a.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("写真 集/p.txt"), std::string::npos) << list.out;
}

TEST_F(DesktopIntegration, NemoActionsRunOnTheSelection) {
  const std::vector<std::string> archives = makeArchives();
  std::map<std::string, Group> actions;
  for (const char* job : {"extract-here", "extract-to", "compress", "test"}) {
    actions[job] = readIni(installed(std::string("share/nemo/actions/pexra-") + job + ".nemo_action"))["Nemo Action"];
    EXPECT_EQ(actions[job]["Icon-Name"], "pexra") << job;
    EXPECT_EQ(actions[job]["Selection"], "notnone") << job;
  }
  EXPECT_EQ(actions["extract-here"]["Mimetypes"], "application/x-lha;application/x-lzh-compressed;");
  EXPECT_EQ(actions["compress"]["Extensions"], "any;");

  const fs::path target = scratch / "出力 先";
  const ToolRun to = runExec(actions["extract-to"]["Exec"], archives, "answer ok " + target.string());
  EXPECT_EQ(to.status, 0) << to.out << to.err;
  EXPECT_NE(to.out.find("解凍先: 解凍先のフォルダ名を入力して下さい。"), std::string::npos) << to.out;
  EXPECT_EQ(readFile(target / "写真 集/p.txt"), "photo");
  EXPECT_EQ(readFile(target / "two files/a.txt"), "a");
  EXPECT_EQ(readFile(target / "もう一つ/a.txt"), "a");
}

TEST_F(DesktopIntegration, ThunarArchivePluginScriptRunsEachAction) {
  const std::vector<std::string> archives = makeArchives();
  const std::string tap = installed("libexec/thunar-archive-plugin/org.pexra.Pexra.tap").string();
  // The plugin finds pexra on the command path.
  const std::string path = installed("bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  std::vector<std::string> here = {"env", "PATH=" + path, tap, "extract-here", downloads().string()};
  // Thunar passes the names as the folder shows them.
  for (const std::string& archive : archives) here.push_back(fs::path(archive).filename().string());
  const ToolRun extracted = runDriven(here, "", scratch.path());
  EXPECT_EQ(extracted.status, 0) << extracted.out << extracted.err;
  expectExtractedHere();

  const ToolRun created =
      runDriven({"env", "PATH=" + path, tap, "create", downloads().string(), "写真 集"}, "", scratch.path());
  EXPECT_EQ(created.status, 0) << created.out << created.err;
  EXPECT_TRUE(fs::exists(downloads() / "写真 集.lzh"));

  const ToolRun wrong = runTool({"env", "PATH=" + path, tap, "open", downloads().string(), "x"});
  EXPECT_NE(wrong.status, 0);
}

TEST_F(DesktopIntegration, NautilusScriptsRunOnTheSelection) {
  const std::vector<std::string> archives = makeArchives();
  const fs::path scripts = installed("share/pexra/nautilus-scripts");
  const std::string path = installed("bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  // GNOME Files starts a script in the folder shown, with the selected names.
  std::vector<std::string> argv = {"env", "PATH=" + path, (scripts / "pexra - ここに解凍").string()};
  for (const std::string& archive : archives) argv.push_back(fs::path(archive).filename().string());
  const ToolRun run = runDriven(argv, "", downloads());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  expectExtractedHere();
  const ToolRun test = runDriven({"env", "PATH=" + path, (scripts / "pexra - 書庫を検査").string(), "写真.lzh"},
                                 "answer ok", downloads());
  EXPECT_NE(test.out.find("検査した書庫: 1 個"), std::string::npos) << test.out << test.err;
}

// Archives without their extension, of every method and header level the
// library writes, and PMarc's from the corpus: each is an LHA archive by
// content once the package's rules are in a (private) MIME database.
TEST_F(DesktopIntegration, MimeRulesKnowEveryMethodWithoutAnExtension) {
  if (!haveTool("update-mime-database") || !haveTool("gio"))
    GTEST_SKIP() << "update-mime-database or gio is missing (shared-mime-info, libglib2.0-bin)";
  const fs::path data = scratch / "xdg-data";
  fs::create_directories(data / "mime/packages");
  fs::copy_file(installed("share/mime/packages/pexra.xml"), data / "mime/packages/pexra.xml");
  ASSERT_EQ(runTool({"update-mime-database", (data / "mime").string()}).status, 0);

  writeFile(scratch / "text.txt", std::string(20000, 'x'));
  std::vector<fs::path> samples;
  for (const char* method : {"-lh0", "-lh5", "-lh6", "-lh7"}) {
    for (const char* level : {"-h0", "-h1", "-h2"}) {
      const fs::path archive = scratch / (std::string("sample") + method + level + ".lzh");
      ASSERT_EQ(runTool({installed("bin/unlha").string(), "u", method, level, archive.string(),
                         (scratch / "text.txt").string()})
                    .status,
                0);
      fs::path bare = archive;
      bare.replace_extension();
      fs::rename(archive, bare);
      samples.push_back(bare);
    }
  }
  const fs::path corpus = PEXRA_CORPUS_DIR;
  for (const char* name : {"pmarc2/pm0.pma", "pmarc2/pm2.pma", "larc333/lz5.lzs"}) {
    if (!fs::exists(corpus / name)) continue;
    const fs::path bare = scratch / ("corpus-" + fs::path(name).stem().string());
    fs::copy_file(corpus / name, bare);
    samples.push_back(bare);
  }

  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  for (const fs::path& sample : samples) {
    const ToolRun gio = runTool({"gio", "info", "-a", "standard::content-type", sample.string()});
    EXPECT_NE(gio.out.find("standard::content-type: application/x-lha\n"), std::string::npos)
        << sample.filename() << gio.out << gio.err;
    if (haveTool("xdg-mime")) {
      const ToolRun xdg = runTool({"xdg-mime", "query", "filetype", sample.string()});
      EXPECT_TRUE(xdg.out == "application/x-lha\n" || xdg.out == "application/x-lzh-compressed\n")
          << sample.filename() << xdg.out << xdg.err;
    }
  }
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
