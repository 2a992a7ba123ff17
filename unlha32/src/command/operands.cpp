#include "command/operands.h"

#include <algorithm>

#include "command/case_fold.h"
#include "command/chosen_members.h"
#include "command/command_result.h"
#include "command/messages.h"
#include "command/pack_inputs.h"
#include "command/pattern.h"
#include "fs/folder_listing.h"
#include "fs/resolve.h"

namespace unlha {

std::string joinWords(const ParsedCommand& command, size_t first, size_t last) {
  if (first >= last) return "";
  if (last == first + 1) return command.words[first].text;
  const size_t begin = command.words[first].begin;
  return command.text.substr(begin, command.words[last - 1].end - begin);
}

size_t longestRun(const ParsedCommand& command, size_t first, size_t limit, const NameTest& test) {
  size_t best = first + 1;
  if (command.words[first].quoted) return best;
  for (size_t end = first + 1; end < limit && !command.words[end].quoted; ++end) {
    if (test.continues && !test.continues(joinWords(command, first, end))) break;
    if (test.names(joinWords(command, first, end + 1))) best = end + 1;
  }
  return best;
}

std::vector<std::string> splitNames(const ParsedCommand& command, size_t first, size_t last, const NameTest& test) {
  std::vector<std::string> result;
  while (first < last) {
    const size_t end = longestRun(command, first, last, test);
    result.push_back(joinWords(command, first, end));
    first = end;
  }
  return result;
}

bool lacksExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0;
}

std::optional<std::string> findArchive(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (isFile(name)) return name;
  if (lacksExtension(name) && name.back() != '/' && isFile(name + ".lzh")) return name + ".lzh";
  return std::nullopt;
}

std::string archiveToWrite(const std::string& name) {
  // A device, a FIFO or a socket is written where it stands, under its own
  // name: "/dev/stdout" is no archive "/dev/stdout.lzh".
  const std::optional<struct stat> st = statusOf(name);
  if (st && !S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode)) return name;
  return lacksExtension(name) ? name + ".lzh" : name;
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
      names_.push_back(lastComponent(paths_.back()));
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

// The run of words and path of the archive to read. Throws
// CommandError(kArchiveNotFound or kReadError).
size_t resolveArchiveToRead(const ParsedCommand& command, FolderListings& listings, std::string& path) {
  const size_t end = longestRun(command, 0, command.words.size(),
                                {[](const std::string& name) { return findArchive(name).has_value(); },
                                 [&](const std::string& text) { return listings.someEntryStartsWith(text + " "); }});
  const std::string name = joinWords(command, 0, end);
  const std::optional<std::string> found = findArchive(name);
  if (!found) {
    if (isFolder(name)) throw CommandError(kReadError, {"書庫ではなくフォルダです", name, ""});
    throw CommandError(kArchiveNotFound, {"書庫が見つかりません", name, ""});
  }
  path = *found;
  return end;
}

// Where the archive's run of words ends when packing: the longest run that
// names an existing archive; otherwise the shortest run after which the other
// words all name things to pack. (The longest such run would swallow names to
// pack into the archive's name: "u arc a.txt b.txt" would pack b.txt into an
// archive named "arc a.txt".)
size_t archiveToWriteEnd(const ParsedCommand& command, const NameTest& inputs,
                         const std::function<bool(const std::string&)>& continues) {
  const size_t count = command.words.size();
  if (command.words[0].quoted) return 1;
  const auto existingArchive = [](const std::string& name) {
    const std::optional<struct stat> st = statusOf(archiveToWrite(name));
    return st && S_ISREG(st->st_mode);
  };
  const size_t existing = longestRun(command, 0, count, {existingArchive, continues});
  if (existing > 1) return existing;
  size_t limit = 1;
  while (limit < count && !command.words[limit].quoted) ++limit;
  // Stops at the first word that names nothing, so each try costs little.
  const auto restNamesInputs = [&](size_t from) {
    if (from >= count) return false;
    while (from < count) {
      const size_t end = longestRun(command, from, count, inputs);
      if (!inputs.names(joinWords(command, from, end))) return false;
      from = end;
    }
    return true;
  };
  for (size_t end = 1; end <= limit; ++end)
    if (restNamesInputs(end)) return end;
  return 1;
}

// The target folder of e and x: the words from `first` up to the first that
// ends with "/". A quoted word is a name by itself: the target only when it
// comes first. Returns where the member patterns begin.
size_t resolveTarget(const ParsedCommand& command, size_t first, std::string& target) {
  for (size_t i = first; i < command.words.size(); ++i) {
    const Word& word = command.words[i];
    if (word.quoted && i > first) break;
    if (!word.text.empty() && word.text.back() == '/') {
      target = joinWords(command, first, i + 1);
      return i + 1;
    }
    if (word.quoted) break;
  }
  return first;
}

// The member patterns in words[first, end): runs of words form one pattern
// where that pattern matches a member of the archive (read once, here, only
// when there are runs to decide). Headers read whole are kept in `resolved`,
// so the verb need not read them again.
void resolveMemberPatterns(const ParsedCommand& command, size_t first, ResolvedCommand& resolved,
                           const lha::Progress& progress) {
  const size_t end = command.words.size();
  resolved.namesText = joinWords(command, first, end);
  size_t unquoted = 0;
  for (size_t i = first; i < end; ++i) unquoted += command.words[i].quoted ? 0 : 1;
  // Names taken exactly (-p1) are one word each, as a caller that quotes them writes them.
  if (unquoted < 2 || command.switches.exactNames) {
    resolved.names = splitNames(command, first, end, {[](const std::string&) { return false; }, {}});
    return;
  }
  bool whole = false;
  std::vector<lha::Member> members =
      readHeaders(resolved.archive, command.switches.nameEncoding, &whole, command.switches.salvage, &progress);
  const MemberNames names(members);
  resolved.names = splitNames(command, first, end,
                              {[&](const std::string& text) { return names.named(text); },
                               [&](const std::string& text) { return names.someStartsWith(text + " "); }});
  if (whole) resolved.headers = std::move(members);
}

}  // namespace

ResolvedCommand resolveCommand(const ParsedCommand& command, const lha::Progress& progress) {
  ResolvedCommand resolved;
  resolved.verb = command.verb;
  resolved.switches = command.switches;
  FolderListings listings;
  const auto continues = [&](const std::string& text) { return listings.someEntryStartsWith(text + " "); };
  switch (command.verb) {
    case Verb::Update:
    case Verb::Add: {
      const NameTest inputNames{namesPackInput, continues};
      const size_t archiveEnd = archiveToWriteEnd(command, inputNames, continues);
      resolved.archive = archiveToWrite(joinWords(command, 0, archiveEnd));
      resolved.names = splitNames(command, archiveEnd, command.words.size(), inputNames);
      resolved.namesText = joinWords(command, archiveEnd, command.words.size());
      if (resolved.names.empty())
        throw CommandError(kBadCommand, {"コマンドが正しくありません: 圧縮するファイルの名前がありません", "", ""});
      break;
    }
    case Verb::Extract:
    case Verb::ExtractWithPaths: {
      const size_t archiveEnd = resolveArchiveToRead(command, listings, resolved.archive);
      resolveMemberPatterns(command, resolveTarget(command, archiveEnd, resolved.target), resolved, progress);
      break;
    }
    case Verb::Delete: {
      const size_t archiveEnd = resolveArchiveToRead(command, listings, resolved.archive);
      if (archiveEnd >= command.words.size())
        throw CommandError(kBadCommand, {"コマンドが正しくありません: 削除するメンバーの名前がありません", "", ""});
      resolveMemberPatterns(command, archiveEnd, resolved, progress);
      break;
    }
    case Verb::List:
    case Verb::Test:
    case Verb::Print:
      resolveMemberPatterns(command, resolveArchiveToRead(command, listings, resolved.archive), resolved, progress);
      break;
  }
  return resolved;
}

}  // namespace unlha
