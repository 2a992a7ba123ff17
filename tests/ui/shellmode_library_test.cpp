// Shell mode end to end: the real binding loads the real libunlha32.so.1 from
// the build's bin folder, and what lands on disk is checked.
#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>

#include "pexra/fake_services.h"
#include "platform/stat_attribute_query.h"
#include "platform/unlha_binding.h"
#include "ui/frmpexra.h"
#include "ui/frmview.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

class ShellModeLibraryTest : public ::testing::Test {
 protected:
  FakeServices fakes;
  FakeMessageBox& boxes = fakes.boxes;
  FakeInputBox& inputs = fakes.inputs;
  platform::StatAttributeQuery attributes;
  platform::UnlhaBinding archiver{{QStringLiteral(PEXRA_BIN_DIR "/") + platform::kLibraryFileName},
                                  [](const QString& message) { FAIL() << message.toStdString(); }};
  ui::Forms forms{
      {boxes, inputs, fakes.openDialog, fakes.keys, attributes, fakes.helpFiles, fakes.program, fakes.end, archiver}};
  ScratchDir scratch;

  QString path(const std::string& name) const { return QString::fromStdString((scratch.path() / name).string()); }
  int start(const QString& commandLine) { return startProgram(forms, fakes.program, commandLine); }
};

TEST_F(ShellModeLibraryTest, PacksAFolderUnpacksItAndListsIt) {
  fs::create_directories(scratch / "My Data/Sub Dir");
  fs::create_directories(scratch / "My Data/Empty");
  writeFile(scratch / "My Data/Report.TXT", "report body\n");
  writeFile(scratch / "My Data/Sub Dir/メモ.txt", "日本語のメモ\n");

  // A folder: packed with its tree under the proposed name, in its case.
  inputs.answers = {path("My Data")};
  ASSERT_EQ(start(path("My Data")), 0);
  ASSERT_EQ(boxes.calls.size(), 1u) << boxes.calls[0].text.toStdString();
  // The archive name does not exist yet, so it is created as typed.
  ASSERT_TRUE(fs::exists(scratch / "My Data.lzh"));
  EXPECT_EQ(inputs.calls.at(0).defaultText, path("My Data"));
  const QString archive = path("My Data.lzh");

  // The archive: はい unpacks it into a new folder.
  boxes.calls.clear();
  boxes.answers = {core::AnswerYes};
  inputs.answers = {path("out")};
  ASSERT_EQ(start(archive), 0);
  ASSERT_EQ(boxes.calls.size(), 2u) << boxes.calls[1].text.toStdString();
  EXPECT_EQ(readFile(scratch / "out/Report.TXT"), "report body\n");
  EXPECT_EQ(readFile(scratch / "out/Sub Dir/メモ.txt"), "日本語のメモ\n");
  EXPECT_TRUE(fs::is_directory(scratch / "out/Empty"));

  // キャンセル lists it.
  boxes.calls.clear();
  boxes.answers = {core::AnswerCancel};
  ASSERT_EQ(start(archive), -1);
  EXPECT_EQ(boxes.calls.size(), 1u);
  const QString listing = forms.view().lblview->text();
  EXPECT_TRUE(listing.contains(QStringLiteral("Report.TXT"))) << listing.toStdString();
  EXPECT_TRUE(listing.contains(QStringLiteral("メモ.txt"))) << listing.toStdString();
}

// What a terminal's completion gives, and the folder one stands in: the
// proposed name packs the folder beside it, under its own name, never into a
// hidden archive inside it.
TEST_F(ShellModeLibraryTest, TheProposalForAFolderWithFinalSlashesOrDotsPacksItBesideIt) {
  fs::create_directories(scratch / "top/資料フォルダ");
  writeFile(scratch / "top/資料フォルダ/a.txt", "a");
  const std::pair<QString, std::string> cases[] = {
      {path("top/資料フォルダ/"), "top/資料フォルダ.lzh"},
      {path("top/資料フォルダ//"), "top/資料フォルダ.lzh"},
      {QStringLiteral("."), "top/資料フォルダ.lzh"},
      {QStringLiteral(".."), "top.lzh"},
  };
  for (const auto& [given, archive] : cases) {
    SCOPED_TRACE(given.toStdString());
    fs::remove(scratch / archive);
    fakes.program.currentDirectory = path("top/資料フォルダ");
    boxes.calls.clear();
    inputs.acceptProposals = true;
    // The library resolves relative paths against the process's folder.
    const fs::path before = fs::current_path();
    fs::current_path(scratch / "top/資料フォルダ");
    const int status = start(given);
    fs::current_path(before);
    ASSERT_EQ(status, 0) << (boxes.calls.empty() ? "" : boxes.calls[0].text.toStdString());
    EXPECT_TRUE(fs::exists(scratch / archive));
    EXPECT_FALSE(fs::exists(scratch / "top/資料フォルダ/.lzh"));
    EXPECT_FALSE(fs::exists(scratch / "top/資料フォルダ/..lzh"));
  }
}

TEST_F(ShellModeLibraryTest, PacksAFileBesideIt) {
  writeFile(scratch / "Report.txt", "body");
  inputs.answers = {path("report")};
  ASSERT_EQ(start(path("Report.txt")), 0);
  EXPECT_TRUE(fs::exists(scratch / "report.lzh"));
  EXPECT_EQ(boxes.calls.at(0).text, path("Report.txt") + " を " + path("report") + ".lzh に圧縮しました。");
}

// 解凍 and 閲覧 of an archive with a damaged header: the error box's detail
// says what the library found and that unlha -s1 may reach more.
TEST_F(ShellModeLibraryTest, ADamagedArchiveTellsWhereAndThatSalvageMayReachMore) {
  std::string bytes = rawLevel2Archive({rawFile("a.txt", "A"), rawFile("b.txt", "B"), rawFile("c.txt", "C")});
  const size_t second = bytes.find("-lh0-", 10) - 2;
  bytes.replace(second + 3, 4, "XXXX");
  writeFile(scratch / "damaged.lzh", bytes);
  const QString archive = path("damaged.lzh");
  for (const int answer : {core::AnswerYes, core::AnswerCancel}) {
    SCOPED_TRACE(answer);
    boxes.calls.clear();
    boxes.answers = {answer};
    inputs.answers = {path("out")};
    start(archive);
    ASSERT_EQ(boxes.calls.size(), 2u);
    // One line, which even 解凍's 120-byte buffer holds.
    const QString reason = boxes.calls[1].detail.split(u'\n').at(0);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("ヘッダーが壊れています。unlha -s1 で先を探せます: ")))
        << reason.toStdString();
  }
  EXPECT_EQ(readFile(scratch / "out/a.txt"), "A");
}

}  // namespace
