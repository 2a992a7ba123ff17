#include "command/operands.h"

#include <sys/stat.h>

#include <algorithm>

#include "archive/archive_reader.h"
#include "command/case_fold.h"
#include "command/command_result.h"
#include "command/display_text.h"
#include "base/error.h"
#include "command/messages.h"
#include "fs/folder_listing.h"
#include "fs/resolve.h"

namespace unlha {

namespace {

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string componentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> findArchive(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (isFile(name)) return name;
  if (lacksExtension(name) && name.back() != '/' && isFile(name + ".lzh")) return name + ".lzh";
  return std::nullopt;
}

std::string archiveToWrite(const std::string& name) { return lacksExtension(name) ? name + ".lzh" : name; }

ArchiveOperand readArchiveOperand(const ParsedCommand& command) {
  FolderListings listings;
  ArchiveOperand operand;
  operand.end = longestRun(command, 0, command.words.size(),
                           {[](const std::string& name) { return findArchive(name).has_value(); },
                            [&](const std::string& text) { return listings.someEntryStartsWith(text + " "); }});
  const std::string name = joinWords(command, 0, operand.end);
  const std::optional<std::string> path = findArchive(name);
  if (!path) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw CommandError(kReadError, {"書庫ではなくフォルダです", name, ""});
    throw CommandError(kArchiveNotFound, {"書庫が見つかりません", name, ""});
  }
  operand.path = *path;
  return operand;
}

MemberFilter::MemberFilter(const std::vector<std::string>& patterns) {
  all_ = patterns.empty();
  empty_ = patterns.empty();
  for (const std::string& text : patterns) {
    if (!hasWildcard(text)) {
      (text.find('/') != std::string::npos ? paths_ : names_).insert(foldCase(text));
      continue;
    }
    patterns_.emplace_back(text);
    if (patterns_.back().matchesEverything()) all_ = true;
  }
}

bool MemberFilter::matches(const lha::Member& member) const {
  if (all_) return true;
  if (!paths_.empty() || !names_.empty()) {
    const std::string folded = foldCase(member.path);
    if (paths_.count(folded) > 0 || names_.count(componentOf(folded)) > 0) return true;
  }
  for (const Pattern& pattern : patterns_) {
    const bool wholePath = pattern.text().find('/') != std::string::npos;
    if (pattern.matches(wholePath ? member.path : componentOf(member.path))) return true;
  }
  return false;
}

namespace {

void tellWhenNoneChosen(uint64_t chosen, const MemberFilter& filter, const std::string& patterns, Report& report) {
  if (chosen == 0 && !filter.choosesAll()) report.fail(kNoMatch, {"該当するメンバーがありません", patterns, ""});
}

}  // namespace

void forEachChosenMember(const std::string& archive, const MemberFilter& filter, const std::string& patterns,
                         Report& report, const std::function<bool(lha::ArchiveReader&, const lha::Member&)>& visit,
                         bool salvage) {
  uint64_t chosen = 0;
  try {
    lha::ReaderOptions options;
    options.salvage = salvage;
    options.skipped = [&](const lha::SkippedRegion& region) { tellSkipped(report, region); };
    lha::ArchiveReader reader(archive, options);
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
    if (!salvage) report.hint(salvageHint(e));
  }
  tellWhenNoneChosen(chosen, filter, patterns, report);
}

void forEachChosenHeader(const std::string& archive, const std::optional<std::vector<lha::Member>>& known,
                         const MemberFilter& filter, const std::string& patterns, Report& report,
                         const std::function<bool(const lha::Member&)>& visit, bool salvage) {
  if (!known) {
    forEachChosenMember(
        archive, filter, patterns, report,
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

std::vector<lha::Member> readHeaders(const std::string& archive, bool* whole, bool salvage) {
  std::vector<lha::Member> members;
  if (whole != nullptr) *whole = false;
  try {
    // Stretches passed over make the headers less than whole too.
    bool lost = false;
    lha::ReaderOptions options;
    options.salvage = salvage;
    options.skipped = [&](const lha::SkippedRegion&) { lost = true; };
    lha::ArchiveReader reader(archive, options);
    lha::Member member;
    // A member without a name is passed over here, but then the headers are
    // not whole: the verb's own pass reports it (and a rewrite would lose it).
    for (;;) {
      try {
        if (!reader.next(member)) break;
        members.push_back(member);
      } catch (const lha::Error& e) {
        if (e.kind() != lha::ErrorKind::EmptyName) throw;
        lost = true;
      }
    }
    if (whole != nullptr) *whole = !lost;
  } catch (const lha::Error&) {
  }
  return members;
}

std::vector<lha::Member> readMembersToRewrite(const std::string& archive, bool salvage, Report& report) {
  std::vector<lha::Member> members;
  try {
    lha::ReaderOptions options;
    options.salvage = salvage;
    options.skipped = [&](const lha::SkippedRegion& region) { tellSkipped(report, region); };
    lha::ArchiveReader reader(archive, options);
    lha::Member member;
    for (;;) {
      try {
        if (!reader.next(member)) break;
        members.push_back(member);
      } catch (const lha::Error& e) {
        if (!salvage || e.kind() != lha::ErrorKind::EmptyName) throw;
        report.fail(e);
      }
    }
  } catch (const lha::Error& e) {
    failWith(e);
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

namespace {

// The members' names folded to lower case, whole and by last component,
// sorted: a name without wildcards is one look-up, and so is the test
// whether a longer run of words could still name a member.
class MemberNames {
 public:
  explicit MemberNames(const std::vector<lha::Member>& members) : members_(members) {
    for (const lha::Member& member : members_) {
      paths_.push_back(foldCase(member.path));
      names_.push_back(componentOf(paths_.back()));
    }
    std::sort(paths_.begin(), paths_.end());
    std::sort(names_.begin(), names_.end());
  }

  bool named(const std::string& text) const {
    if (hasWildcard(text)) {
      const MemberFilter filter({text});
      return std::any_of(members_.begin(), members_.end(), [&](const lha::Member& m) { return filter.matches(m); });
    }
    const std::vector<std::string>& sorted = text.find('/') != std::string::npos ? paths_ : names_;
    return std::binary_search(sorted.begin(), sorted.end(), foldCase(text));
  }

  bool someStartsWith(const std::string& text) const {
    const std::string prefix = foldCase(text);
    for (const std::vector<std::string>* sorted : {&paths_, &names_}) {
      const auto candidate = std::lower_bound(sorted->begin(), sorted->end(), prefix);
      if (candidate != sorted->end() && candidate->compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }

 private:
  const std::vector<lha::Member>& members_;
  std::vector<std::string> paths_, names_;
};

}  // namespace

std::vector<std::string> memberPatterns(const ParsedCommand& command, size_t first, const std::string& archive,
                                        std::optional<std::vector<lha::Member>>* headers) {
  const size_t end = command.words.size();
  size_t unquoted = 0;
  for (size_t i = first; i < end; ++i) unquoted += command.words[i].quoted ? 0 : 1;
  if (unquoted < 2) return splitNames(command, first, end, {[](const std::string&) { return false; }, {}});
  bool whole = false;
  std::vector<lha::Member> members = readHeaders(archive, &whole, command.switches.salvage);
  const MemberNames names(members);
  std::vector<std::string> patterns =
      splitNames(command, first, end,
                 {[&](const std::string& text) { return names.named(text); },
                  [&](const std::string& text) { return names.someStartsWith(text + " "); }});
  if (whole && headers != nullptr) *headers = std::move(members);
  return patterns;
}

}  // namespace unlha
