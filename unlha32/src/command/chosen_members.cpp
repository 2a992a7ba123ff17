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
  for (const std::string& text : patterns) {
    if (exact) {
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
  if (!exact_.empty()) return exact_.count(std::string(withoutFinalSlash(member.path))) > 0;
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

// Reading with -s1 or without, each stretch passed over told in `report`.
lha::ReaderOptions telling(Report& report, bool salvage) {
  return {salvage, [&report](const lha::SkippedRegion& region) { tellSkipped(report, region); }};
}

void tellWhenNoneChosen(uint64_t chosen, const MemberFilter& filter, const std::string& patterns, Report& report) {
  if (chosen == 0 && !filter.choosesAll()) report.fail(kNoMatch, {"該当するメンバーがありません", patterns, ""});
}

}  // namespace

void forEachChosenMember(const std::string& archive, const MemberFilter& filter, const std::string& patterns,
                         Report& report, lha::NameEncoding names,
                         const std::function<bool(lha::ArchiveReader&, const lha::Member&)>& visit, bool salvage) {
  uint64_t chosen = 0;
  try {
    lha::ArchiveReader reader(archive, telling(report, salvage));
    reader.setNameEncoding(names);
    lha::Member member;
    for (;;) {
      try {
        if (!reader.next(member)) break;
      } catch (const lha::Error& e) {
        if (e.kind() != lha::ErrorKind::EmptyName) throw;
        report.fail(e);  // that member is lost; the others are not
        continue;
      }
      if (!filter.matches(member)) continue;
      ++chosen;
      if (!visit(reader, member)) break;
    }
  } catch (const lha::Error& e) {
    report.fail(e);
  }
  tellWhenNoneChosen(chosen, filter, patterns, report);
}

void forEachChosenHeader(const std::string& archive, const std::optional<std::vector<lha::Member>>& known,
                         const MemberFilter& filter, const std::string& patterns, Report& report,
                         lha::NameEncoding names, const std::function<bool(const lha::Member&)>& visit, bool salvage) {
  if (!known) {
    forEachChosenMember(
        archive, filter, patterns, report, names,
        [&](lha::ArchiveReader&, const lha::Member& member) { return visit(member); }, salvage);
    return;
  }
  uint64_t chosen = 0;
  for (const lha::Member& member : *known) {
    if (!filter.matches(member)) continue;
    ++chosen;
    if (!visit(member)) break;
  }
  tellWhenNoneChosen(chosen, filter, patterns, report);
}

bool visitHeaders(const std::string& archive, lha::NameEncoding names,
                  const std::function<void(const lha::Member&)>& visit, bool salvage) {
  bool lost = false;
  try {
    // A member without a name is passed over here, but then the headers are
    // not whole: the verb's own pass reports it (and a rewrite would lose it).
    // So are the stretches that salvage passes over.
    lha::ReaderOptions options;
    options.salvage = salvage;
    options.skipped = [&](const lha::SkippedRegion&) { lost = true; };
    lha::ArchiveReader reader(archive, options);
    reader.setNameEncoding(names);
    lha::Member member;
    for (;;) {
      try {
        if (!reader.next(member)) break;
        visit(member);
      } catch (const lha::Error& e) {
        if (e.kind() != lha::ErrorKind::EmptyName) throw;
        lost = true;
      }
    }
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
      archive, names,
      [&](const lha::Member& member) {
        if (progress != nullptr) progress->check();
        members.push_back(member);
      },
      salvage);
  if (whole != nullptr) *whole = read;
  return members;
}

std::vector<lha::Member> readMembersToRewrite(const std::string& archive, lha::NameEncoding names, bool salvage,
                                              Report& report, const lha::Progress* progress) {
  std::vector<lha::Member> members;
  try {
    lha::ArchiveReader reader(archive, telling(report, salvage));
    reader.setNameEncoding(names);
    lha::Member member;
    for (;;) {
      try {
        if (!reader.next(member)) break;
        if (progress != nullptr) progress->check();
        members.push_back(member);
      } catch (const lha::Error& e) {
        if (!salvage || e.kind() != lha::ErrorKind::EmptyName) throw;
        report.fail(e);
      }
    }
  } catch (const lha::Error& e) {
    if (salvage) failWith(e);
    refuseRewrite(e);
  }
  return members;
}

bool nextMemberToRewrite(lha::ArchiveReader& reader, lha::Member& member) {
  for (;;) {
    try {
      return reader.next(member);
    } catch (const lha::Error& e) {
      if (e.kind() != lha::ErrorKind::EmptyName) throw;
    }
  }
}

}  // namespace unlha
