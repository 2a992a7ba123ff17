// The Debian packages that cpack makes: the install tree below /usr, divided
// among the library, its development files, the tool and the program, with
// dependencies that dpkg-shlibdeps found and those on this very library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "build_tree.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// What each package must be. `holds`: the paths below /usr it holds besides
// Debian's copyright and changelog, a link as "path -> target"; all of them
// for the first three, which pexra takes the rest of the install tree from.
// `depends`: the beginnings of entries of its Depends; @ stands for the
// packages' version. `takesOver`: the older single package pexra held its
// files, so it breaks and replaces that.
struct Expected {
  std::string name;
  std::string section;
  std::set<std::string> holds;
  std::vector<std::string> depends;
  bool takesOver;
};

std::vector<Expected> expectedPackages() {
  std::set<std::string> development = {"include/unlha32.h", "include/unlha32_version.h",
                                       "lib/pexra/libunlha32.so -> libunlha32.so.1",
                                       "lib/libunlha32.so -> pexra/libunlha32.so", "lib/pkgconfig/unlha32.pc"};
  for (const auto& doc : fs::directory_iterator(PEXRA_SOURCE_DIR "/docs"))
    if (doc.path().extension() == ".md")
      development.insert("share/doc/libunlha32-dev/" + doc.path().filename().string());
  return {
      {"libunlha32-1",
       "libs",
       {"lib/pexra/libunlha32.so." PEXRA_VERSION, "lib/pexra/libunlha32.so.1 -> libunlha32.so." PEXRA_VERSION,
        "lib/libunlha32.so.1 -> pexra/libunlha32.so.1"},
       {"libc6 (>= ", "libstdc++6 (>= "},
       true},
      {"libunlha32-dev", "libdevel", development, {"libunlha32-1 (= @)"}, true},
      {"unlha",
       "utils",
       {"lib/pexra/unlha", "bin/unlha -> ../lib/pexra/unlha", "share/man/man1/unlha.1.gz",
        "share/man/ja/man1/unlha.1.gz"},
       {"libunlha32-1 (>= @)", "libc6 (>= "},
       true},
      {"pexra",
       "utils",
       {"lib/pexra/pexra", "bin/pexra -> ../lib/pexra/pexra", "lib/pexra/pexra.txt",
        "share/applications/org.pexra.Pexra.desktop", "share/metainfo/org.pexra.Pexra.metainfo.xml",
        "share/mime/packages/pexra.xml", "share/man/man1/pexra.1.gz", "share/doc/pexra/LICENSE"},
       {"libunlha32-1 (>= @)", "qt6-qpa-plugins", "libqt6widgets6 (>= ", "libstdc++6 (>= ", "libc6 (>= "},
       false},
  };
}

// Why these tests build no package here, or "" when they do.
std::string whyNoPackage() {
  if (std::getenv("PEXRA_SKIP_PACKAGE") != nullptr && *std::getenv("PEXRA_SKIP_PACKAGE") != '\0')
    return "PEXRA_SKIP_PACKAGE is set (scripts/test --no-package): no Debian package is built";
  if (!haveTool("dpkg-deb") || !haveTool("dpkg-shlibdeps"))
    return "dpkg-deb or dpkg-shlibdeps is missing: no Debian package to build";
  return "";
}

std::string field(const fs::path& file, const char* name) {
  return runTool({"dpkg-deb", "--field", file.string(), name}).out;
}

std::string withVersion(std::string text, const std::string& version) {
  for (auto at = text.find('@'); at != std::string::npos; at = text.find('@')) text.replace(at, 1, version);
  return text;
}

// The entries of a Depends, Breaks or Replaces field.
std::vector<std::string> entries(const std::string& value) {
  std::vector<std::string> found;
  const std::regex entry(R"([^,\n]+)");
  for (std::sregex_iterator it(value.begin(), value.end(), entry), end; it != end; ++it) {
    std::string item = it->str();
    item.erase(0, item.find_first_not_of(' '));
    found.push_back(item);
  }
  return found;
}

bool anyStartsWith(const std::vector<std::string>& items, const std::string& start) {
  for (const std::string& item : items)
    if (item.starts_with(start)) return true;
  return false;
}

TEST(DebianPackage, DividesTheInstallTreeAmongTheLibraryItsDevelopmentFilesTheToolAndTheProgram) {
  if (const std::string reason = whyNoPackage(); !reason.empty()) GTEST_SKIP() << reason;
  ScratchDir scratch;
  ToolRun made;
  {
    InstallLock lock;
    made = runTool({PEXRA_CPACK_COMMAND, "-G", "DEB", "-B", (scratch / "package").string()}, kBuildDir);
  }
  ASSERT_EQ(made.status, 0) << made.out << made.err;

  // One file each, <package>_<version>_amd64.deb, all of one version: the
  // release's, or after it one of its own that sorts later.
  std::map<std::string, fs::path> files;
  std::string version;
  for (const auto& item : fs::directory_iterator(scratch / "package")) {
    if (item.path().extension() != ".deb") continue;
    std::smatch named;
    const std::string name = item.path().filename().string();
    ASSERT_TRUE(std::regex_match(name, named, std::regex(R"(([a-z0-9.+-]+)_(.+)_amd64\.deb)"))) << name;
    EXPECT_TRUE(std::regex_match(named[2].str(), std::regex(R"(1\.10(\+git\d{8}\.\d{6}\.[0-9a-f]+)?)"))) << name;
    if (version.empty()) version = named[2].str();
    EXPECT_EQ(named[2].str(), version) << name;
    EXPECT_EQ(field(item.path(), "Package"), named[1].str() + "\n");
    EXPECT_EQ(field(item.path(), "Version"), version + "\n");
    files[named[1].str()] = item.path();
  }
  const std::vector<Expected> expected = expectedPackages();
  ASSERT_EQ(files.size(), expected.size()) << made.out;

  std::map<std::string, std::string> owner;  // path below /usr -> package
  for (const Expected& package : expected) {
    SCOPED_TRACE(package.name);
    ASSERT_TRUE(files.count(package.name)) << made.out;
    const fs::path& file = files[package.name];
    EXPECT_EQ(field(file, "Section"), package.section + "\n");

    // What it holds: every path in one package only, nothing below
    // /usr/local, and Debian's copyright and changelog in each.
    const ToolRun contents = runTool({"dpkg-deb", "--contents", file.string()});
    ASSERT_EQ(contents.status, 0) << contents.err;
    EXPECT_EQ(contents.out.find("/usr/local"), std::string::npos) << contents.out;
    std::set<std::string> holds;
    const std::regex line(R"( \./usr/([^\n]*?[^/\n])( -> ([^\n]*))?\n)");
    for (std::sregex_iterator it(contents.out.begin(), contents.out.end(), line), end; it != end; ++it) {
      const std::string path = (*it)[1].str();
      if (path == "share/doc/" + package.name + "/copyright" || path == "share/doc/" + package.name + "/changelog.gz")
        continue;
      EXPECT_TRUE(owner.emplace(path, package.name).second) << path << " is in " << owner[path] << " too";
      holds.insert((*it)[2].matched ? path + " -> " + (*it)[3].str() : path);
    }
    for (const std::string doc : {"copyright", "changelog.gz"})
      EXPECT_NE(contents.out.find(" ./usr/share/doc/" + package.name + "/" + doc + "\n"), std::string::npos);
    if (package.name == "pexra") {
      for (const std::string& path : package.holds) EXPECT_TRUE(holds.count(path)) << path;
    } else {
      EXPECT_EQ(holds, package.holds);
    }

    // Depends: the library where it is needed, Qt only where Qt is.
    const std::vector<std::string> depends = entries(field(file, "Depends"));
    for (const std::string& dependency : package.depends)
      EXPECT_TRUE(anyStartsWith(depends, withVersion(dependency, version))) << dependency << "\n" << made.out;
    if (package.name != "pexra") {
      EXPECT_FALSE(anyStartsWith(depends, "qt6") || anyStartsWith(depends, "libqt6")) << field(file, "Depends");
    }
    if (package.name == "libunlha32-1") {
      EXPECT_FALSE(anyStartsWith(depends, "libunlha32")) << field(file, "Depends");
    }
    const std::vector<std::string> takenOver =
        package.takesOver ? std::vector<std::string>{"pexra (<< " + version + ")"} : std::vector<std::string>{};
    EXPECT_EQ(entries(field(file, "Breaks")), takenOver);
    EXPECT_EQ(entries(field(file, "Replaces")), takenOver);

    // ldconfig runs by the library's trigger, not from maintainer scripts;
    // the other packages hold no shared library and need neither.
    const ToolRun triggers = runTool({"dpkg-deb", "--info", file.string(), "triggers"});
    const ToolRun postinst = runTool({"dpkg-deb", "--info", file.string(), "postinst"});
    EXPECT_EQ(postinst.out.find("ldconfig\n"), std::string::npos) << postinst.out;
    if (package.name == "libunlha32-1") {
      EXPECT_EQ(triggers.out, "activate-noawait ldconfig\n");
    } else {
      EXPECT_NE(triggers.status, 0) << triggers.out;
    }
  }
  EXPECT_NE(field(files["pexra"], "Recommends").find("fonts-ipafont-gothic"), std::string::npos);

  // Together they hold the install tree, no more and no less.
  {
    std::set<std::string> tree;
    const ToolRun installed = installInto(scratch / "root", "/usr");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    const fs::path usr = scratch / "root/usr";
    for (const auto& item : fs::recursive_directory_iterator(usr))
      if (!item.is_directory() || item.is_symlink()) tree.insert(item.path().lexically_relative(usr).string());
    std::set<std::string> packaged;
    for (const auto& [path, name] : owner) packaged.insert(path);
    EXPECT_EQ(packaged, tree);
  }

  // Unpacked side by side, the packages make a tree whose tool runs, and the
  // pkg-config file names their prefix, not the staging folder.
  const fs::path unpacked = scratch / "unpacked";
  for (const auto& [name, file] : files)
    ASSERT_EQ(runTool({"dpkg-deb", "--extract", file.string(), unpacked.string()}).status, 0) << name;
  const ToolRun ran = runTool({(unpacked / "usr/bin/unlha").string(), "--version"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find(PEXRA_VERSION), std::string::npos) << ran.out;
  EXPECT_NE(readFile(unpacked / "usr/lib/pkgconfig/unlha32.pc").find("prefix=/usr\n"), std::string::npos);

  // The library's shlibs file gives a program built against it, through
  // dpkg-shlibdeps, the dependency that the tool has.
  const ToolRun shlibs = runTool({"dpkg-deb", "--info", files["libunlha32-1"].string(), "shlibs"});
  EXPECT_EQ(shlibs.out, "libunlha32 1 libunlha32-1 (>= " + version + ")\n");
  fs::create_directories(unpacked / "debian");
  fs::create_directories(unpacked / "DEBIAN");
  writeFile(unpacked / "debian/control", "");
  writeFile(unpacked / "debian/shlibs.local", shlibs.out);
  const ToolRun derived =
      runTool({"dpkg-shlibdeps", "-O", "-l" + (unpacked / "usr/lib").string(), "usr/lib/pexra/unlha"}, unpacked);
  EXPECT_EQ(derived.status, 0) << derived.err;
  EXPECT_NE(derived.out.find("libunlha32-1 (>= " + version + ")"), std::string::npos) << derived.out;

  if (!haveTool("lintian")) GTEST_SKIP() << "lintian is missing: the packages are not checked for errors";
  std::vector<std::string> lintian = {"lintian", "--pedantic"};
  for (const auto& [name, file] : files) lintian.push_back(file.string());
  const ToolRun lint = runTool(lintian);
  std::smatch error;
  EXPECT_FALSE(std::regex_search(lint.out, error, std::regex("(^|\n)E: [^\n]*"))) << error.str() << lint.out;
}

// Packaging installs into a staging folder of its own: the list of what a
// real install wrote, which uninstalling removes, stays as it was.
TEST(DebianPackage, LeavesTheUninstallListOfARealInstallAlone) {
  if (const std::string reason = whyNoPackage(); !reason.empty()) GTEST_SKIP() << reason;
  ScratchDir scratch;
  InstallLock lock;
  const std::string prefix = (scratch / "prefix").string();
  ASSERT_EQ(runTool({PEXRA_CMAKE_COMMAND, "--install", kBuildDir.string(), "--prefix", prefix}).status, 0);
  const std::string list = readFile(InstallLock::uninstallList());
  // All components, the last installed as well as the first.
  for (const char* path : {"/bin/pexra\n", "/lib/pexra/libunlha32.so." PEXRA_VERSION "\n",
                           "/lib/pkgconfig/unlha32.pc\n", "/share/man/man1/unlha.1.gz\n"})
    EXPECT_NE(list.find(prefix + path), std::string::npos) << path << list;

  const ToolRun made = runTool({PEXRA_CPACK_COMMAND, "-G", "DEB", "-B", (scratch / "package").string()}, kBuildDir);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_EQ(readFile(InstallLock::uninstallList()), list);

  const ToolRun removed = runTool({PEXRA_CMAKE_COMMAND, "--build", kBuildDir.string(), "--target", "uninstall"});
  EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(prefix + "/bin/pexra"));
  EXPECT_FALSE(fs::exists(prefix + "/lib/pexra"));
  EXPECT_FALSE(fs::exists(prefix + "/include/unlha32.h"));
}

}  // namespace
