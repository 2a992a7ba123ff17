/*
 * Runs the main window's commands against fakes and compares what the user would notice: the
 * boxes, the two fields and the command text that reaches the archiver. A command reads the
 * fields, stops with a box if something is missing, may rewrite the output field, and then makes a
 * single call through Module1. Since the output field is both input and result, the tests also
 * record its text at the moment each box appears, which fixes the order of these steps. Paths are
 * tried with both separators.
 */
#include "core/maincommands.h"

#include <gtest/gtest.h>

#include "pexra/fakes.h"

namespace {

using namespace testsupport;

const QString kConfirm = QStringLiteral("圧縮先及び、ファイル名はいいですか？");
const QString kFailed = QStringLiteral("正しく処理されませんでした。");

// Plain strings in place of the two text fields, so that a test can set them directly and read
// back what a command wrote.
struct Fields : core::MainFields {
  QString in, out;
  QString input() override { return in; }
  QString output() override { return out; }
  void setInput(const QString& text) override { in = text; }
  void setOutput(const QString& text) override { out = text; }
};

// Also notes what the output field held while each box was up.
struct Boxes : FakeMessageBox {
  // Must be set before the first box comes up, as messageBox reads through it without a null test.
  Fields* fields = nullptr;
  QStringList outputBehind;
  int messageBox(const QString& text, core::Buttons buttons, core::Icon icon, const QString& title,
                 const QString& detail = QString(), const QString& report = QString()) override {
    // Noted before the base class gives the answer, so it shows what the command had already
    // written when it asked.
    outputBehind << fields->out;
    return FakeMessageBox::messageBox(text, buttons, icon, title, detail, report);
  }
};

enum class Command { Press, Unpress, View };

class MainCommandsTest : public ::testing::Test {
 protected:
  FakeArchiver archiver;
  Boxes boxes;
  FakeListing listing;
  FakeAttributes attributes;
  FakeOpenDialog openDialog;
  // Works on the fakes above themselves, not on copies: the tests change archiver.result and the
  // attribute values after this is built and rely on the effect.
  core::Module1 module1{archiver, boxes, listing, attributes};
  Fields fields;

  MainCommandsTest() { boxes.fields = &fields; }

  // Builds a new MainCommands for each command, so whatever carries over to the next run lies in
  // the fixture: the fields, module1 and the fakes. The separator is an argument, which lets the
  // Windows forms run on every platform.
  void run(Command command, QChar separator) {
    core::MainCommands commands(module1, boxes, openDialog, separator);
    switch (command) {
      case Command::Press: commands.press(fields); break;
      case Command::Unpress: commands.unpress(fields); break;
      case Command::View: commands.view(fields); break;
    }
  }
  QStringList commands() const {
    QStringList list;
    for (const auto& call : archiver.calls) list << call.command;
    return list;
  }
  QStringList boxTexts() const {
    QStringList list;
    for (const auto& call : boxes.calls) list << call.text;
    return list;
  }
};

// Every box of the commands is an OK box without icon titled "pexra", but for
// the confirmation and the archiver's own failure box.
void expectBoxKinds(const std::vector<BoxCall>& calls) {
  // Boxes are told apart by their text. One with a new wording lands in the last branch and so has
  // to be an OK box without icon.
  for (const BoxCall& call : calls) {
    SCOPED_TRACE(call.text.toStdString());
    if (call.text == kConfirm) {
      EXPECT_EQ(call.buttons, core::Buttons::OkCancel);
      EXPECT_EQ(call.icon, core::Icon::Information);
      EXPECT_EQ(call.title, QStringLiteral("ファイル名確認"));
    } else if (call.text == kFailed) {
      EXPECT_EQ(call.icon, core::Icon::Error);
      EXPECT_EQ(call.title, QStringLiteral("エラー"));
    } else {
      EXPECT_EQ(call.buttons, core::Buttons::Ok);
      EXPECT_EQ(call.icon, core::Icon::None);
      EXPECT_EQ(call.title, QStringLiteral("pexra"));
    }
  }
}

// Press has two ways. An output that ends in the separator is a directory: the archive name is
// then made from the input, with .lzh for its last extension, written to the field and put to the
// user. So "/data/Memo.TXT" with "/arc/" gives "/data/Memo.lzh", and "/arc/" is lost. An output
// with another ending goes to the archiver as typed, without a question.
TEST_F(MainCommandsTest, ChecksTheFieldsThenMakesOneArchiverCall) {
  struct Case {
    const char* what;
    Command command;
    // Decides what counts as a directory: "D:\Arc\" ends in the separator if that is a backslash,
    // but is an ordinary archive name if it is a slash.
    QChar separator;
    QString input, output;
    // A path not listed counts as missing. The press rows list none and still reach the archiver,
    // while unpress and view stop with a box for such a path.
    QMap<QString, int> existing;  // attribute values of the paths that exist
    std::deque<int> answers;      // to the boxes, in order; OK when none is left
    QStringList boxes;
    // Has one entry for each box, also when the field was empty, so {""} is one box over an empty
    // field and {} is no box.
    QStringList outputBehindBoxes;
    QStringList commands;
    QString outputAfter;
    // What the archiver returns. A value other than 0 brings the failure box after the call; it
    // comes last with a default so that rows for a successful call can leave it out.
    int32_t result = 0;
  };
  // isfile looks at the 16 bit: set, the path is a folder and is refused as an archive; 32 leaves
  // it clear and passes.
  const int file = 32, folder = 16;
  // The table keeps its columns lined up by hand.
  // clang-format off
  const Case cases[] = {
      {"derived name beside the input", Command::Press, u'/', "/data/Memo.TXT", "/data/", {}, {},
       {kConfirm}, {"/data/Memo.lzh"}, {"u /data/Memo.lzh /data/Memo.TXT"}, "/data/Memo.lzh"},
      {"derived name, Windows form", Command::Press, u'\\', "C:\\Data\\Memo.TXT", "C:\\Data\\", {},
       {}, {kConfirm}, {"C:\\Data\\Memo.lzh"}, {"u C:\\Data\\Memo.lzh C:\\Data\\Memo.TXT"},
       "C:\\Data\\Memo.lzh"},
      {"another directory is dropped", Command::Press, u'/', "/data/Memo.TXT", "/arc/", {}, {},
       {kConfirm}, {"/data/Memo.lzh"}, {"u /data/Memo.lzh /data/Memo.TXT"}, "/data/Memo.lzh"},
      {"another directory, Windows form", Command::Press, u'\\', "C:\\Data\\Memo.TXT", "D:\\Arc\\",
       {}, {}, {kConfirm}, {"C:\\Data\\Memo.lzh"}, {"u C:\\Data\\Memo.lzh C:\\Data\\Memo.TXT"},
       "C:\\Data\\Memo.lzh"},
      {"a name without extension gets .lzh", Command::Press, u'/', "/home/u/README", "/home/u/", {},
       {}, {kConfirm}, {"/home/u/README.lzh"}, {"u /home/u/README.lzh /home/u/README"},
       "/home/u/README.lzh"},
      {"without extension, Windows form", Command::Press, u'\\', "C:\\Data\\README", "C:\\Data\\",
       {}, {}, {kConfirm}, {"C:\\Data\\README.lzh"}, {"u C:\\Data\\README.lzh C:\\Data\\README"},
       "C:\\Data\\README.lzh"},
      {"only the last extension is replaced", Command::Press, u'/', "/My.Dir/Photo.jpeg", "/x/", {},
       {}, {kConfirm}, {"/My.Dir/Photo.lzh"}, {"u /My.Dir/Photo.lzh /My.Dir/Photo.jpeg"},
       "/My.Dir/Photo.lzh"},
      {"confirmation cancelled", Command::Press, u'/', "/data/Memo.TXT", "/data/", {},
       {core::AnswerCancel}, {kConfirm}, {"/data/Memo.lzh"}, {}, "/data/Memo.lzh"},
      {"a typed archive name is taken as it stands", Command::Press, u'/', "/data/Memo.TXT",
       "/Arc/Backup", {}, {}, {}, {}, {"u /Arc/Backup /data/Memo.TXT"}, "/Arc/Backup"},
      {"typed archive name, Windows form", Command::Press, u'\\', "C:\\Data\\Memo.TXT",
       "D:\\Arc\\Backup", {}, {}, {}, {}, {"u D:\\Arc\\Backup C:\\Data\\Memo.TXT"},
       "D:\\Arc\\Backup"},
      {"a Windows separator is an ordinary character here", Command::Press, u'/',
       "/data/Memo.TXT", "D:\\Arc\\", {}, {}, {}, {}, {"u D:\\Arc\\ /data/Memo.TXT"}, "D:\\Arc\\"},
      {"a missing input goes to the archiver", Command::Press, u'/', "/data/Gone.TXT", "/data/a",
       {}, {}, {kFailed}, {"/data/a"}, {"u /data/a /data/Gone.TXT"}, "/data/a", 1},
      {"a wildcard input goes to the archiver", Command::Press, u'/', "/data/*.TXT", "/data/a", {},
       {}, {}, {}, {"u /data/a /data/*.TXT"}, "/data/a"},
      {"nothing to compress", Command::Press, u'/', "", "/data/", {}, {},
       {"圧縮するファイルを選択して下さい。"}, {"/data/"}, {}, "/data/"},
      {"nowhere to compress to", Command::Press, u'/', "/data/Memo.TXT", "", {}, {},
       {"圧縮先を入力して下さい。"}, {""}, {}, ""},

      {"a directory gets its separator and keeps its case", Command::Unpress, u'/',
       "/data/Memo.LZH", "/Out", {{"/data/Memo.LZH", file}}, {}, {}, {},
       {"e -x1 /data/Memo.LZH /Out/ *.*"}, "/Out/"},
      {"directory, Windows form", Command::Unpress, u'\\', "C:\\Data\\Memo.LZH", "D:\\Out",
       {{"C:\\Data\\Memo.LZH", file}}, {}, {}, {}, {"e -x1 C:\\Data\\Memo.LZH D:\\Out\\ *.*"},
       "D:\\Out\\"},
      {"a directory with its separator keeps its case", Command::Unpress, u'/', "/data/Memo.LZH",
       "/Out/", {{"/data/Memo.LZH", file}}, {}, {}, {}, {"e -x1 /data/Memo.LZH /Out/ *.*"},
       "/Out/"},
      {"with its separator, Windows form", Command::Unpress, u'\\', "C:\\Data\\Memo.LZH",
       "D:\\Out\\", {{"C:\\Data\\Memo.LZH", file}}, {}, {}, {},
       {"e -x1 C:\\Data\\Memo.LZH D:\\Out\\ *.*"}, "D:\\Out\\"},
      {"both fields empty", Command::Unpress, u'/', "", "", {}, {},
       {"圧縮ファイルを選択して下さい。"}, {""}, {}, ""},
      {"no directory comes before the existence test", Command::Unpress, u'/', "/data/Gone.LZH",
       "", {}, {}, {"解凍先を入力して下さい。"}, {""}, {}, ""},
      {"a missing archive", Command::Unpress, u'/', "/data/Gone.LZH", "/Out", {}, {},
       {"/data/Gone.LZHは存在しません。"}, {"/Out"}, {}, "/Out"},
      {"a folder is no archive", Command::Unpress, u'/', "/data/Sub.LZH", "/Out",
       {{"/data/Sub.LZH", folder}}, {}, {"/data/Sub.LZHは存在しません。"}, {"/Out"}, {}, "/Out"},
      {"a wildcard is no archive", Command::Unpress, u'/', "/data/*.LZH", "/Out", {}, {},
       {"/data/*.LZHは存在しません。"}, {"/Out"}, {}, "/Out"},
      {"a failed extraction keeps the rewritten field", Command::Unpress, u'/', "/data/Memo.LZH",
       "/Out", {{"/data/Memo.LZH", file}}, {}, {kFailed}, {"/Out/"},
       {"e -x1 /data/Memo.LZH /Out/ *.*"}, "/Out/", 3},

      {"view", Command::View, u'/', "/data/Memo.LZH", "/Out", {{"/data/Memo.LZH", file}}, {}, {},
       {}, {"l /data/Memo.LZH"}, "/Out"},
      {"view, Windows form", Command::View, u'\\', "C:\\Data\\Memo.LZH", "",
       {{"C:\\Data\\Memo.LZH", file}}, {}, {}, {}, {"l C:\\Data\\Memo.LZH"}, ""},
      {"nothing to view", Command::View, u'/', "", "/Out", {}, {}, {"圧縮ファイルを選択して下さい。"},
       {"/Out"}, {}, "/Out"},
      {"a missing archive to view", Command::View, u'/', "/data/Gone.LZH", "", {}, {},
       {"/data/Gone.LZHは存在しません。"}, {""}, {}, ""},
      {"a folder to view", Command::View, u'/', "/data", "", {{"/data", folder}}, {},
       {"/dataは存在しません。"}, {""}, {}, ""},
      {"a pattern to view", Command::View, u'/', "/data/a?.lzh", "", {}, {},
       {"/data/a?.lzhは存在しません。"}, {""}, {}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigns into the object module1 already uses, which drops the calls and settings of the row
    // before without breaking that link.
    archiver = FakeArchiver();
    archiver.result = c.result;
    // Cleared member by member, because assigning a fresh Boxes would reset its fields pointer to
    // null and the next box would read through it.
    boxes.calls.clear();
    boxes.outputBehind.clear();
    boxes.answers = c.answers;
    attributes.values = c.existing;
    fields.in = c.input;
    fields.out = c.output;

    run(c.command, c.separator);

    EXPECT_EQ(boxTexts(), c.boxes);
    // This pins the order inside unpress: "/Out/" behind the failure box means the separator was
    // added before the archiver ran, and "/Out" behind the box for a missing archive means the
    // existence test came first and left the field alone.
    EXPECT_EQ(boxes.outputBehind, c.outputBehindBoxes);
    EXPECT_EQ(commands(), c.commands);
    EXPECT_EQ(fields.in, c.input) << "the input field is never changed";
    EXPECT_EQ(fields.out, c.outputAfter);
    expectBoxKinds(boxes.calls);
  }
}

TEST_F(MainCommandsTest, AfterACancelledConfirmationTheNextPressUsesTheDerivedName) {
  fields.in = QStringLiteral("/data/Memo.TXT");
  fields.out = QStringLiteral("/data/");
  boxes.answers = {core::AnswerCancel};
  run(Command::Press, u'/');
  EXPECT_TRUE(archiver.calls.empty());

  // The cancelled press left "/data/Memo.lzh" in the output field. That does not end in the
  // separator, so it now passes for a typed archive name and goes straight to the archiver. The
  // box records are not cleared in between, hence the one confirmation below is from the first
  // press.
  run(Command::Press, u'/');
  EXPECT_EQ(boxTexts(), QStringList{kConfirm}) << "the second press asks nothing";
  EXPECT_EQ(commands(), QStringList{"u /data/Memo.lzh /data/Memo.TXT"});
  EXPECT_EQ(archiver.calls[0].bufferSize, 120);
}

TEST_F(MainCommandsTest, ASecondExtractionPassesTheRewrittenDirectoryUnchanged) {
  attributes.values = {{"/data/Memo.LZH", 32}};
  fields.in = QStringLiteral("/data/Memo.LZH");
  fields.out = QStringLiteral("/My Out");
  run(Command::Unpress, u'/');
  // The field now reads "/My Out/" and already ends in the separator, so nothing is added. Without
  // that test each run would lengthen it, to "/My Out//" here.
  run(Command::Unpress, u'/');
  EXPECT_EQ(commands(), (QStringList{"e -x1 /data/Memo.LZH /My Out/ *.*", "e -x1 /data/Memo.LZH /My Out/ *.*"}));
  EXPECT_EQ(fields.out, QStringLiteral("/My Out/"));
}

TEST_F(MainCommandsTest, TheExistenceTestUsesTheInputAsTyped) {
  attributes.values = {{"/Data/Memo.LZH", 32}};
  fields.in = QStringLiteral("/Data/Memo.LZH");
  run(Command::View, u'/');
  // One lookup, with the capitals kept. A path folded to lower case would not be in the map, and
  // the view would end in a box instead of the command below.
  EXPECT_EQ(attributes.queried, QStringList{"/Data/Memo.LZH"});
  EXPECT_EQ(commands(), QStringList{"l /Data/Memo.LZH"});
}

TEST_F(MainCommandsTest, AViewShowsTheListingEvenWhenTheArchiverFails) {
  attributes.values = {{"/data/Bad.lzh", 32}};
  fields.in = QStringLiteral("/data/Bad.lzh");
  // Result and output are handled apart: the 2 brings the failure box, and the text is still
  // passed on to the listing.
  archiver.result = 2;
  archiver.output = QStringLiteral("broken");
  run(Command::View, u'/');
  EXPECT_EQ(boxTexts(), QStringList{kFailed});
  EXPECT_EQ(listing.shown, std::vector<QString>{QStringLiteral("broken")});
  // A view passes a far larger buffer size than the 120 of a press, since its output is the
  // listing itself.
  EXPECT_EQ(archiver.calls.at(0).bufferSize, 10000);
}

// The output becomes the chosen path up to and including its last separator: "/home/u/Memo.LZH"
// gives "/home/u/", and "/a.lzh" gives "/". A name without separator empties the field, even if it
// held "/y/" before.
TEST_F(MainCommandsTest, InputSelectionFillsBothFieldsOrNothing) {
  struct Case {
    const char* what;
    QChar separator;
    // No value means the dialog was cancelled; both fields then keep their text.
    std::optional<QString> chosen;
    QString inputBefore, outputBefore;
    QString inputAfter, outputAfter;
  };
  // The table keeps its columns lined up by hand.
  // clang-format off
  const Case cases[] = {
      {"a file", u'/', "/home/u/Memo.LZH", "", "/elsewhere/x", "/home/u/Memo.LZH", "/home/u/"},
      {"a file, Windows form", u'\\', "C:\\Data\\Memo.LZH", "", "", "C:\\Data\\Memo.LZH",
       "C:\\Data\\"},
      {"a file in the root", u'/', "/a.lzh", "", "", "/a.lzh", "/"},
      {"a drive root, Windows form", u'\\', "D:\\a.lzh", "", "", "D:\\a.lzh", "D:\\"},
      {"a name without separator", u'/', "a.lzh", "/x", "/y/", "a.lzh", ""},
      {"cancel keeps the fields", u'/', std::nullopt, "/in.txt", "/out/", "/in.txt", "/out/"},
      {"cancel keeps empty fields", u'/', std::nullopt, "", "", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openDialog.answer = c.chosen;
    // Emptied for each row, so that the count of 1 below means one dialog for this call.
    openDialog.requests.clear();
    fields.in = c.inputBefore;
    fields.out = c.outputBefore;
    core::MainCommands(module1, boxes, openDialog, c.separator).inputselect(fields);
    EXPECT_EQ(fields.in, c.inputAfter);
    EXPECT_EQ(fields.out, c.outputAfter);
    ASSERT_EQ(openDialog.requests.size(), 1u);
    EXPECT_EQ(openDialog.requests[0].title, QStringLiteral("テキストファイル選択"));
    EXPECT_EQ(openDialog.requests[0].filters, (QStringList{"圧縮ファイル(*.lzh)", "すべてのファイル(*.*)"}));
  }
  // Neither record is cleared in the loop, so these two checks cover all rows: choosing a file
  // shows no box and runs nothing.
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_TRUE(archiver.calls.empty());
}

}  // namespace
