// l: the archive's table of contents (see listing.h for its layout), or with
// -f1 the same members as fields for programs (listing_fields.h).
#include "command/chosen_members.h"
#include "command/listing.h"
#include "command/listing_fields.h"
#include "command/messages.h"
#include "command/verbs.h"

namespace unlha {

Outcome runList(const ResolvedCommand& command, lha::Progress& progress) {
  const MemberFilter filter(command.names);
  Listing table;
  ListingFields fields;
  const bool forPrograms = command.switches.fields;
  std::string text = forPrograms ? fields.header() : table.header();
  Report report;
  forEachChosenHeader(command.archive, command.headers, filter, command.namesText, report,
                      [&](const lha::Member& member) {
                        progress.check();
                        text += forPrograms ? fields.member(member) : table.member(member);
                        return true;
                      },
                      command.switches.salvage);
  text += forPrograms ? fields.totals() : table.totals();
  text.pop_back();  // render() ends every line itself
  return {report.result(), report.render(text)};
}

}  // namespace unlha
