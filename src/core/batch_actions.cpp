/*
 * Runs one job over a list of files and returns 0 only when all of it succeeded. run() obtains the
 * files and any folder it needs, then hands over to extract(), compress() or test(). Extracting
 * and testing take one archive at a time: a failure is collected and the loop goes on, while a
 * cancel ends it. The collected failures and the number of untouched files end up in a single box,
 * from report() or from test() itself.
 */
#include "core/batch_actions.h"

#include <QSet>

#include "core/archivetree.h"
#include "core/machinelisting.h"
#include "core/pathrules.h"

namespace core {

namespace {

// Room for a report of many failing members; the reason is its first line.
constexpr int kReportBuffer = 1 << 16;
// Results the library gives for a call the user cancelled.
constexpr int32_t kCancelledResult = UNLHA_E_CANCELLED;

const QString kErrorText = QStringLiteral("正しく処理されませんでした。");
const QString kErrorTitle = QStringLiteral("エラー");

// The path without its final component: "/home/u/a.lzh" gives "/home/u/".
QString folderOf(const QString& path) {
  const QString folder = dirpart(path);
  return folder.isEmpty() ? QStringLiteral("./") : folder;
}

// Without a separator lastIndexOf gives -1, so the whole path is returned; a path ending in a
// separator gives an empty string.
QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(kSeparator) + 1); }

// The first component of a member's path as extraction writes it (a leading
// "/" or "./" does not count); empty for a path that names nothing.
QString topLevelName(const QString& path) {
  // Both "/docs/a.txt" and "./docs/a.txt" give "docs".
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
    if (part != u".") return part;
  return QString();
}

OpenDialogRequest archiveRequest() {
  return {QStringLiteral("書庫の選択"),
          {QStringLiteral("圧縮ファイル(*.lzh *.lha *.LZH *.LHA)"), QStringLiteral("すべてのファイル(*)")}};
}

}  // namespace

QString reasonOf(const QString& report) { return report.section(u'\n', 0, 0).trimmed(); }

QString BatchActions::freeName(const QString& base, const QString& suffix) {
  QString name = base + suffix;
  // Numbering starts at 2 because the plain name counts as the first; the suffix stays behind the
  // number, as in "a (2).lzh".
  for (int number = 2; s_.attributes.attributes(name); ++number)
    name = QStringLiteral("%1 (%2)%3").arg(base).arg(number).arg(suffix);
  return name;
}

QString BatchActions::targetFor(const QString& archive, const QStringList& memberPaths, const QString& folder) {
  QSet<QString> tops;
  for (const QString& path : memberPaths) tops.insert(topLevelName(path));
  // Members "docs/a.txt" and "docs/b.txt" have the single top "docs" and go straight into the
  // folder if it holds no "docs" yet, while "a.txt" and "b.txt" are two tops and get a new folder.
  // A path that names nothing enters the set as an empty string and so also leads to a new folder.
  if (tops.size() == 1 && !tops.begin()->isEmpty() && !s_.attributes.attributes(folder + *tops.begin())) return folder;
  return addbslash(freeName(folder + withoutextension(lastComponent(archive))));
}

int BatchActions::run(ProgramAction action, QStringList files) {
  if (files.isEmpty()) {
    OpenDialogRequest request = archiveRequest();
    if (action == ProgramAction::Compress)
      request = {QStringLiteral("圧縮するファイルの選択"), {QStringLiteral("すべてのファイル(*)")}};
    const std::optional<QString> chosen = s_.openDialog.openFile(request);
    // Closing the dialog without a choice counts as not done, just like an empty answer to the
    // folder question below.
    if (!chosen) return 1;
    files << *chosen;
  }
  switch (action) {
    // An empty folder tells extract() to place each archive's content beside that archive.
    case ProgramAction::ExtractHere: return extract(files, QString());
    case ProgramAction::ExtractTo: {
      const QString answer = s_.inputs.inputBox(QStringLiteral("解凍先のフォルダ名を入力して下さい。"),
                                                QStringLiteral("解凍先"), folderOf(files.first()));
      if (answer.isEmpty()) return 1;
      return extract(files, addbslash(answer));
    }
    case ProgramAction::Compress: return compress(files);
    case ProgramAction::Test: return test(files);
    default: return 1;
  }
}

int BatchActions::extract(const QStringList& archives, const QString& chosenFolder) {
  QList<Failure> failures;
  qsizetype done = 0;
  for (const QString& archive : archives) {
    // The listing comes before the unpacking because the choice of the target folder depends on
    // the members' paths.
    const ArchiverReply listing =
        s_.archiver.unlha(machineListingCommand(archive), kMachineListingBufferSize, ArchiverAction::List);
    if (listing.result == kCancelledResult) break;
    // Counted once the listing is through and taken back if the unpacking is cancelled, so that
    // the rest is what report() calls left. With three archives and a cancel while the second
    // unpacks, done goes 1, 2, 1 and two are left.
    ++done;
    const std::vector<ArchiveEntry> members = parseMachineListing(listing.output);
    // The members decide here, not the result code: a listing that failed but still yielded
    // members goes on to be unpacked, and the unpacking reply then decides whether the archive is
    // reported.
    if (members.empty()) {  // not an archive, or nothing readable in it
      failures.append({archive, reasonOf(listing.output)});
      continue;
    }
    QStringList paths;
    for (const ArchiveEntry& member : members) paths << member.path;
    const QString folder = chosenFolder.isEmpty() ? folderOf(archive) : chosenFolder;
    // A damaged archive, or one too large to list whole here, goes into a
    // folder of its own, whatever it holds.
    const bool whole = listing.result == UNLHA_OK && isWholeMachineListing(listing.output);
    const QString target = whole ? targetFor(archive, paths, folder)
                                 : addbslash(freeName(folder + withoutextension(lastComponent(archive))));
    const ArchiverReply reply = s_.archiver.unlha(
        QStringLiteral("x ") + quotedName(archive) + u' ' + quotedName(target), kReportBuffer, ArchiverAction::Unpack);
    if (reply.result == kCancelledResult) {
      --done;
      break;
    }
    if (reply.result != UNLHA_OK) failures.append({archive, reasonOf(reply.output)});
  }
  return report(QStringLiteral("解凍"), failures, archives.size() - done);
}

int BatchActions::compress(const QStringList& files) {
  const QString first = files.first();
  // One file "/home/u/a.txt" gives the base "/home/u/a"; several files from "/home/u/" take their
  // folder's name and give "/home/u/u". The final separator is chopped first, since lastComponent
  // would otherwise return an empty name.
  const QString base =
      files.size() == 1 ? withoutextension(first) : folderOf(first) + lastComponent(folderOf(first).chopped(1));
  QString archive = base + QStringLiteral(".lzh");
  if (s_.attributes.attributes(archive)) {
    // The proposal is the first free numbered name, shown without its extension because the prompt
    // says none is needed.
    const QString proposed = withoutextension(freeName(base, QStringLiteral(".lzh")));
    archive = s_.inputs.inputBox(
        QStringLiteral("%1 はすでにあります。\n圧縮先のファイル名を入力して下さい。拡張子は不要です。").arg(archive),
        QStringLiteral("圧縮先"), proposed);
    if (archive.isEmpty()) return 1;
  }
  QString command = QStringLiteral("u -r2x1 ") + quotedName(archive);
  for (const QString& file : files) command += u' ' + quotedName(file);
  const ArchiverReply reply = s_.archiver.unlha(command, kReportBuffer, ArchiverAction::Pack);
  if (reply.result == UNLHA_OK) return 0;
  // All files go into one command, so a cancel leaves the whole list as not done, and a failure
  // below is recorded once, under the archive's name.
  if (reply.result == kCancelledResult) return report(QStringLiteral("圧縮"), {}, files.size());
  return report(QStringLiteral("圧縮"), {{archive, reasonOf(reply.output)}}, 0);
}

int BatchActions::test(const QStringList& archives) {
  QList<Failure> damaged;
  qsizetype tested = 0;
  for (const QString& archive : archives) {
    const ArchiverReply reply =
        s_.archiver.unlha(QStringLiteral("t ") + quotedName(archive), kReportBuffer, ArchiverAction::Test);
    // A cancelled archive is left out of the count, so tested holds only those with a verdict.
    // With five archives, one damaged, and a cancel during the fourth, the box tells 3 tested, 2
    // good, 1 damaged and 2 remaining.
    if (reply.result == kCancelledResult) break;
    ++tested;
    if (reply.result != UNLHA_OK) damaged.append({archive, reasonOf(reply.output)});
  }
  QString text = QStringLiteral("検査した書庫: %1 個\n正常: %2 個\n破損: %3 個")
                     .arg(tested)
                     .arg(tested - damaged.size())
                     .arg(damaged.size());
  if (tested < archives.size())
    text += QStringLiteral("\nキャンセルしたため、残りの %1 個は検査していません。").arg(archives.size() - tested);
  QStringList detail;
  for (const Failure& failure : damaged) detail << failure.file + u'\n' + QStringLiteral("  ") + failure.reason;
  // A cancel alone is enough for the error icon and exit status 1, even when no tested archive was
  // damaged.
  const bool good = damaged.isEmpty() && tested == archives.size();
  s_.boxes.messageBox(text, Buttons::Ok, good ? Icon::Information : Icon::Error, QStringLiteral("検査結果"),
                      detail.join(u'\n'));
  return good ? 0 : 1;
}

int BatchActions::report(const QString& whatFailed, const QList<Failure>& failures, qsizetype left) {
  // Complete success stays silent, so callers can pass their counts here without checking them
  // first.
  if (failures.isEmpty() && left == 0) return 0;
  QStringList detail;
  if (!failures.isEmpty())
    detail << QStringLiteral("%1 個のファイルを%2できませんでした。").arg(failures.size()).arg(whatFailed);
  if (left > 0)
    detail << QStringLiteral("キャンセルしたため、残りの %1 個は%2していません。").arg(left).arg(whatFailed);
  for (const Failure& failure : failures) detail << failure.file + u'\n' + QStringLiteral("  ") + failure.reason;
  s_.boxes.messageBox(kErrorText, Buttons::Ok, Icon::Error, kErrorTitle, detail.join(u'\n'));
  return 1;
}

}  // namespace core
