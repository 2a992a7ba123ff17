#include "command/chosen_members.h"

#include "base/error.h"
#include "command/case_fold.h"
#include "command/listing_fields.h"
#include "command/messages.h"
#include "fs/resolve.h"

namespace unlha {

namespace {

std::string_view withoutFinalSlash(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

MemberFilter::MemberFilter(const std::vector<std::string>& patterns, bool exact) {
  all_ = patterns.empty();
  empty_ = patterns.empty();
  exactNames_ = exact;
  for (const std::string& text : patterns) {
    if (exact) {
      if (findCutMark(text) != std::string::npos)
        cut_.emplace(withoutFinalSlash(text));
      else
        exact_.emplace(withoutFinalSlash(unescapeField(text)));
      continue;
    }
    // "sub/" names the folder "sub", as "sub" does.
    const std::string pattern(withoutFinalSlash(text));
    if (!hasWildcard(pattern)) {
      (pattern.find('/') != std::string::npos ? paths_ : names_).insert(foldCase(pattern));
      continue;
    }
    patterns_.emplace_back(pattern);
    if (patterns_.back().matchesEverything()) all_ = true;
  }
}

bool MemberFilter::matches(const lha::Member& member) const {
  if (all_) return true;
  if (exactNames_) {
    const std::string path(withoutFinalSlash(member.path));
    return exact_.count(path) > 0 || (!cut_.empty() && cut_.count(listedText(path)) > 0);
  }
  // The member's path, then each folder above it: "a/b/c", "a/b", "a". A
  // folder member's path may end with "/", which names the same folder.
  std::string_view path = withoutFinalSlash(member.path);
  for (;;) {
    if (matchesPath(path)) return true;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    path = path.substr(0, slash);
  }
}

bool MemberFilter::matchesPath(std::string_view path) const {
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!paths_.empty() || !names_.empty()) {
    const std::string folded = foldCase(path);
    const size_t foldedSlash = folded.rfind('/');
    if (paths_.count(folded) > 0 ||
        names_.count(foldedSlash == std::string::npos ? folded : folded.substr(foldedSlash + 1)) > 0)
      return true;
  }
  for (const Pattern& pattern : patterns_) {
    const bool wholePath = pattern.text().find('/') != std::string::npos;
    if (pattern.matches(wholePath ? path : last)) return true;
  }
  return false;
}

namespace {

// Reading with -s1 or without, each stretch passed over told in `report`,
// a cancel heard also while the reader scans for a header.
lha::ReaderOptions telling(Report& report, bool salvage, const lha::Progress* progress) {
  return {salvage, [&report](const lha::SkippedRegion& region) { tellSkipped(report, region); }, progress};
}

// After a cancel the walk ended early: that it chose nothing says nothing.
void tellWhenNoneChosen(uint64_t chosen, const MemberFilter& filter, const std::string& patterns, Report& report,
                        const lha::Progress& progress) {
  if (chosen == 0 && !filter.choosesAll() && !progress.cancelled())
    report.fail(kNoMatch, {"該当するメンバーがありません", patterns, ""});
}

// The walk over the headers that every pass here makes: each member in order
// to `visit` until it returns false, a cancel in `progress` heard before
// every header (so also while the headers that a pattern does not choose are
// passed over, a million of them or more), a member without a name given to
// `nameless`, which rethrows to end the walk or returns to read on.
void walkHeaders(lha::ArchiveReader& reader, const lha::Progress* progress,
                 const std::function<void(const lha::Error&)>& nameless,
                 const std::function<bool(const lha::Member&)>& visit) {
  lha::Member member;
  for (;;) {
    if (progress != nullptr) progress->check();
    try {
      if (!reader.next(member)) return;
    } catch (const lha::Error& e) {
      if (e.kind() != lha::ErrorKind::EmptyName) throw;
      nameless(e);
      continue;
    }
    if (!visit(member)) return;
  }
}

}  // namespace

void forEachChosenMember(const std::string& archive, const MemberFilter& filter, const std::string& patterns,
                         Report& report, lha::NameEncoding names, const lha::Progress& progress,
                         const std::function<bool(lha::ArchiveReader&, const lha::Member&)>& visit, bool salvage) {
  uint64_t chosen = 0;
  try {
    lha::ArchiveReader reader(archive, telling(report, salvage, &progress));
    reader.setNameEncoding(names);
    walkHeaders(
        reader, &progress, [&](const lha::Error& e) { report.fail(e); },  // that member is lost; the others are not
        [&](const lha::Member& member) {
          if (!filter.matches(member)) return true;
          ++chosen;
          return visit(reader, member);
        });
  } catch (const lha::Error& e) {
    report.fail(e);
  }
  tellWhenNoneChosen(chosen, filter, patterns, report, progress);
}

void forEachChosenHeader(const std::string& archive, const std::optional<std::vector<lha::Member>>& known,
                         const MemberFilter& filter, const std::string& patterns, Report& report,
                         lha::NameEncoding names, const lha::Progress& progress,
                         const std::function<bool(const lha::Member&)>& visit, bool salvage) {
  if (!known) {
    forEachChosenMember(
        archive, filter, patterns, report, names, progress,
        [&](lha::ArchiveReader&, const lha::Member& member) { return visit(member); }, salvage);
    return;
  }
  uint64_t chosen = 0;
  try {
    for (const lha::Member& member : *known) {
      progress.check();
      if (!filter.matches(member)) continue;
      ++chosen;
      if (!visit(member)) break;
    }
  } catch (const lha::Error& e) {
    report.fail(e);
  }
  tellWhenNoneChosen(chosen, filter, patterns, report, progress);
}

bool visitHeaders(const std::string& archive, lha::NameEncoding names,
                  const std::function<void(const lha::Member&)>& visit, bool salvage, const lha::Progress* progress) {
  bool lost = false;
  try {
    // A member without a name is passed over here, but then the headers are
    // not whole: the verb's own pass reports it (and a rewrite would lose it).
    // So are the stretches that salvage passes over.
    lha::ReaderOptions options;
    options.salvage = salvage;
    options.skipped = [&](const lha::SkippedRegion&) { lost = true; };
    options.progress = progress;
    lha::ArchiveReader reader(archive, options);
    reader.setNameEncoding(names);
    walkHeaders(
        reader, progress, [&](const lha::Error&) { lost = true; },
        [&](const lha::Member& member) {
          visit(member);
          return true;
        });
  } catch (const lha::Error& e) {
    if (e.kind() == lha::ErrorKind::Cancelled) throw;
    return false;
  }
  return !lost;
}

std::vector<lha::Member> readHeaders(const std::string& archive, lha::NameEncoding names, bool* whole, bool salvage,
                                     const lha::Progress* progress) {
  std::vector<lha::Member> members;
  const bool read = visitHeaders(
      archive, names, [&](const lha::Member& member) { members.push_back(member); }, salvage, progress);
  if (whole != nullptr) *whole = read;
  return members;
}

std::vector<lha::Member> readMembersToRewrite(const std::string& archive, lha::NameEncoding names, bool salvage,
                                              Report& report, const lha::Progress* progress) {
  std::vector<lha::Member> members;
  try {
    lha::ArchiveReader reader(archive, telling(report, salvage, progress));
    reader.setNameEncoding(names);
    walkHeaders(
        reader, progress,
        [&](const lha::Error& e) {
          if (!salvage) throw e;
          report.fail(e);
        },
        [&](const lha::Member& member) {
          members.push_back(member);
          return true;
        });
  } catch (const lha::Error& e) {
    if (salvage) failWith(e);
    refuseRewrite(e);
  }
  return members;
}

bool nextMemberToRewrite(lha::ArchiveReader& reader, lha::Member& member, const lha::Progress& progress) {
  for (;;) {
    progress.check();
    try {
      return reader.next(member);
    } catch (const lha::Error& e) {
      if (e.kind() != lha::ErrorKind::EmptyName) throw;
    }
  }
}

}  // namespace unlha
