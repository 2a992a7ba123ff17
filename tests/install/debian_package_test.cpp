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

const char* const kLibrary = "libunlha32-1";
const char* const kDevelopment = "libunlha32-dev";
const char* const kTool = "unlha";
const char* const kProgram = "pexra";

// The package that holds a path below /usr: the files named here, and the
// program's for all the rest.
std::string packageOf(const std::string& path) {
  static const std::map<std::string, std::string> named = {
      {"lib/pexra/libunlha32.so." PEXRA_VERSION, kLibrary},
      {"lib/pexra/libunlha32.so.1", kLibrary},
      {"lib/libunlha32.so.1", kLibrary},
      {"lib/pexra/libunlha32.so", kDevelopment},
      {"lib/libunlha32.so", kDevelopment},
      {"include/unlha32.h", kDevelopment},
      {"include/unlha32_version.h", kDevelopment},
      {"lib/pkgconfig/unlha32.pc", kDevelopment},
      {"lib/pexra/unlha", kTool},
      {"bin/unlha", kTool},
      {"share/man/man1/unlha.1.gz", kTool},
      {"share/man/ja/man1/unlha.1.gz", kTool},
  };
  const auto found = named.find(path);
  return found == named.end() ? kProgram : found->second;
}

struct Package {
  fs::path file;
  std::string contents;         // dpkg-deb --contents
  std::set<std::string> paths;  // what is not a folder, below /usr
};

std::string field(const fs::path& file, const char* name) {
  return runTool({"dpkg-deb", "--field", file.string(), name}).out;
}

TEST(DebianPackage, DividesTheInstallTreeBelowUsrAmongFourPackages) {
  if (std::getenv("PEXRA_SKIP_PACKAGE") != nullptr && *std::getenv("PEXRA_SKIP_PACKAGE") != '\0')
    GTEST_SKIP() << "PEXRA_SKIP_PACKAGE is set (scripts/test --no-package): no Debian package is built";
  if (!haveTool("dpkg-deb") || !haveTool("dpkg-shlibdeps"))
    GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is missing: no Debian package to build";
  ScratchDir scratch;
  ToolRun made;
  {
    InstallLock lock;
    made = runTool({PEXRA_CPACK_COMMAND, "-G", "DEB", "-B", (scratch / "package").string()}, kBuildDir);
  }
  ASSERT_EQ(made.status, 0) << made.out << made.err;

  // One file each, <package>_<version>_amd64.deb, all of one version: the
  // release's, or after it one of its own that sorts later.
  const std::regex version(R"(1\.10(\+git\d{8}\.\d{6}\.[0-9a-f]+)?)");
  std::map<std::string, Package> packages;
  std::string theVersion;
  for (const auto& item : fs::directory_iterator(scratch / "package")) {
    if (item.path().extension() != ".deb") continue;
    std::smatch named;
    const std::string name = item.path().filename().string();
    ASSERT_TRUE(std::regex_match(name, named, std::regex(R"(([a-z0-9.+-]+)_(.+)_amd64\.deb)"))) << name;
    EXPECT_TRUE(std::regex_match(named[2].str(), version)) << name;
    if (theVersion.empty()) theVersion = named[2].str();
    EXPECT_EQ(named[2].str(), theVersion) << name;
    EXPECT_EQ(field(item.path(), "Package"), named[1].str() + "\n");
    EXPECT_EQ(field(item.path(), "Version"), named[2].str() + "\n");
    packages[named[1].str()].file = item.path();
  }
  ASSERT_EQ(packages.size(), 4u) << made.out;
  for (const char* name : {kLibrary, kDevelopment, kTool, kProgram})
    ASSERT_TRUE(packages.count(name)) << name << made.out;

  // Every file of the installed tree lies in exactly one package, the one it
  // belongs to; besides, each package has Debian's copyright and changelog.
  std::map<std::string, std::string> owner;
  for (auto& [name, package] : packages) {
    SCOPED_TRACE(name);
    const ToolRun contents = runTool({"dpkg-deb", "--contents", package.file.string()});
    ASSERT_EQ(contents.status, 0) << contents.err;
    package.contents = contents.out;
    EXPECT_EQ(contents.out.find("/usr/local"), std::string::npos) << contents.out;
    const std::regex line(R"( \./usr/([^\n]*?[^/\n])( -> [^\n]*)?\n)");
    for (std::sregex_iterator it(contents.out.begin(), contents.out.end(), line), end; it != end; ++it) {
      const std::string path = (*it)[1].str();
      if (path == "share/doc/" + name + "/copyright" || path == "share/doc/" + name + "/changelog.gz") {
        package.paths.insert(path);
        continue;
      }
      EXPECT_TRUE(owner.emplace(path, name).second) << path << " is in " << owner[path] << " too";
      EXPECT_EQ(packageOf(path), name) << path;
    }
    for (const std::string doc : {"copyright", "changelog.gz"})
      EXPECT_NE(contents.out.find(" ./usr/share/doc/" + name + "/" + doc + "\n"), std::string::npos) << contents.out;
  }
  {
    std::set<std::string> tree;
    const ToolRun installed = installInto(scratch / "root", "/usr");
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    const fs::path usr = scratch / "root/usr";
    for (const auto& item : fs::recursive_directory_iterator(usr))
      if (!item.is_directory() || item.is_symlink()) tree.insert(fs::relative(item.path(), usr).string());
    std::set<std::string> packaged;
    for (const auto& [path, name] : owner) packaged.insert(path);
    EXPECT_EQ(packaged, tree);
  }
  // The links the packages lean on, across packages too.
  for (const auto& [name, item] : std::vector<std::pair<std::string, std::string>>{
           {kLibrary, " ./usr/lib/pexra/libunlha32.so.1 -> libunlha32.so." PEXRA_VERSION "\n"},
           {kLibrary, " ./usr/lib/libunlha32.so.1 -> pexra/libunlha32.so.1\n"},
           {kDevelopment, " ./usr/lib/pexra/libunlha32.so -> libunlha32.so.1\n"},
           {kDevelopment, " ./usr/lib/libunlha32.so -> pexra/libunlha32.so\n"},
           {kTool, " ./usr/bin/unlha -> ../lib/pexra/unlha\n"},
           {kProgram, " ./usr/bin/pexra -> ../lib/pexra/pexra\n"}})
    EXPECT_NE(packages[name].contents.find(item), std::string::npos) << item << packages[name].contents;

  // Depends: what needs the library needs this very build of it, and Qt only
  // where Qt is; dpkg-shlibdeps found the libraries, with versions.
  const std::string library = std::string(kLibrary) + " (= " + theVersion + ")";
  const std::map<std::string, std::vector<std::string>> wanted = {
      {kLibrary, {"libc6 (>="}},
      {kDevelopment, {library}},
      {kTool, {library, "libc6 (>="}},
      {kProgram, {library, "qt6-qpa-plugins", "libqt6widgets6 (>=", "libstdc++6 (>=", "libc6 (>="}},
  };
  for (const auto& [name, dependencies] : wanted) {
    SCOPED_TRACE(name);
    const std::string depends = field(packages[name].file, "Depends");
    for (const std::string& dependency : dependencies)
      EXPECT_NE(depends.find(dependency), std::string::npos) << depends;
    if (name != kProgram) EXPECT_EQ(depends.find("qt6"), std::string::npos) << depends;
    if (name == kLibrary) EXPECT_EQ(depends.find("unlha32"), std::string::npos) << depends;
  }
  EXPECT_NE(field(packages[kProgram].file, "Recommends").find("fonts-ipafont-gothic"), std::string::npos);
  for (const auto& [name, section] : std::map<std::string, std::string>{
           {kLibrary, "libs"}, {kDevelopment, "libdevel"}, {kTool, "utils"}, {kProgram, "utils"}})
    EXPECT_EQ(field(packages[name].file, "Section"), section + "\n") << name;

  // The pkg-config file names the package's prefix, not the staging folder.
  const ToolRun pc = runTool({"sh", "-c",
                              "dpkg-deb --fsys-tarfile '" + packages[kDevelopment].file.string() +
                                  "' | tar -xO ./usr/lib/pkgconfig/unlha32.pc"});
  EXPECT_NE(pc.out.find("prefix=/usr\n"), std::string::npos) << pc.out;

  // ldconfig runs by the library's trigger, not from maintainer scripts; the
  // other packages hold no shared library and need neither.
  for (const auto& [name, package] : packages) {
    SCOPED_TRACE(name);
    const ToolRun triggers = runTool({"dpkg-deb", "--info", package.file.string(), "triggers"});
    const ToolRun postinst = runTool({"dpkg-deb", "--info", package.file.string(), "postinst"});
    EXPECT_EQ(postinst.out.find("ldconfig\n"), std::string::npos) << postinst.out;
    if (name == kLibrary) {
      EXPECT_EQ(triggers.out, "activate-noawait ldconfig\n");
    } else {
      EXPECT_NE(triggers.status, 0) << triggers.out;
    }
  }

  if (!haveTool("lintian")) GTEST_SKIP() << "lintian is missing: the packages are not checked for errors";
  std::vector<std::string> lintian = {"lintian", "--pedantic"};
  for (const auto& [name, package] : packages) lintian.push_back(package.file.string());
  const ToolRun lint = runTool(lintian);
  std::smatch error;
  EXPECT_FALSE(std::regex_search(lint.out, error, std::regex("(^|\n)E: [^\n]*"))) << error.str() << lint.out;
}

// Packaging installs into a staging folder of its own: the list of what a
// real install wrote, which uninstalling removes, stays as it was.
TEST(DebianPackage, LeavesTheUninstallListOfARealInstallAlone) {
  if (!haveTool("dpkg-deb") || !haveTool("dpkg-shlibdeps"))
    GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is missing: no Debian package to build";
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
