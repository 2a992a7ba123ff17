/*
 * Turns each operation on one archive into a command string for the archiver library, and the
 * library's reply into a bool or a list of members. Extracting, testing, deleting and adding go
 * through call(), which hands every reply to module1_ before the result is looked at, so a caller
 * that gets false has nothing left to report. Listing talks to the library directly because it may
 * have to ask more than once.
 */
#include "core/archivebrowser.h"

#include <limits>

#include "core/machinelisting.h"

namespace core {

namespace {

// Room for the report of a command that fails on many members; the first
// lines are what the error box shows.
constexpr int kReportBufferSize = 1 << 16;

// Every name brings its own leading space, so the result is appended straight to a command; an
// empty list adds nothing, and the command then names no member at all.
QString joinedNames(const QStringList& names) {
  QString text;
  for (const QString& name : names) text += u' ' + quotedName(name);
  return text;
}

QString withSeparator(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

}  // namespace

ArchiverReply ArchiveBrowser::call(const QString& command, int bufferSize, ArchiverAction action) {
  ArchiverReply reply = archiver_.unlha(command, bufferSize, action);
  module1_.tell(reply);
  return reply;
}

std::optional<std::vector<ArchiveEntry>> ArchiveBrowser::list() {
  const QString command = machineListingCommand(archive_);
  // The sizes below are counted in 64 bits because multiplying by four steps past the int range
  // before the loop condition stops it.
  ArchiverReply reply = archiver_.unlha(command, kMachineListingBufferSize, ArchiverAction::List);
  // A library that cuts the listing to its buffer is asked again with room
  // for more (the real one hands over the whole listing at once).
  for (qint64 size = 4 * qint64{kMachineListingBufferSize};
       reply.result == UNLHA_OK && !isWholeMachineListing(reply.output) && size <= std::numeric_limits<int32_t>::max();
       size *= 4)
    reply = archiver_.unlha(command, static_cast<int>(size), ArchiverAction::List);
  // Only the last reply is told, so repeated attempts do not each reach module1_.
  module1_.tell(reply);
  if (reply.result != UNLHA_OK) return std::nullopt;
  return parseMachineListing(reply.output);
}

QString ArchiveBrowser::extractCommand(const QStringList& members, const QString& folder, bool withPaths) const {
  // Extracting "a.txt" from "x.lzh" into "/tmp/out" with paths gives: e -p1x1 "x.lzh" "/tmp/out/"
  // "a.txt".
  return QStringLiteral("e -p1") + (withPaths ? QStringLiteral("x1 ") : QStringLiteral("x0 ")) + quotedName(archive_) +
         u' ' + quotedName(withSeparator(folder)) + joinedNames(members);
}

QString ArchiveBrowser::memberCommand(const QString& verb, const QStringList& members) const {
  return verb + QStringLiteral(" -p1 ") + quotedName(archive_) + joinedNames(members);
}

QString ArchiveBrowser::addCommand(const QStringList& files) const {
  return QStringLiteral("u -r2x1 ") + quotedName(archive_) + joinedNames(files);
}

bool ArchiveBrowser::extract(const QStringList& members, const QString& folder, bool withPaths) {
  return call(extractCommand(members, folder, withPaths), kReportBufferSize, ArchiverAction::Unpack).result == UNLHA_OK;
}

bool ArchiveBrowser::test(const QStringList& members) {
  const ArchiverReply reply =
      call(memberCommand(QStringLiteral("t"), members), kReportBufferSize, ArchiverAction::Test);
  if (reply.result != UNLHA_OK) return false;
  // Trimmed before the split, so that a leading blank line cannot become the message and a final
  // line end does not count as a second line.
  const QString report = reply.output.trimmed();
  const qsizetype lineEnd = report.indexOf(u'\n');
  boxes_.messageBox(lineEnd < 0 ? report : report.left(lineEnd), Buttons::Ok, Icon::Information,
                    QStringLiteral("テスト"), lineEnd < 0 ? QString() : report.mid(lineEnd + 1));
  return true;
}

bool ArchiveBrowser::remove(const QStringList& members) {
  // Without this check the command would name the archive and no member; the library is not
  // called, so no error box appears either.
  if (members.isEmpty()) return false;
  return call(memberCommand(QStringLiteral("d"), members), kReportBufferSize, ArchiverAction::Delete).result ==
         UNLHA_OK;
}

bool ArchiveBrowser::add(const QStringList& files) {
  if (files.isEmpty()) return false;
  return call(addCommand(files), kReportBufferSize, ArchiverAction::Pack).result == UNLHA_OK;
}

}  // namespace core
