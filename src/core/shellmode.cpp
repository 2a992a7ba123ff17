#include "core/shellmode.h"

#include <cstdlib>

#include "core/pathrules.h"

namespace core {

namespace {
constexpr int kFailureStatus = 1;

// The archive name proposed for packing what `named` names: its name without
// extensions. For an archive that would be the archive itself ("memo.lzh"
// gives "memo", which the library makes "memo.lzh" again), so an archive gets
// a name beside it ("memo_lzh").
QString pressProposal(const QString& named) {
  const QString proposal = withoutextensions(named);
  if (proposal + QStringLiteral(".lzh") != named) return proposal;
  const QString stem = withoutextension(named);
  return stem + u'_' + named.mid(stem.size() + 1);
}
}  // namespace

// The compiler does not carry [[noreturn]] through a virtual call, so the end
// of press and unpress says it once more here.
void ShellMode::endProgram(int status) {
  end_.endNow(status);
  std::abort();
}

void ShellMode::run(const QString& path) {
  module1_.viewonly = 0;
  // Compared lower-cased; the path itself goes on with its case. ".lha" is
  // the other name of the same archives.
  const QString lowered = lowertext(path);
  if (!lowered.contains(QStringLiteral(".lzh")) && !lowered.contains(QStringLiteral(".lha"))) press(path);

  const QString question =
      path + QStringLiteral("\r\n\r\n") +
      QStringLiteral("解凍作業→【はい】、 圧縮作業→【いいえ】、閲覧作業→【キャンセル】、をクリックして下さい。");
  const int answer =
      boxes_.messageBox(question, Buttons::YesNoCancel, Icon::Question, QStringLiteral("解凍・圧縮・閲覧選択"));
  if (answer == AnswerCancel) {
    view(path);
    return;
  }
  if (answer == AnswerNo) press(path);
  unpress(path);
}

void ShellMode::view(const QString& path) {
  module1_.viewonly = 1;
  module1_.doview(path);
}

void ShellMode::confirmquit() {
  const int answer = boxes_.messageBox(QStringLiteral("終了していいですか？"), Buttons::OkCancel, Icon::Information,
                                       QStringLiteral("終了確認"));
  if (answer == AnswerOk) end_.endNow(0);
}

void ShellMode::press(const QString& path) {
  // Named by what the path names: "資料/" and "." are folders with names.
  const QString named = namedPath(path, program_.workingDirectory());
  const QString proposal = pressProposal(named);
  QString archive;
  for (;;) {
    archive = inputs_.inputBox(QStringLiteral("圧縮先のファイル名を入力して下さい。拡張子は不要です。"),
                               QStringLiteral("圧縮先"), proposal);
    if (!archive.isEmpty()) break;
    confirmquit();
  }

  const std::optional<int> attributes = attributes_.attributes(path);
  const bool folder = attributes && (*attributes & kAttributeDirectory) != 0;
  const QString files = folder ? addbslash(named) + QStringLiteral("*.*") : path;

  if (!module1_.dopress(files, archive, folder ? 1 : 0)) endProgram(kFailureStatus);
  // The library adds ".lzh" only to a name without an extension; the message
  // names the archive it wrote.
  const QString written = hasextension(archive) ? archive : archive + QStringLiteral(".lzh");
  boxes_.messageBox(files + QStringLiteral(" を ") + written + QStringLiteral(" に圧縮しました。"), Buttons::Ok,
                    Icon::None, kProgramTitle);
  endProgram(0);
}

void ShellMode::unpress(const QString& path) {
  QString proposal = dirpart(path);
  QString directory;
  for (;;) {
    directory = inputs_.inputBox(QStringLiteral("解凍先のディレクトリ名を入力して下さい。"), QStringLiteral("解凍先"),
                                 proposal);
    if (!directory.isEmpty()) break;
    proposal = directory;  // a later showing proposes the previous (empty) answer
    confirmquit();
  }
  directory = addbslash(directory);

  if (!module1_.dounpress(path, directory)) endProgram(kFailureStatus);
  boxes_.messageBox(path + QStringLiteral(" を ") + directory + QStringLiteral(" に解凍しました。"), Buttons::Ok,
                    Icon::None, kProgramTitle);
  endProgram(0);
}

}  // namespace core
