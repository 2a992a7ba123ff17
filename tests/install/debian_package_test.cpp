// The Debian package that cpack makes: the install tree below /usr, and
// dependencies that dpkg-shlibdeps found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "build_tree.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

TEST(DebianPackage, HoldsTheInstallTreeBelowUsrWithFoundDependencies) {
  if (std::getenv("PEXRA_SKIP_PACKAGE") != nullptr && *std::getenv("PEXRA_SKIP_PACKAGE") != '\0')
    GTEST_SKIP() << "PEXRA_SKIP_PACKAGE is set (scripts/test --no-package): no Debian package is built";
  if (!haveTool("dpkg-deb") || !haveTool("dpkg-shlibdeps"))
    GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is missing: no Debian package to build";
  ScratchDir scratch;
  ToolRun made;
  {
    InstallLock lock;
    made = runTool({PEXRA_CPACK_COMMAND, "-G", "DEB", "-B", scratch.path().string()}, kBuildDir);
  }
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  fs::path file;
  for (const auto& item : fs::directory_iterator(scratch.path()))
    if (item.path().extension() == ".deb") file = item.path();
  ASSERT_FALSE(file.empty()) << made.out;
  // The release's version, or after it one of its own that sorts later.
  const std::regex version(R"(1\.10(\+git\d{8}\.\d{6}\.[0-9a-f]+)?)");
  std::smatch named;
  const std::string fileName = file.filename().string();
  EXPECT_TRUE(std::regex_match(fileName, named, std::regex(R"(pexra_(.+)_amd64\.deb)")) &&
              std::regex_match(named[1].str(), version))
      << fileName;

  const ToolRun contents = runTool({"dpkg-deb", "--contents", file.string()});
  ASSERT_EQ(contents.status, 0) << contents.err;
  for (const char* item :
       {" ./usr/bin/pexra -> ../lib/pexra/pexra\n", " ./usr/bin/unlha -> ../lib/pexra/unlha\n",
        " ./usr/lib/pexra/pexra\n", " ./usr/lib/pexra/libunlha32.so." PEXRA_VERSION "\n",
        " ./usr/lib/pexra/libunlha32.so.1 -> libunlha32.so." PEXRA_VERSION "\n", " ./usr/lib/pexra/pexra.txt\n",
        " ./usr/lib/libunlha32.so.1 -> pexra/libunlha32.so.1\n", " ./usr/lib/libunlha32.so -> pexra/libunlha32.so\n",
        " ./usr/include/unlha32.h\n", " ./usr/include/unlha32_version.h\n", " ./usr/lib/pkgconfig/unlha32.pc\n",
        " ./usr/share/applications/org.pexra.Pexra.desktop\n", " ./usr/share/doc/pexra/copyright\n",
        " ./usr/share/doc/pexra/changelog.gz\n", " ./usr/share/icons/hicolor/48x48/apps/pexra.png\n",
        " ./usr/share/man/ja/man1/pexra.1.gz\n", " ./usr/share/man/man1/unlha.1.gz\n"})
    EXPECT_NE(contents.out.find(item), std::string::npos) << item << contents.out;
  EXPECT_EQ(contents.out.find("/usr/local"), std::string::npos) << contents.out;

  const ToolRun fields = runTool({"dpkg-deb", "--field", file.string(), "Package", "Version", "Depends"});
  std::smatch found;
  EXPECT_TRUE(std::regex_search(fields.out, found, std::regex("Version: (.+)\n")) &&
              std::regex_match(found[1].str(), version))
      << fields.out;
  // Found by dpkg-shlibdeps: Qt and the C++ run time, with versions; the
  // package's own library is no dependency.
  for (const char* dependency : {"libqt6widgets6 (>=", "libstdc++6 (>=", "libc6 (>="})
    EXPECT_NE(fields.out.find(dependency), std::string::npos) << fields.out;
  EXPECT_EQ(fields.out.find("unlha32"), std::string::npos) << fields.out;

  // The pkg-config file names the package's prefix, not the staging folder.
  const ToolRun pc =
      runTool({"sh", "-c", "dpkg-deb --fsys-tarfile '" + file.string() + "' | tar -xO ./usr/lib/pkgconfig/unlha32.pc"});
  EXPECT_NE(pc.out.find("prefix=/usr\n"), std::string::npos) << pc.out;

  // ldconfig runs by the trigger, not from the maintainer scripts.
  const ToolRun triggers = runTool({"dpkg-deb", "--info", file.string(), "triggers"});
  EXPECT_EQ(triggers.out, "activate-noawait ldconfig\n");
  const ToolRun postinst = runTool({"dpkg-deb", "--info", file.string(), "postinst"});
  EXPECT_EQ(postinst.out.find("ldconfig\n"), std::string::npos) << postinst.out;

  if (!haveTool("lintian")) GTEST_SKIP() << "lintian is missing: the package is not checked for errors";
  const ToolRun lint = runTool({"lintian", "--pedantic", file.string()});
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
  EXPECT_NE(list.find(prefix + "/bin/pexra\n"), std::string::npos) << list;

  const ToolRun made = runTool({PEXRA_CPACK_COMMAND, "-G", "DEB", "-B", (scratch / "package").string()}, kBuildDir);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_EQ(readFile(InstallLock::uninstallList()), list);

  const ToolRun removed = runTool({PEXRA_CMAKE_COMMAND, "--build", kBuildDir.string(), "--target", "uninstall"});
  EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(prefix + "/bin/pexra"));
  EXPECT_FALSE(fs::exists(prefix + "/lib/pexra"));
}

}  // namespace
