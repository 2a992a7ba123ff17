// The Debian package that cpack makes: the install tree below /usr, and
// dependencies that dpkg-shlibdeps found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
  EXPECT_TRUE(file.filename().string().starts_with("pexra_" PEXRA_VERSION "_")) << file;

  const ToolRun contents = runTool({"dpkg-deb", "--contents", file.string()});
  ASSERT_EQ(contents.status, 0) << contents.err;
  for (const char* item :
       {" ./usr/bin/pexra -> ../lib/pexra/pexra\n", " ./usr/bin/unlha -> ../lib/pexra/unlha\n",
        " ./usr/lib/pexra/pexra\n", " ./usr/lib/pexra/libunlha32.so." PEXRA_VERSION "\n",
        " ./usr/lib/pexra/libunlha32.so.1 -> libunlha32.so." PEXRA_VERSION "\n", " ./usr/lib/pexra/pexra.txt\n",
        " ./usr/lib/libunlha32.so.1 -> pexra/libunlha32.so.1\n", " ./usr/lib/libunlha32.so -> pexra/libunlha32.so\n",
        " ./usr/include/unlha32.h\n", " ./usr/include/unlha32_version.h\n", " ./usr/lib/pkgconfig/unlha32.pc\n",
        " ./usr/share/applications/pexra.desktop\n", " ./usr/share/icons/hicolor/48x48/apps/pexra.png\n",
        " ./usr/share/man/ja/man1/pexra.1.gz\n", " ./usr/share/man/man1/unlha.1.gz\n"})
    EXPECT_NE(contents.out.find(item), std::string::npos) << item << contents.out;
  EXPECT_EQ(contents.out.find("/usr/local"), std::string::npos) << contents.out;

  const ToolRun fields = runTool({"dpkg-deb", "--field", file.string(), "Package", "Version", "Depends"});
  EXPECT_NE(fields.out.find("Version: " PEXRA_VERSION "\n"), std::string::npos) << fields.out;
  // Found by dpkg-shlibdeps: Qt and the C++ run time, with versions; the
  // package's own library is no dependency.
  for (const char* dependency : {"libqt6widgets6 (>=", "libstdc++6 (>=", "libc6 (>="})
    EXPECT_NE(fields.out.find(dependency), std::string::npos) << fields.out;
  EXPECT_EQ(fields.out.find("unlha32"), std::string::npos) << fields.out;

  // The pkg-config file names the package's prefix, not the staging folder.
  const ToolRun pc =
      runTool({"sh", "-c", "dpkg-deb --fsys-tarfile '" + file.string() + "' | tar -xO ./usr/lib/pkgconfig/unlha32.pc"});
  EXPECT_NE(pc.out.find("prefix=/usr\n"), std::string::npos) << pc.out;
}

}  // namespace
