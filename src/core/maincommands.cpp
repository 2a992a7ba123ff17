/*
 * Turns the texts of two fields into calls of the archive procedures. press, unpress and view run
 * their checks in order and stop at the first that fails, after one box, so a procedure never gets
 * an empty path. What a command writes to the output field stays there and is what the next
 * command starts from.
 */
#include "core/maincommands.h"

namespace core {

namespace {
const QString kNoArchive = QStringLiteral("圧縮ファイルを選択して下さい。");
}

OpenDialogRequest inputselectrequest() {
  return {QStringLiteral("テキストファイル選択"),
          {QStringLiteral("圧縮ファイル(*.lzh)"), QStringLiteral("すべてのファイル(*.*)")}};
}

void MainCommands::tell(const QString& text) { boxes_.messageBox(text, Buttons::Ok, Icon::None, kProgramTitle); }

// True means the user has been told and the caller must stop.
bool MainCommands::missing(const QString& text, const QString& message) {
  if (!text.isEmpty()) return false;
  tell(message);
  return true;
}

bool MainCommands::inputexists(const QString& input) {
  if (module1_.isfile(input)) return true;
  tell(input + QStringLiteral("は存在しません。"));
  return false;
}

void MainCommands::inputselect(MainFields& fields) {
  const std::optional<QString> chosen = openDialog_.openFile(inputselectrequest());
  if (chosen) inputChosen(fields, *chosen);
}

void MainCommands::inputChosen(MainFields& fields, const QString& path) {
  fields.setInput(path);
  // Ends in the separator, so a press that follows derives the archive name: "/a/b.txt" gives
  // "/a/" here and "/a/b.lzh" there.
  fields.setOutput(dirpart(fields.input(), separator_));
}

// Unlike unpress and view, this does not ask for an existing plain file: a folder is passed on as
// typed.
void MainCommands::press(MainFields& fields) {
  const QString input = fields.input();
  if (missing(input, QStringLiteral("圧縮するファイルを選択して下さい。"))) return;
  const QString output = fields.output();
  if (missing(output, QStringLiteral("圧縮先を入力して下さい。"))) return;
  if (output.endsWith(separator_)) {
    // The directory typed is dropped: the archive goes beside the input.
    fields.setOutput(lzhname(input, separator_));
    const int answer = boxes_.messageBox(QStringLiteral("圧縮先及び、ファイル名はいいですか？"), Buttons::OkCancel,
                                         Icon::Information, QStringLiteral("ファイル名確認"));
    if (answer != AnswerOk) return;
  }
  // Read again because the branch above may have replaced what `output` holds; 0 selects the plain
  // "u " command.
  module1_.dopress(input, fields.output(), 0);
}

void MainCommands::unpress(MainFields& fields) {
  const QString input = fields.input();
  if (missing(input, kNoArchive)) return;
  const QString output = fields.output();
  if (missing(output, QStringLiteral("解凍先を入力して下さい。"))) return;
  // Comes before the field is rewritten, so a refused input leaves the output as typed.
  if (!inputexists(input)) return;
  // A directory typed without its final separator gets one. Paths keep the
  // case typed or picked: on this file system another case names another file.
  if (!output.endsWith(separator_)) fields.setOutput(addbslash(output, separator_));
  module1_.dounpress(input, fields.output());
}

void MainCommands::view(MainFields& fields) {
  const QString input = fields.input();
  if (missing(input, kNoArchive)) return;
  if (!inputexists(input)) return;
  module1_.doview(input);
}

}  // namespace core
