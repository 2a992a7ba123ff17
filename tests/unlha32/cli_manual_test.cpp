// The manual pages of unlha: every example runs as typed and succeeds, the
// rendered examples keep their quotes, the date is the pages' own, and the
// NAME line reads cleanly in whatis.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "unlha/process.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::writeFile;

const char* const kPages[] = {"unlha.1", "unlha.1.ja"};

// The command lines of the examples section, as a reader sees them: the
// page's ".B" lines there, with the roff escapes that they use rendered.
std::vector<std::string> examples(const std::string& page) {
  const std::string text = readFile(fs::path(PEXRA_SOURCE_DIR) / "data/man" / (page + ".in"));
  const size_t start = text.find(page.ends_with(".ja") ? "\n.SH 例\n" : "\n.SH EXAMPLES\n");
  const size_t end = text.find("\n.SH ", start + 1);
  std::vector<std::string> lines;
  for (size_t at = text.find("\n.B ", start); at < end; at = text.find("\n.B ", at + 1)) {
    std::string line = text.substr(at + 4, text.find('\n', at + 1) - at - 4);
    for (size_t p; (p = line.find("\\(dq")) != std::string::npos;) line.replace(p, 4, "\"");
    for (size_t p; (p = line.find("\\-")) != std::string::npos;) line.replace(p, 2, "-");
    lines.push_back(line);
  }
  return lines;
}

TEST(UnlhaManual, EveryExampleRunsAsTyped) {
  for (const char* page : kPages) {
    SCOPED_TRACE(page);
    testsupport::ScratchDir scratch;
    fs::create_directories(scratch / "My Photos/2024");
    fs::create_directories(scratch / "My Photos/empty");
    writeFile(scratch / "My Photos/notes.txt", "notes\n");
    writeFile(scratch / "My Photos/2024/a b.jpg", "jpeg");
    const std::vector<std::string> lines = examples(page);
    ASSERT_GE(lines.size(), 5u);
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      EXPECT_EQ(line.find('\\'), std::string::npos) << "an escape the test does not render";
      const ToolRun run =
          runTool({"bash", "-o", "pipefail", "-c", "PATH=\"" PEXRA_BIN_DIR ":$PATH\"; " + line}, scratch.path());
      EXPECT_EQ(run.status, 0) << run.err;
    }
    EXPECT_TRUE(fs::exists(scratch / "out/2024/a b.jpg"));
    EXPECT_TRUE(fs::is_directory(scratch / "out/empty"));
    EXPECT_NE(readFile(scratch / "list.txt").find(" notes.txt\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(scratch / "old/notes.txt"));
  }
}

// The pages as built: rendered by man, and their NAME line as whatis reads it.
TEST(UnlhaManual, RenderedPagesKeepQuotesDateAndName) {
  if (!testsupport::haveTool("man") || !testsupport::haveTool("lexgrog"))
    GTEST_SKIP() << "man or lexgrog is not installed";
  const fs::path built = fs::path(PEXRA_TEST_BIN_DIR) / "../data/man/share/man";
  const struct {
    fs::path roff;
    std::string name;
  } pages[] = {{built / "man1/unlha.1", "unlha - pack, unpack, list and test LHA (.lzh) archives"},
               {built / "ja/man1/unlha.1", "unlha - LHA 書庫（.lzh）の圧縮・解凍・一覧・検査"}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.roff.string());
    if (!fs::exists(page.roff)) GTEST_SKIP() << "the manual pages are not built here (no program build)";
    const ToolRun shown = runTool({"man", "-l", page.roff.string()});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("photos.lzh \"My Photos/*.*\""), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("97-09-16"), std::string::npos);
    const ToolRun whatis = runTool({"lexgrog", page.roff.string()});
    EXPECT_NE(whatis.out.find("\"" + page.name + "\""), std::string::npos) << whatis.out;
  }
}

}  // namespace
