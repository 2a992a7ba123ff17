// The jobs of the file managers' menus on scratch archives and files, through
// the real library on its thread (with the progress window) and the real
// file system: many at once, names with blanks and Japanese, a damaged
// archive, names that exist.
#include "core/batch_actions.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>

#include "core/machinelisting.h"
#include "pexra/fakes.h"
#include "platform/background_archiver.h"
#include "platform/stat_attribute_query.h"
#include "platform/unlha_binding.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// Gives each test a scratch folder and a job runner that works through the real library and the
// real file system, while message boxes, input boxes and the open dialog are fakes. A test fills
// in the fakes' answers before it calls jobs.run and reads their recorded calls afterwards. The
// members are built in the order they stand: archiver takes binding, and jobs takes archiver and
// the fakes, so a member must stay below those it is built from.
class BatchActionsTest : public ::testing::Test {
 protected:
  FakeMessageBox boxes;
  FakeInputBox inputs;
  FakeOpenDialog openDialog;
  platform::StatAttributeQuery attributes;
  // A message from the binding fails the test. FAIL() leaves the lambda alone, so the test body
  // still runs on after it.
  platform::UnlhaBinding binding{{QStringLiteral(PEXRA_BIN_DIR "/libunlha32.so")},
                                 [](const QString& message) { FAIL() << message.toStdString(); }};
  platform::BackgroundArchiver archiver{binding};
  core::BatchActions jobs{{archiver, boxes, inputs, attributes, openDialog}};
  ScratchDir scratch;

  QString path(const std::string& name) const { return QString::fromStdString((scratch / name).string()); }

  // An archive of the given files (name → content), with their paths.
  void makeArchive(const std::string& archive, const std::map<std::string, std::string>& files) {
    // The files are laid out in a folder beside the archive to be made. It has to be gone again
    // before a job runs, or tests that list the scratch folder would find it.
    const fs::path source = scratch / ("source of " + archive);
    for (const auto& [name, content] : files) {
      fs::create_directories((source / name).parent_path());
      writeFile(source / name, content);
    }
    // Packs through the C entry point directly, not through the archiver under test. Both paths
    // stand in quotation marks because the names hold blanks. The stored names start below the
    // source folder, so "docs/one.txt" is stored as just that. A failed ASSERT here returns from
    // this helper, not from the calling test.
    ASSERT_EQ(callUnlha("u -r2x1 \"" + (scratch / archive).string() + "\" \"" + source.string() + "/*.*\"").result, 0);
    fs::remove_all(source);
  }
  void makeDamaged(const std::string& archive) {
    makeArchive(archive, {{"a.txt", std::string(4000, 'a')}, {"b.txt", std::string(4000, 'b')}});
    std::string bytes = readFile(scratch / archive);
    // Keeps the first half and 30 bytes more, so the end of the archive is missing: 200 bytes
    // become 130. This shortens the file only while it is longer than 60 bytes, since 60 / 2 + 30
    // is 60 again.
    bytes.resize(bytes.size() / 2 + 30);
    writeFile(scratch / archive, bytes);
  }
  // Lists the direct entries of a folder, files and folders alike, without going deeper. The
  // iterator promises no order, so the names are sorted to compare with a fixed list. A folder
  // that does not exist makes it throw, which fails the test.
  std::vector<std::string> namesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch / folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// One run over six archives covers the choices of a target: a single top-level entry goes beside
// the archive, several go into a folder named after it, and a name already in use leads to another
// place.
TEST_F(BatchActionsTest, ExtractHereGivesEachArchiveAPlaceOfItsOwn) {
  makeArchive("資料 一式.lzh", {{"資料 フォルダ/メモ 1.txt", "memo"}, {"資料 フォルダ/sub/b.txt", "b"}});
  makeArchive("many files.lzh", {{"a.txt", "a"}, {"b.txt", "b"}});
  makeArchive("taken.lzh", {{"x.txt", "x"}, {"y.txt", "y"}});
  makeArchive("docs one.lzh", {{"docs/one.txt", "1"}});
  makeArchive("docs two.lzh", {{"docs/two.txt", "2"}});  // the same top-level name: never mixed
  makeDamaged("broken.lzh");
  fs::create_directories(scratch / "taken");

  // The order matters for the last two: "docs one.lzh" takes the free name "docs", so "docs
  // two.lzh" finds it in use.
  const QStringList archives = {path("資料 一式.lzh"), path("many files.lzh"), path("taken.lzh"),
                                path("broken.lzh"),    path("docs one.lzh"),   path("docs two.lzh")};
  // One damaged archive is enough for the result 1, though the other five are extracted.
  EXPECT_EQ(jobs.run(core::ProgramAction::ExtractHere, archives), 1);

  EXPECT_EQ(readFile(scratch / "資料 フォルダ/メモ 1.txt"), "memo");  // one top-level entry: beside the archive
  EXPECT_EQ(readFile(scratch / "資料 フォルダ/sub/b.txt"), "b");
  EXPECT_EQ(namesIn("many files"), (std::vector<std::string>{"a.txt", "b.txt"}));
  // A folder that exists is left alone even when it is empty; the archive gets "taken (2)"
  // instead.
  EXPECT_TRUE(fs::is_empty(scratch / "taken"));
  EXPECT_EQ(namesIn("taken (2)"), (std::vector<std::string>{"x.txt", "y.txt"}));
  EXPECT_EQ(namesIn("docs"), std::vector<std::string>{"one.txt"});
  // The stored path stays whole below the new folder, hence "docs" twice over in "docs
  // two/docs/two.txt".
  EXPECT_EQ(readFile(scratch / "docs two/docs/two.txt"), "2");
  EXPECT_TRUE(fs::exists(scratch / "broken"));  // what could be read, in a folder of its own
  EXPECT_TRUE(inputs.calls.empty());

  // One box at the end, for the damaged archive alone, with its reason.
  ASSERT_EQ(boxes.calls.size(), 1u);
  // The reference is taken after the ASSERT on the count, so calls[0] is known to exist.
  const BoxCall& box = boxes.calls[0];
  EXPECT_EQ(box.text, QStringLiteral("正しく処理されませんでした。"));
  EXPECT_EQ(box.title, QStringLiteral("エラー"));
  EXPECT_EQ(box.icon, core::Icon::Error);
  EXPECT_TRUE(box.detail.startsWith(QStringLiteral("1 個のファイルを解凍できませんでした。\n") + path("broken.lzh")))
      << box.detail.toStdString();
  // The count line and the path make two parts, so a third part must be there for the reason.
  EXPECT_GT(box.detail.split(u'\n').size(), 2) << "the reason follows the name";
}

// A file that is no archive and a file that does not exist are counted together in one box. Unlike
// the damaged archive above, they leave no folder behind, so the listing of the scratch folder
// still shows just the note.
TEST_F(BatchActionsTest, ExtractHereOfFilesThatAreNoArchivesSaysWhyAndWritesNothing) {
  writeFile(scratch / "note.lzh", "just text, no archive");
  EXPECT_EQ(jobs.run(core::ProgramAction::ExtractHere, {path("note.lzh"), path("missing.lzh")}), 1);
  EXPECT_EQ(namesIn(""), std::vector<std::string>{"note.lzh"});
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_TRUE(boxes.calls[0].detail.startsWith(QStringLiteral("2 個のファイルを解凍できませんでした。")));
  EXPECT_TRUE(boxes.calls[0].detail.contains(path("missing.lzh")));
}

// The question for the target comes once for the whole run, and the rule for folders then applies
// inside the answer: "a.lzh" has two top-level entries and gets the folder "a", while the single
// file of "b b.lzh" lies directly in the target.
TEST_F(BatchActionsTest, ExtractToAsksOnceAndKeepsEachArchiveApart) {
  makeArchive("a.lzh", {{"a1.txt", "1"}, {"a2.txt", "2"}});
  makeArchive("b b.lzh", {{"b.txt", "b"}});
  // The folder named here does not exist yet; the job has to create it.
  inputs.answers = {path("出力 先")};
  EXPECT_EQ(jobs.run(core::ProgramAction::ExtractTo, {path("a.lzh"), path("b b.lzh")}), 0);
  ASSERT_EQ(inputs.calls.size(), 1u);
  EXPECT_EQ(inputs.calls[0].title, QStringLiteral("解凍先"));
  EXPECT_EQ(inputs.calls[0].defaultText, path(""));
  EXPECT_EQ(namesIn("出力 先"), (std::vector<std::string>{"a", "b.txt"}));
  EXPECT_EQ(namesIn("出力 先/a"), (std::vector<std::string>{"a1.txt", "a2.txt"}));
  EXPECT_TRUE(boxes.calls.empty());

  // An empty answer does nothing.
  inputs.calls.clear();
  // No further answer was supplied for this run. The result is 1, as after a failure, but no box
  // appears.
  EXPECT_EQ(jobs.run(core::ProgramAction::ExtractTo, {path("a.lzh")}), 1);
  EXPECT_EQ(inputs.calls.size(), 1u);
  EXPECT_TRUE(boxes.calls.empty());
}

// The steps build on each other: the archive made from the single report is what later forces the
// question about the name, and the second archive made from it is why "(3)" would be the next free
// name.
TEST_F(BatchActionsTest, CompressMakesOneArchiveNamedAfterTheItemOrTheirFolder) {
  fs::create_directories(scratch / "work/写真 集/sub");
  writeFile(scratch / "work/写真 集/sub/p 1.jpg", "jpeg");
  writeFile(scratch / "work/report 2024.txt", "report");
  writeFile(scratch / "work/メモ.txt", "memo");

  // Several: after their folder, inside it.
  EXPECT_EQ(jobs.run(core::ProgramAction::Compress,
                     {path("work/写真 集"), path("work/report 2024.txt"), path("work/メモ.txt")}),
            0);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_TRUE(inputs.calls.empty());
  // The archive is read back through the library's own listing. Three chosen items give five
  // members, because the folder, its subfolder and the picture inside count one by one.
  QStringList names;
  for (const core::ArchiveEntry& member : core::parseMachineListing(
           archiver.unlha(core::machineListingCommand(path("work/work.lzh")), 1 << 16, core::ArchiverAction::List)
               .output))
    names << member.path;
  // Sorting makes the comparison independent of the order in the archive. QString compares by
  // character code, so the Latin name comes first, then the katakana one, then the kanji ones.
  names.sort();
  EXPECT_EQ(names, (QStringList{"report 2024.txt", "メモ.txt", "写真 集", "写真 集/sub", "写真 集/sub/p 1.jpg"}));

  // One: after it, beside it.
  EXPECT_EQ(jobs.run(core::ProgramAction::Compress, {path("work/report 2024.txt")}), 0);
  EXPECT_TRUE(fs::exists(scratch / "work/report 2024.lzh"));

  // The name exists: asked once, with a free name proposed.
  inputs.answers = {path("work/report 2024 (2)")};
  // Neither the proposal nor the answer carries an extension; the job adds ".lzh" itself.
  EXPECT_EQ(jobs.run(core::ProgramAction::Compress, {path("work/report 2024.txt")}), 0);
  ASSERT_EQ(inputs.calls.size(), 1u);
  EXPECT_EQ(inputs.calls[0].defaultText, path("work/report 2024 (2)"));
  EXPECT_TRUE(inputs.calls[0].prompt.startsWith(path("work/report 2024.lzh") + QStringLiteral(" はすでにあります。")));
  EXPECT_TRUE(fs::exists(scratch / "work/report 2024 (2).lzh"));

  // Cancelled: nothing written, nothing told.
  inputs.calls.clear();
  // The first archive still exists, so the question comes again, this time without an answer at
  // hand.
  EXPECT_EQ(jobs.run(core::ProgramAction::Compress, {path("work/report 2024.txt")}), 1);
  EXPECT_EQ(inputs.calls.size(), 1u);
  EXPECT_FALSE(fs::exists(scratch / "work/report 2024 (3).lzh"));
  EXPECT_TRUE(boxes.calls.empty());
}

// The box names the archive that could not be made, "gone.lzh", not the missing file. No empty
// archive may stay behind.
TEST_F(BatchActionsTest, CompressOfAMissingFileTellsTheReason) {
  EXPECT_EQ(jobs.run(core::ProgramAction::Compress, {path("gone.txt")}), 1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("正しく処理されませんでした。"));
  EXPECT_TRUE(boxes.calls[0].detail.contains(path("gone.lzh"))) << boxes.calls[0].detail.toStdString();
  EXPECT_FALSE(fs::exists(scratch / "gone.lzh"));
}

// Unlike the other jobs, a test run reports with a box even when everything is in order. The icon
// turns to Error as soon as one archive is damaged.
TEST_F(BatchActionsTest, TestSumsUpTestedGoodAndDamaged) {
  makeArchive("good one.lzh", {{"a.txt", std::string(3000, 'a')}});
  makeArchive("良い.lzh", {{"b.txt", std::string(3000, 'b')}});
  makeDamaged("broken.lzh");
  // The damaged archive stands between two good ones, so the count of two good shows that the run
  // goes on after a failure.
  EXPECT_EQ(jobs.run(core::ProgramAction::Test, {path("good one.lzh"), path("broken.lzh"), path("良い.lzh")}), 1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].title, QStringLiteral("検査結果"));
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("検査した書庫: 3 個\n正常: 2 個\n破損: 1 個"));
  EXPECT_EQ(boxes.calls[0].icon, core::Icon::Error);
  EXPECT_TRUE(boxes.calls[0].detail.startsWith(path("broken.lzh") + u'\n')) << boxes.calls[0].detail.toStdString();

  // Forgets the first summary, so that the count below is that of the second run.
  boxes.calls.clear();
  EXPECT_EQ(jobs.run(core::ProgramAction::Test, {path("good one.lzh")}), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("検査した書庫: 1 個\n正常: 1 個\n破損: 0 個"));
  EXPECT_EQ(boxes.calls[0].icon, core::Icon::Information);
}

// An empty list of files sends the job to the open dialog. Without an answer the run ends with 1;
// with one it goes on as if the file had been passed in.
TEST_F(BatchActionsTest, WithoutFilesTheOpenDialogAsks) {
  makeArchive("a.lzh", {{"a1.txt", "1"}, {"a2.txt", "2"}});
  EXPECT_EQ(jobs.run(core::ProgramAction::ExtractHere, {}), 1);  // cancelled
  openDialog.answer = path("a.lzh");
  EXPECT_EQ(jobs.run(core::ProgramAction::ExtractHere, {}), 0);
  EXPECT_EQ(openDialog.requests.size(), 2u);
  EXPECT_EQ(namesIn("a"), (std::vector<std::string>{"a1.txt", "a2.txt"}));
}

// The program itself, as a file manager starts it: all selected files at
// once, relative names made whole; nothing to tell, so no window at all.
TEST_F(BatchActionsTest, TheProgramRunsAJobFromItsCommandLineAndEnds) {
  // The two archives show both kinds of target: "one.lzh" has two top-level entries and gets a
  // folder, "two two.lzh" has just "t" and is unpacked in place.
  makeArchive("one.lzh", {{"1.txt", "1"}, {"2.txt", "2"}});
  makeArchive("two two.lzh", {{"t/3.txt", "3"}});
  QProcess pexra;
  // The relative "one.lzh" on the command line is found from this folder; the second archive is
  // passed with its full path.
  pexra.setWorkingDirectory(path(""));
  pexra.start(QStringLiteral(PEXRA_BIN_DIR "/pexra"),
              {QStringLiteral("--extract-here"), QStringLiteral("--"), QStringLiteral("one.lzh"), path("two two.lzh")});
  // Waits up to 60 seconds. The ASSERT stops here if the program does not end, for instance
  // because a window is waiting for the user, and the exit code would then mean nothing.
  ASSERT_TRUE(pexra.waitForFinished(60000));
  EXPECT_EQ(pexra.exitCode(), 0) << pexra.readAllStandardError().toStdString();
  EXPECT_EQ(namesIn("one"), (std::vector<std::string>{"1.txt", "2.txt"}));
  EXPECT_EQ(readFile(scratch / "t/3.txt"), "3");
}

}  // namespace
