/*
 * Drives core::ShellMode through fakes for the archiver, the boxes, the listing, the file
 * attributes and the program's end. A test queues the user's answers, calls run with a path, then
 * checks the boxes shown, the command text handed to the archiver and how the run ended. A path
 * holding ".lzh" or ".lha" first brings the question box, where Yes unpacks, No packs and Cancel
 * views; other paths go straight to packing. Packing and unpacking end the program, while viewing
 * returns.
 */
#include "core/shellmode.h"

#include <gtest/gtest.h>

#include "pexra/fakes.h"

namespace {

using namespace testsupport;

// Compared word for word. Shell mode puts the path and an empty line, with "\r\n" line ends, in
// front of it.
const QString kQuestion =
    QStringLiteral("解凍作業→【はい】、 圧縮作業→【いいえ】、閲覧作業→【キャンセル】、をクリックして下さい。");
const QString kPressPrompt = QStringLiteral("圧縮先のファイル名を入力して下さい。拡張子は不要です。");
const QString kUnpressPrompt = QStringLiteral("解凍先のディレクトリ名を入力して下さい。");

// GoogleTest builds a new fixture for each TEST_F, but the rows of a loop inside one test share
// the same fakes. That is why the loops clear the recorded calls they count or index.
class ShellModeTest : public ::testing::Test {
 protected:
  FakeArchiver archiver;
  FakeMessageBox boxes;
  FakeInputBox inputs;
  FakeListing listing;
  FakeAttributes attributes;
  FakeProgramInfo program;
  FakeProgramEnd end;
  // Members are constructed in the order they are declared, so the fakes must stay above module1,
  // and module1 above shell, which takes it.
  core::Module1 module1{archiver, boxes, listing, attributes};
  core::ShellMode shell{module1, boxes, inputs, attributes, program, end};

  // Runs shell mode; the exit status, or -1 when it returned (view).
  int run(const QString& path) {
    // The end of the program arrives here as a ProgramEnded exception. It unwinds out of
    // shell.run, so nothing behind the point where the program would end is carried out, just as
    // with a real exit.
    try {
      shell.run(path);
      return -1;
    } catch (const ProgramEnded& ended) {
      return ended.status;
    }
  }
  // Only the command texts; other details of a call, such as the buffer size, are checked on
  // archiver.calls itself.
  QStringList commands() const {
    QStringList list;
    for (const auto& call : archiver.calls) list << call.command;
    return list;
  }
};

// The compress branch, reached directly when the path holds no ".lzh".
TEST_F(ShellModeTest, PacksAPathWithoutLzhAfterAskingForTheArchiveName) {
  struct Case {
    QString path;
    // Without a value the path is not entered in the fake, which makes the query fail. 16 marks a
    // folder and 17 is 16 + 1, so a plain comparison with 16 would miss that row.
    std::optional<int> attribute;
    // The name offered in the input box: the path without final separators and without the
    // extensions of its last component. This holds for folders too, so "/home/u/v1.2/" proposes
    // "/home/u/v1".
    QString proposal;
    QString command;
    QString message;
  };
  const Case cases[] = {
      {"/home/u/Report.txt", 32, "/home/u/Report", "u /home/u/arc /home/u/Report.txt",
       "/home/u/Report.txt を /home/u/arc.lzh に圧縮しました。"},
      {"/home/u/My.Dir/a.txt", 32, "/home/u/My.Dir/a", "u /home/u/arc /home/u/My.Dir/a.txt",
       "/home/u/My.Dir/a.txt を /home/u/arc.lzh に圧縮しました。"},
      {"/home/u/Data", 16, "/home/u/Data", "u -r2x1 /home/u/arc /home/u/Data/*.*",
       "/home/u/Data/*.* を /home/u/arc.lzh に圧縮しました。"},
      // A folder with further attribute bits is still a folder.
      {"/home/u/Ro", 17, "/home/u/Ro", "u -r2x1 /home/u/arc /home/u/Ro/*.*",
       "/home/u/Ro/*.* を /home/u/arc.lzh に圧縮しました。"},
      {"/home/u/.bashrc", 32, "/home/u/.bashrc", "u /home/u/arc /home/u/.bashrc",
       "/home/u/.bashrc を /home/u/arc.lzh に圧縮しました。"},
      // Several paths: the query fails, the whole text is handed on.
      {"/home/u/A.txt /home/u/B.txt", std::nullopt, "/home/u/A.txt /home/u/B",
       "u /home/u/arc /home/u/A.txt /home/u/B.txt", "/home/u/A.txt /home/u/B.txt を /home/u/arc.lzh に圧縮しました。"},
      {"C:\\Work\\Report.txt", std::nullopt, "C:\\Work\\Report", "u /home/u/arc C:\\Work\\Report.txt",
       "C:\\Work\\Report.txt を /home/u/arc.lzh に圧縮しました。"},
      // Every extension of the last component goes, whatever the case.
      {"/home/u/Data.tar.GZ", 32, "/home/u/Data", "u /home/u/arc /home/u/Data.tar.GZ",
       "/home/u/Data.tar.GZ を /home/u/arc.lzh に圧縮しました。"},
      {"/home/u/v1.2/.profile.bak", 32, "/home/u/v1.2/.profile", "u /home/u/arc /home/u/v1.2/.profile.bak",
       "/home/u/v1.2/.profile.bak を /home/u/arc.lzh に圧縮しました。"},
      // A folder is named by its own name, whatever separators or "." and
      // ".." its path ends in (the program runs in /home/u/作業).
      {"資料フォルダ/", 16, "資料フォルダ", "u -r2x1 /home/u/arc 資料フォルダ/*.*",
       "資料フォルダ/*.* を /home/u/arc.lzh に圧縮しました。"},
      {"/home/u/資料//", 16, "/home/u/資料", "u -r2x1 /home/u/arc /home/u/資料/*.*",
       "/home/u/資料/*.* を /home/u/arc.lzh に圧縮しました。"},
      {".", 16, "/home/u/作業", "u -r2x1 /home/u/arc /home/u/作業/*.*",
       "/home/u/作業/*.* を /home/u/arc.lzh に圧縮しました。"},
      {"..", 16, "/home/u", "u -r2x1 /home/u/arc /home/u/*.*", "/home/u/*.* を /home/u/arc.lzh に圧縮しました。"},
      {"sub/./", 16, "/home/u/作業/sub", "u -r2x1 /home/u/arc /home/u/作業/sub/*.*",
       "/home/u/作業/sub/*.* を /home/u/arc.lzh に圧縮しました。"},
      {"/home/u/v1.2/", 16, "/home/u/v1", "u -r2x1 /home/u/arc /home/u/v1.2/*.*",
       "/home/u/v1.2/*.* を /home/u/arc.lzh に圧縮しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // The fakes gather calls over the rows, so without this the counts and the [0] indexes below
    // would still see the previous row. Attributes go too, lest an earlier path answer a query
    // meant to fail.
    archiver.calls.clear();
    boxes.calls.clear();
    inputs.calls.clear();
    attributes.values.clear();
    // Entered under the path as typed, with its final separators or dots, not under the resolved
    // name.
    if (c.attribute) attributes.values[c.path] = *c.attribute;
    inputs.answers = {"/home/u/arc"};

    EXPECT_EQ(run(c.path), 0);
    // An ASSERT because the next lines index the first call, which would be out of range if no box
    // had been shown.
    ASSERT_EQ(inputs.calls.size(), 1u);
    EXPECT_EQ(inputs.calls[0].prompt, kPressPrompt);
    EXPECT_EQ(inputs.calls[0].title, QStringLiteral("圧縮先"));
    EXPECT_EQ(inputs.calls[0].defaultText, c.proposal);
    EXPECT_EQ(commands(), QStringList{c.command});
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, c.message);
    EXPECT_EQ(boxes.calls[0].title, QStringLiteral("pexra"));
    EXPECT_EQ(boxes.calls[0].buttons, core::Buttons::Ok);
    EXPECT_EQ(boxes.calls[0].icon, core::Icon::None);
    // Packing leaves viewonly at 0; the view branch sets it to 1.
    EXPECT_EQ(module1.viewonly, 0);
  }
}

// The library adds ".lzh" only where the last component has no extension;
// the message names the archive it writes.
TEST_F(ShellModeTest, TheResultMessageNamesTheArchiveTheLibraryWrites) {
  // "backup.2024" already has an extension, so nothing is added, while the dot in "v1.2" and the
  // one leading ".arc" do not count. An ending typed as ".LZH" keeps its case.
  const std::pair<QString, QString> cases[] = {
      {"/home/u/backup", "/home/u/backup.lzh"}, {"/home/u/backup.2024", "/home/u/backup.2024"},
      {"/home/u/Data.LZH", "/home/u/Data.LZH"}, {"/home/u/v1.2/arc", "/home/u/v1.2/arc.lzh"},
      {"/home/u/.arc", "/home/u/.arc.lzh"},
  };
  for (const auto& [answer, archive] : cases) {
    SCOPED_TRACE(answer.toStdString());
    boxes.calls.clear();
    attributes.values["/home/u/a.txt"] = 32;
    inputs.answers = {answer};
    EXPECT_EQ(run("/home/u/a.txt"), 0);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("/home/u/a.txt を ") + archive + QStringLiteral(" に圧縮しました。"));
  }
}

TEST_F(ShellModeTest, AnArchivePathAsksWhichOfTheThreeJobs) {
  // The ending is found in any case and not only at the end: "/dl/old.lzh.d/x" holds it in a
  // folder name and still brings the question.
  for (const QString path : {"/dl/A.LZH", "/dl/a.lzh.bak", "/dl/old.lzh.d/x", "/dl/b.Lzh", "/dl/c.lha", "/dl/D.LHA"}) {
    boxes.calls.clear();
    // Cancel leads to the view branch, which needs no input box and returns, hence the -1.
    boxes.answers = {core::AnswerCancel};
    EXPECT_EQ(run(path), -1);
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls[0].text, path + QStringLiteral("\r\n\r\n") + kQuestion);
    EXPECT_EQ(boxes.calls[0].title, QStringLiteral("解凍・圧縮・閲覧選択"));
    EXPECT_EQ(boxes.calls[0].buttons, core::Buttons::YesNoCancel);
    EXPECT_EQ(boxes.calls[0].icon, core::Icon::Question);
  }
}

// The output of the "l" command goes to the listing window unchanged. No ProgramEnded is thrown,
// so the window can stay open.
TEST_F(ShellModeTest, CancelViewsTheArchiveAndLeavesTheProgramRunning) {
  boxes.answers = {core::AnswerCancel};
  archiver.output = QStringLiteral("the listing");
  EXPECT_EQ(run("/dl/A.LZH"), -1);
  EXPECT_EQ(commands(), QStringList{"l /dl/A.LZH"});
  EXPECT_EQ(archiver.calls[0].bufferSize, 10000);
  EXPECT_EQ(listing.shown, std::vector<QString>{"the listing"});
  EXPECT_EQ(module1.viewonly, 1);
}

// The archive is treated as an ordinary file: its extension is cut for the proposal, and the
// archive itself becomes the file to pack.
TEST_F(ShellModeTest, NoPacksTheArchiveFile) {
  boxes.answers = {core::AnswerNo};
  attributes.values["/dl/A.LZH"] = 32;
  inputs.answers = {"/dl/again"};
  EXPECT_EQ(run("/dl/A.LZH"), 0);
  EXPECT_EQ(inputs.calls[0].defaultText, QStringLiteral("/dl/A"));
  EXPECT_EQ(commands(), QStringList{"u /dl/again /dl/A.LZH"});
}

// "memo" would make the library write "memo.lzh", the archive being packed.
TEST_F(ShellModeTest, NoOnAnArchiveProposesANameBesideItNotTheArchiveItself) {
  // Only a proposal that would lead back to the same name is altered: "memo.lzh" cut to "memo"
  // becomes "memo.lzh" again, so "memo_lzh" is offered. "Memo.LZH" may give "Memo", since
  // "Memo.lzh" is another file where case counts, and "資料.tar.lzh" loses both extensions and leads
  // to "資料.lzh".
  const std::pair<QString, QString> cases[] = {
      {"/dl/memo.lzh", "/dl/memo_lzh"},
      {"/dl/資料.tar.lzh", "/dl/資料"},
      {"/dl/Memo.LZH", "/dl/Memo"},
      {"/dl/old.lzh.d/", "/dl/old"},
      {"/dl/c.lha", "/dl/c"},
      // A folder named as an archive: packed into that name, it would be the folder.
      {"/dl/arc.lzh/", "/dl/arc_lzh"},
  };
  for (const auto& [path, proposal] : cases) {
    SCOPED_TRACE(path.toStdString());
    inputs.calls.clear();
    boxes.answers = {core::AnswerNo};
    inputs.answers = {proposal};
    EXPECT_EQ(run(path), 0);
    ASSERT_EQ(inputs.calls.size(), 1u);
    EXPECT_EQ(inputs.calls[0].defaultText, proposal);
  }
}

// The proposal is the archive's own folder, empty for a bare "A.LZH". A missing final separator is
// added to the answer, so "/Out" reaches both the command and the message as "/Out/".
TEST_F(ShellModeTest, YesUnpacksIntoTheTypedFolderWithAFinalSeparator) {
  struct Case {
    QString path;
    QString proposal;
    QString answer;
    QString command;
    QString message;
  };
  const Case cases[] = {
      {"/dl/A.LZH", "/dl/", "/dl/", "e -x1 /dl/A.LZH /dl/ *.*", "/dl/A.LZH を /dl/ に解凍しました。"},
      {"/dl/A.LZH", "/dl/", "/Out", "e -x1 /dl/A.LZH /Out/ *.*", "/dl/A.LZH を /Out/ に解凍しました。"},
      {"A.LZH", "", "out", "e -x1 A.LZH out/ *.*", "A.LZH を out/ に解凍しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toStdString());
    archiver.calls.clear();
    boxes.calls.clear();
    inputs.calls.clear();
    boxes.answers = {core::AnswerYes};
    inputs.answers = {c.answer};
    EXPECT_EQ(run(c.path), 0);
    ASSERT_EQ(inputs.calls.size(), 1u);
    EXPECT_EQ(inputs.calls[0].prompt, kUnpressPrompt);
    EXPECT_EQ(inputs.calls[0].title, QStringLiteral("解凍先"));
    EXPECT_EQ(inputs.calls[0].defaultText, c.proposal);
    EXPECT_EQ(commands(), QStringList{c.command});
    // The job question comes first, so the result message is the second box.
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[1].text, c.message);
    EXPECT_EQ(boxes.calls[1].title, QStringLiteral("pexra"));
  }
}

TEST_F(ShellModeTest, AnEmptyAnswerAsksWhetherToQuit) {
  // Compress: Cancel in the quit box brings the same proposal back.
  inputs.answers = {"", "", "/a/arc"};
  // One Cancel for each empty answer. This path brings no job question, so the first box recorded
  // is already the quit box.
  boxes.answers = {core::AnswerCancel, core::AnswerCancel};
  EXPECT_EQ(run("/a/Report.txt"), 0);
  ASSERT_EQ(inputs.calls.size(), 3u);
  for (const auto& call : inputs.calls) EXPECT_EQ(call.defaultText, QStringLiteral("/a/Report"));
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("終了していいですか？"));
  EXPECT_EQ(boxes.calls[0].title, QStringLiteral("終了確認"));
  EXPECT_EQ(boxes.calls[0].buttons, core::Buttons::OkCancel);
  EXPECT_EQ(boxes.calls[0].icon, core::Icon::Information);
  EXPECT_EQ(commands(), QStringList{"u /a/arc /a/Report.txt"});

  // Extract: a later showing proposes the previous, empty, answer.
  inputs.calls.clear();
  archiver.calls.clear();
  inputs.answers = {"", "/out/"};
  // Here the job question takes the first answer, Yes, and the quit box the second, Cancel.
  boxes.answers = {core::AnswerYes, core::AnswerCancel};
  EXPECT_EQ(run("/dl/A.LZH"), 0);
  ASSERT_EQ(inputs.calls.size(), 2u);
  EXPECT_EQ(inputs.calls[0].defaultText, QStringLiteral("/dl/"));
  // Unlike packing, which offers its proposal again each time, unpacking shows what was last
  // typed, here nothing.
  EXPECT_EQ(inputs.calls[1].defaultText, QString());
  EXPECT_EQ(commands(), QStringList{"e -x1 /dl/A.LZH /out/ *.*"});
}

// Quitting by choice is no failure: the status is 0 for both jobs. The two boxes are the job
// question and the quit box.
TEST_F(ShellModeTest, OkInTheQuitBoxEndsWithoutAnyCall) {
  for (int job : {core::AnswerYes, core::AnswerNo}) {
    boxes.calls.clear();
    boxes.answers = {job, core::AnswerOk};
    inputs.answers = {""};
    EXPECT_EQ(run("/dl/A.LZH"), 0);
    EXPECT_TRUE(archiver.calls.empty());
    EXPECT_EQ(boxes.calls.size(), 2u) << "no result message";
  }
}

TEST_F(ShellModeTest, AFailedCallShowsTheErrorBoxInsteadOfTheResultAndEndsWithFailure) {
  // Stays set for both halves of the test, so packing and unpacking each meet a failing call.
  archiver.result = 5;
  inputs.answers = {"/a/arc"};
  // Only a status other than 0 is asked for, enough for a calling script to notice the failure;
  // the exact number is left open.
  EXPECT_NE(run("/a/Report.txt"), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("正しく処理されませんでした。"));

  boxes.calls.clear();
  boxes.answers = {core::AnswerYes};
  inputs.answers = {"/out/"};
  EXPECT_NE(run("/dl/A.LZH"), 0);
  // The error box takes the place of the result message, so the count stays at two: the job
  // question, then the error.
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[1].title, QStringLiteral("エラー"));
}

}  // namespace
