// The command texts the program sends, run for real through the library's C
// entry point: the simple examples, then the main window's and shell mode's
// flows with folders and names that hold blanks and capitals, passed with
// their case as the user typed or picked them. Checked by what lands on disk
// and what the listing says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// The program's buffers.
constexpr int32_t kPackBuffer = 120;
constexpr int32_t kViewBuffer = 10000;

class ProgramFlows : public ::testing::Test {
 protected:
  std::string root() const { return scratch_.path().string(); }
  std::string at(const std::string& below) const { return root() + "/" + below; }

  void expectSuccess(const testsupport::UnlhaCall& call) {
    EXPECT_EQ(call.result, 0) << call.output;
    EXPECT_EQ(call.output.find("省略"), std::string::npos) << call.output;
  }

  ScratchDir scratch_;
};

TEST_F(ProgramFlows, TheSimpleExamplesPackUnpackAndList) {
  fs::create_directories(scratch_ / "doc/sub/empty");
  writeFile(scratch_ / "doc/a.txt", std::string(5000, 'a') + "end");
  writeFile(scratch_ / "doc/sub/b.txt", "bee");
  const std::string doc = root() + "/doc";

  expectSuccess(callUnlha("u " + doc + "/a " + doc + "/a.txt", kPackBuffer));
  ASSERT_TRUE(fs::exists(doc + "/a.lzh"));
  const auto single = callUnlha("l " + doc + "/a.lzh", kViewBuffer);
  expectSuccess(single);
  EXPECT_NE(single.output.find(" a.txt\n"), std::string::npos) << single.output;
  EXPECT_NE(single.output.find("合計 1 個"), std::string::npos) << single.output;

  expectSuccess(callUnlha("u -r2x1 " + doc + "/a " + doc + "/*.*", kPackBuffer));
  const auto all = callUnlha("l " + doc + "/a.lzh", kViewBuffer);
  expectSuccess(all);
  for (const char* name : {" a.txt\n", " sub/\n", " sub/b.txt\n", " sub/empty/\n"})
    EXPECT_NE(all.output.find(name), std::string::npos) << name << "\n" << all.output;
  EXPECT_EQ(all.output.find("a.lzh\n"), std::string::npos) << "the archive packed into itself\n" << all.output;

  expectSuccess(callUnlha("e -x1 " + doc + "/a.lzh " + root() + "/out/ *.*", kPackBuffer));
  EXPECT_EQ(readFile(scratch_ / "out/a.txt"), std::string(5000, 'a') + "end");
  EXPECT_EQ(readFile(scratch_ / "out/sub/b.txt"), "bee");
  EXPECT_TRUE(fs::is_directory(scratch_ / "out/sub/empty"));
}

TEST_F(ProgramFlows, MainWindowWithBlanksAndCapitals) {
  fs::create_directories(scratch_ / "X/My Docs");
  writeFile(scratch_ / "X/My Docs/Memo.TXT", "memo text\n");

  // 圧縮: input X/My Docs/Memo.TXT, output X/My Docs/ gives the archive
  // name X/My Docs/Memo.lzh.
  expectSuccess(callUnlha("u " + at("X/My Docs/Memo.lzh") + " " + at("X/My Docs/Memo.TXT"), kPackBuffer));
  ASSERT_TRUE(fs::exists(scratch_ / "X/My Docs/Memo.lzh"));
  EXPECT_FALSE(fs::exists(scratch_ / "X/My Docs/memo.lzh"));

  const auto view = callUnlha("l " + at("X/My Docs/Memo.lzh"), kViewBuffer);
  expectSuccess(view);
  EXPECT_NE(view.output.find(" Memo.TXT\n"), std::string::npos) << view.output;

  // 解凍: the output field X/My Out becomes X/My Out/.
  expectSuccess(callUnlha("e -x1 " + at("X/My Docs/Memo.lzh") + " " + at("X/My Out/") + " *.*", kPackBuffer));
  EXPECT_EQ(readFile(scratch_ / "X/My Out/Memo.TXT"), "memo text\n");

  // A second compress with the derived name in the output field updates it.
  writeFile(scratch_ / "X/My Docs/Memo.TXT", "changed\n");
  fs::last_write_time(scratch_ / "X/My Docs/Memo.TXT", fs::file_time_type::clock::now() + std::chrono::hours(1));
  expectSuccess(callUnlha("u " + at("X/My Docs/Memo.lzh") + " " + at("X/My Docs/Memo.TXT"), kPackBuffer));
  expectSuccess(callUnlha("e -x1 " + at("X/My Docs/Memo.lzh") + " " + at("X/Second/") + " *.*", kPackBuffer));
  EXPECT_EQ(readFile(scratch_ / "X/Second/Memo.TXT"), "changed\n");
}

TEST_F(ProgramFlows, NamesThatDifferOnlyInCaseAreTwoFiles) {
  fs::create_directories(scratch_ / "Docs/Tree/Sub");
  fs::create_directories(scratch_ / "Docs/Tree/sub");
  writeFile(scratch_ / "Docs/Tree/Sub/a.txt", "upper folder");
  writeFile(scratch_ / "Docs/Tree/sub/a.txt", "lower folder");
  writeFile(scratch_ / "Docs/Tree/xt_CONNMARK.h", "target");
  writeFile(scratch_ / "Docs/Tree/xt_connmark.h", "match");

  // Two archives side by side whose names differ only in case.
  expectSuccess(callUnlha("u -r2x1 " + at("Docs/Report.LZH") + " " + at("Docs/Tree/*.*"), kPackBuffer));
  expectSuccess(callUnlha("u " + at("Docs/report.lzh") + " " + at("Docs/Tree/xt_connmark.h"), kPackBuffer));

  const auto upper = callUnlha("l " + at("Docs/Report.LZH"), kViewBuffer);
  expectSuccess(upper);
  for (const char* name : {" Sub/a.txt\n", " sub/a.txt\n", " xt_CONNMARK.h\n", " xt_connmark.h\n"})
    EXPECT_NE(upper.output.find(name), std::string::npos) << name << "\n" << upper.output;
  const auto lower = callUnlha("l " + at("Docs/report.lzh"), kViewBuffer);
  expectSuccess(lower);
  EXPECT_NE(lower.output.find("合計 1 個"), std::string::npos) << lower.output;

  // Every twin comes back as its own file. A target folder given in another
  // case than one on disk is a new folder.
  fs::create_directories(scratch_ / "Out");
  expectSuccess(callUnlha("e -x1 " + at("Docs/Report.LZH") + " " + at("out/") + " *.*", kPackBuffer));
  EXPECT_EQ(readFile(scratch_ / "out/Sub/a.txt"), "upper folder");
  EXPECT_EQ(readFile(scratch_ / "out/sub/a.txt"), "lower folder");
  EXPECT_EQ(readFile(scratch_ / "out/xt_CONNMARK.h"), "target");
  EXPECT_EQ(readFile(scratch_ / "out/xt_connmark.h"), "match");
  EXPECT_TRUE(fs::is_empty(scratch_ / "Out"));

  // Member names given in a command still match ignoring case.
  const auto chosen = callUnlha("l " + at("Docs/Report.LZH") + " XT_CONNMARK.H", kViewBuffer);
  EXPECT_EQ(chosen.result, 0) << chosen.output;
  EXPECT_NE(chosen.output.find("合計 2 個"), std::string::npos) << chosen.output;
}

TEST_F(ProgramFlows, ShellModeFolderFileExtractAndView) {
  const fs::path folder = scratch_ / "X/My Docs/Data Folder";
  fs::create_directories(folder / "Sub Dir");
  fs::create_directories(folder / "Empty One");
  writeFile(folder / "Report 2024.txt", "report\n");
  writeFile(folder / "Sub Dir/Notes.TXT", "notes\n");
  const std::string dropped = folder.string();  // shell mode hands the path on unchanged

  // A dropped folder: the answer defaults to the path without its
  // extension; the file list is the folder followed by "/*.*".
  expectSuccess(callUnlha("u -r2x1 " + at("X/My Docs/Data Folder") + " " + dropped + "/*.*", kPackBuffer));
  const fs::path archive = scratch_ / "X/My Docs/Data Folder.lzh";
  ASSERT_TRUE(fs::exists(archive));

  // View of the dropped archive.
  const auto view = callUnlha("l " + archive.string(), kViewBuffer);
  expectSuccess(view);
  for (const char* name : {" Report 2024.txt\n", " Sub Dir/\n", " Sub Dir/Notes.TXT\n", " Empty One/\n"})
    EXPECT_NE(view.output.find(name), std::string::npos) << name << "\n" << view.output;

  // Extraction of the dropped archive into a typed folder with a final "/".
  expectSuccess(callUnlha("e -x1 " + archive.string() + " " + root() + "/X/Restored Here/ *.*", kPackBuffer));
  EXPECT_EQ(readFile(scratch_ / "X/Restored Here/Report 2024.txt"), "report\n");
  EXPECT_EQ(readFile(scratch_ / "X/Restored Here/Sub Dir/Notes.TXT"), "notes\n");
  EXPECT_TRUE(fs::is_directory(scratch_ / "X/Restored Here/Empty One"));

  // A dropped file: the default answer drops its extension.
  const std::string file = (folder / "Report 2024.txt").string();
  expectSuccess(callUnlha("u " + at("X/My Docs/Data Folder/Report 2024") + " " + file, kPackBuffer));
  const fs::path single = folder / "Report 2024.lzh";
  ASSERT_TRUE(fs::exists(single));

  // Extraction into the archive's own folder, the default answer: the file
  // there is the same age as its copy, so it is replaced, not kept.
  expectSuccess(callUnlha("e -x1 " + single.string() + " " + folder.string() + "/ *.*", kPackBuffer));
  EXPECT_EQ(readFile(folder / "Report 2024.txt"), "report\n");
  const auto listing = callUnlha("l " + single.string(), kViewBuffer);
  expectSuccess(listing);
  EXPECT_NE(listing.output.find(" Report 2024.txt\n"), std::string::npos) << listing.output;
}

TEST_F(ProgramFlows, FailuresAreToldInTheFirstLineWithinTheSmallBuffer) {
  fs::create_directories(scratch_ / "Docs");
  writeFile(scratch_ / "Docs/a.txt", "a");
  struct Case {
    std::string command;
    int32_t result;
    const char* says;
  };
  const Case cases[] = {
      {"u " + at("Docs/arc") + " " + at("Docs/missing.txt"), 3, "見つかりません"},
      {"e -x1 " + at("Docs/none.lzh") + " " + at("out/") + " *.*", 2, "書庫が見つかりません"},
      {"l " + at("Docs/none.lzh"), 2, "書庫が見つかりません"},
      {"z " + at("Docs/a.txt"), 1, "コマンドが正しくありません"},
      {"l " + at("Docs/a.txt"), 8, "書庫"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto call = callUnlha(c.command, kPackBuffer);
    EXPECT_EQ(call.result, c.result);
    EXPECT_NE(testsupport::firstLine(call.output).find(c.says), std::string::npos) << call.output;
  }
  EXPECT_FALSE(fs::exists(scratch_ / "Docs/arc.lzh"));
}

}  // namespace
