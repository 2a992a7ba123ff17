// Which members of an archive a command chooses, and the walks over them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/archive_reader.h"
#include "base/progress.h"
#include "command/pattern.h"
#include "format/member.h"

namespace unlha {

// Which members the patterns choose. No patterns, or "*.*" / "*" among them,
// choose every member. A pattern that holds "/" is matched against the whole
// stored path, any other against the member's last component; letter case
// plays no part. A pattern that matches a folder chooses everything below
// it as well, as in tar: "sub" chooses "sub/a.txt" and "sub/deep/b.txt",
// whether or not the archive holds a member for the folder itself. Names
// without wildcards are looked up, not scanned, so a long list of names
// costs one look-up per member and folder above it. With `exact` (-p1) each
// name is a whole stored path as the listing for programs writes it (its
// escapes undone), case, "*" and "?" and all, so that a caller that names
// the members it has listed chooses just those (and nothing below them); a
// name the listing cut (listedText) chooses the members it was cut from.
class MemberFilter {
 public:
  explicit MemberFilter(const std::vector<std::string>& patterns, bool exact = false);
  bool matches(const lha::Member& member) const;
  bool choosesAll() const { return all_; }
  bool empty() const { return empty_; }

 private:
  bool matchesPath(std::string_view path) const;  // the path itself, not the folders above it

  std::vector<Pattern> patterns_;          // those with wildcards
  std::unordered_set<std::string> paths_;  // folded names with "/", matched against the whole path
  std::unordered_set<std::string> names_;  // other folded names, matched against the last component
  std::unordered_set<std::string> exact_;  // with -p1: whole paths, without a final "/"
  std::unordered_set<std::string> cut_;    // with -p1: names as the listing cut them
  bool exactNames_ = false;
  bool all_ = true;
  bool empty_ = true;
};

// Visits, in archive order, every member that `filter` chooses, until
// `visit` returns false. Damage to the archive ends the walk with a failure
// in the report (which says that -s1 may reach more); so does a filter with
// patterns that chose no member (`patterns` is their text, for the message).
// `names`, here and below: the encoding of the archive's names (the switch
// -n, docs/names.md). `salvage`, here and below: -s1, reading on past damage,
// each stretch passed over told in the report. A cancel in `progress` is
// heard before every header, chosen or not, and ends the walk as a failure.
class Report;
void forEachChosenMember(const std::string& archive, const MemberFilter& filter, const std::string& patterns,
                         Report& report, lha::NameEncoding names, const lha::Progress& progress,
                         const std::function<bool(lha::ArchiveReader&, const lha::Member&)>& visit,
                         bool salvage = false);

// Like forEachChosenMember for a walk that needs the headers only: through
// `known` (every header, as resolveCommand kept them) when given,
// otherwise by reading the archive.
void forEachChosenHeader(const std::string& archive, const std::optional<std::vector<lha::Member>>& known,
                         const MemberFilter& filter, const std::string& patterns, Report& report,
                         lha::NameEncoding names, const lha::Progress& progress,
                         const std::function<bool(const lha::Member&)>& visit, bool salvage = false);

// Visits the header of every member, in order, holding none of them. Stops
// quietly at the first damage (with `salvage`, goes on past it), which the
// verb's own pass then reports; returns whether it read to the end without
// damage. A cancel in `progress` (heard at every header) or thrown by `visit`
// passes.
bool visitHeaders(const std::string& archive, lha::NameEncoding names,
                  const std::function<void(const lha::Member&)>& visit, bool salvage = false,
                  const lha::Progress* progress = nullptr);

// The headers of every member, in order, as visitHeaders reads them; `whole`
// tells whether it read to the end without damage.
// A cancel in `progress` is heard at every header (here and below).
std::vector<lha::Member> readHeaders(const std::string& archive, lha::NameEncoding names, bool* whole = nullptr,
                                     bool salvage = false, const lha::Progress* progress = nullptr);

// The old members of an archive that u, a or d rewrites, in order. Damage
// refuses the rewrite (CommandError); with `salvage` the reading goes on past
// it, and each stretch passed over and each member without a name is told in
// `report`: what the new archive leaves out.
std::vector<lha::Member> readMembersToRewrite(const std::string& archive, lha::NameEncoding names, bool salvage,
                                              Report& report, const lha::Progress* progress = nullptr);

// The next of those members for the pass that copies them, from a reader
// opened with ReaderOptions{salvage}: the same members, in the same order.
// A cancel in `progress` is heard before each, the members left out too.
bool nextMemberToRewrite(lha::ArchiveReader& reader, lha::Member& member, const lha::Progress& progress);

}  // namespace unlha
