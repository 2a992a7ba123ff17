// l: the archive's table of contents (see listing.h for its layout).
#include "command/listing.h"
#include "command/messages.h"
#include "command/operands.h"
#include "command/verbs.h"

namespace unlha {

Outcome runList(const ParsedCommand& command, lha::Progress& progress) {
  const ArchiveOperand archive = readArchiveOperand(command);
  std::optional<std::vector<lha::Member>> headers;
  const MemberFilter filter(memberPatterns(command, archive.end, archive.path, &headers));
  Listing listing;
  std::string text = listing.header();
  Report report;
  forEachChosenHeader(archive.path, headers, filter, joinWords(command, archive.end, command.words.size()), report,
                      [&](const lha::Member& member) {
                        progress.check();
                        text += listing.member(member);
                        return true;
                      },
                      command.switches.salvage);
  text += listing.totals();
  text.pop_back();  // render() ends every line itself
  return {report.result(), report.render(text)};
}

}  // namespace unlha
