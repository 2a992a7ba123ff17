// t: decodes every chosen member and checks its CRC, writing nothing.
#include "command/chosen_members.h"
#include "command/messages.h"
#include "command/verbs.h"

namespace unlha {

Outcome runTest(const ResolvedCommand& command, lha::Progress& progress) {
  const MemberFilter filter(command.names, command.switches.exactNames);
  Report report;
  uint64_t tested = 0, bytes = 0;
  visitHeaders(command.archive, command.switches.nameEncoding, [&](const lha::Member& member) {
    if (member.kind == lha::MemberKind::File && filter.matches(member)) progress.addTotal(member.originalSize);
  });
  forEachChosenMember(command.archive, filter, command.namesText, report, command.switches.nameEncoding,
                      [&](lha::ArchiveReader& reader, const lha::Member& member) {
                        progress.check();
                        if (member.kind != lha::MemberKind::File) return true;
                        progress.setMember(member.path);
                        try {
                          lha::NullSink nothing;
                          lha::CountingSink sink(nothing, progress);
                          reader.extract(sink);
                          ++tested;
                          bytes += member.originalSize;
                        } catch (const lha::Error& e) {
                          report.fail(e);
                          return e.kind() != lha::ErrorKind::Read && e.kind() != lha::ErrorKind::Truncated;
                        }
                        return true;
                      });
  std::string summary = std::to_string(tested) + " 個のファイルを検査しました（" + groupedNumber(bytes) + " バイト）。";
  if (!report.failed()) summary += "異常はありません。";
  return {report.result(), report.render(summary)};
}

}  // namespace unlha
