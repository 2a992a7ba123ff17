// p: writes the data of every chosen file member, in archive order, to the
// process's standard output, and nothing else: the report is returned as for
// every verb, for the caller to show elsewhere. Folders and links have no
// data and are passed over. A member that fails to decode may already have
// written part of its data; the report names it, and the members after it
// are still written.
#include "command/chosen_members.h"
#include "command/messages.h"
#include "command/verbs.h"
#include "fs/file_io.h"

namespace unlha {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

Outcome runPrint(const ResolvedCommand& command, lha::Progress& progress) {
  const MemberFilter filter(command.names, command.switches.exactNames);
  Report report;
  uint64_t printed = 0, bytes = 0;
  FdSink out(kStandardOutput, "標準出力");
  uint64_t total = 0;
  visitHeaders(
      command.archive, command.switches.nameEncoding,
      [&](const lha::Member& member) {
        if (member.kind == lha::MemberKind::File && filter.matches(member))
          total = lha::Progress::addSaturating(total, member.originalSize);
      },
      false, &progress);
  progress.addTotal(total);
  forEachChosenMember(command.archive, filter, command.namesText, report, command.switches.nameEncoding, progress,
                      [&](lha::ArchiveReader& reader, const lha::Member& member) {
                        if (member.kind != lha::MemberKind::File) return true;
                        progress.setMember(member.path);
                        try {
                          lha::CountingSink sink(out, progress);
                          reader.extract(sink);
                          out.flush();
                          ++printed;
                          bytes += member.originalSize;
                        } catch (const lha::Error& e) {
                          report.fail(e);
                          if (e.kind() == lha::ErrorKind::Write) return false;  // standard output is gone
                          return e.kind() != lha::ErrorKind::Read && e.kind() != lha::ErrorKind::Truncated;
                        }
                        return true;
                      });
  try {
    out.flush();
  } catch (const lha::Error& e) {
    report.fail(e);
  }
  const std::string summary =
      std::to_string(printed) + " 個のファイルを出力しました（" + groupedNumber(bytes) + " バイト）。";
  return {report.result(), report.render(summary)};
}

}  // namespace unlha
