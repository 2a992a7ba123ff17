// t: decodes every chosen member and checks its CRC, writing nothing. A
// damaged member is reported and the test goes on with the next; the
// summary gives the totals.
#include "command/chosen_members.h"
#include "command/messages.h"
#include "command/verbs.h"

namespace unlha {

Outcome runTest(const ResolvedCommand& command, lha::Progress& progress) {
  const MemberFilter filter(command.names, command.switches.exactNames);
  const lha::NameEncoding names = command.switches.nameEncoding;
  const bool salvage = command.switches.salvage;
  Report report;
  uint64_t tested = 0, good = 0, damaged = 0, unknownMethod = 0, bytes = 0;
  uint64_t total = 0;
  visitHeaders(
      command.archive, names,
      [&](const lha::Member& member) {
        if (member.kind == lha::MemberKind::File && filter.matches(member))
          total = lha::Progress::addSaturating(total, member.originalSize);
      },
      salvage, &progress);
  progress.addTotal(total);
  forEachChosenMember(
      command.archive, filter, command.namesText, report, names, progress,
      [&](lha::ArchiveReader& reader, const lha::Member& member) {
        if (member.kind != lha::MemberKind::File) return true;
        progress.setMember(member.path);
        ++tested;
        bytes += member.originalSize;
        try {
          lha::NullSink nothing;
          lha::CountingSink sink(nothing, progress);
          reader.extract(sink);
          ++good;
        } catch (const lha::Error& e) {
          report.fail(e);
          const Result code = resultOf(e);
          if (code == kUnknownMethod) ++unknownMethod;
          if (damagesMember(code)) ++damaged;
          // A read error ends the test; after damage to one member's data
          // the headers still lead to the next.
          return e.kind() != lha::ErrorKind::Read;
        }
        return true;
      },
      salvage);
  std::string summary = std::to_string(tested) + " 個のファイルを検査しました（" + groupedNumber(bytes) + " バイト）。";
  summary += report.failed() ? memberTotals(good, damaged, unknownMethod) : "異常はありません。";
  return {report.result(), report.render(summary)};
}

}  // namespace unlha
