// l: the archive's table of contents (see listing.h for its layout).
#include "command/chosen_members.h"
#include "command/listing.h"
#include "command/messages.h"
#include "command/verbs.h"

namespace unlha {

Outcome runList(const ResolvedCommand& command, lha::Progress& progress) {
  const MemberFilter filter(command.names);
  Listing listing;
  std::string text = listing.header();
  Report report;
  forEachChosenHeader(command.archive, command.headers, filter, command.namesText, report,
                      [&](const lha::Member& member) {
                        progress.check();
                        text += listing.member(member);
                        return true;
                      });
  text += listing.totals();
  text.pop_back();  // render() ends every line itself
  return {report.result(), report.render(text)};
}

}  // namespace unlha
