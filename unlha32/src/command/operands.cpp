#include "command/operands.h"

#include <sys/stat.h>

#include "archive/archive_reader.h"
#include "base/command_result.h"
#include "base/display_text.h"
#include "base/error.h"
#include "command/messages.h"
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
  const ResolvedPath asGiven = resolvePath(name);
  if (asGiven.exists && isFile(asGiven.path)) return asGiven.path;
  if (lacksExtension(name) && name.back() != '/') {
    const ResolvedPath withExtension = resolvePath(name + ".lzh");
    if (withExtension.exists && isFile(withExtension.path)) return withExtension.path;
  }
  return std::nullopt;
}

std::string archiveToWrite(const std::string& name) {
  return resolvePathOrThrow(lacksExtension(name) ? name + ".lzh" : name).path;
}

ArchiveOperand readArchiveOperand(const ParsedCommand& command) {
  ArchiveOperand operand;
  operand.end = longestRun(command, 0, command.words.size(),
                           [](const std::string& name) { return findArchive(name).has_value(); });
  const std::string name = joinWords(command, 0, operand.end);
  const std::optional<std::string> path = findArchive(name);
  if (!path) {
    const ResolvedPath resolved = resolvePath(name);
    if (resolved.ambiguous()) failWith(lha::Error(lha::ErrorKind::AmbiguousName, "names differ only in case")
                                           .withPath(resolved.ambiguousFolder)
                                           .withNames(resolved.ambiguousNames));
    struct stat st;
    if (resolved.exists && stat(resolved.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw CommandError(kReadError, {"書庫ではなくフォルダです", name, ""});
    throw CommandError(kArchiveNotFound, {"書庫が見つかりません", name, ""});
  }
  operand.path = *path;
  return operand;
}

MemberFilter::MemberFilter(const std::vector<std::string>& patterns) {
  all_ = patterns.empty();
  for (const std::string& text : patterns) {
    patterns_.emplace_back(text);
    if (patterns_.back().matchesEverything()) all_ = true;
  }
}

bool MemberFilter::matches(const lha::Member& member) const {
  if (all_) return true;
  for (const Pattern& pattern : patterns_) {
    const bool wholePath = pattern.text().find('/') != std::string::npos;
    if (pattern.matches(wholePath ? member.path : componentOf(member.path))) return true;
  }
  return false;
}

void forEachChosenMember(const std::string& archive, const MemberFilter& filter, const std::string& patterns,
                         Report& report, const std::function<bool(lha::ArchiveReader&, const lha::Member&)>& visit) {
  uint64_t chosen = 0;
  try {
    lha::ArchiveReader reader(archive);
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
  if (chosen == 0 && !filter.choosesAll()) report.fail(kNoMatch, {"該当するメンバーがありません", patterns, ""});
}

std::vector<lha::Member> readHeaders(const std::string& archive) {
  std::vector<lha::Member> members;
  try {
    lha::ArchiveReader reader(archive);
    lha::Member member;
    for (;;) {
      try {
        if (!reader.next(member)) break;
        members.push_back(member);
      } catch (const lha::Error& e) {
        if (e.kind() != lha::ErrorKind::EmptyName) throw;
      }
    }
  } catch (const lha::Error&) {
  }
  return members;
}

std::vector<std::string> memberPatterns(const ParsedCommand& command, size_t first, const std::string& archive) {
  const size_t end = command.words.size();
  size_t unquoted = 0;
  for (size_t i = first; i < end; ++i) unquoted += command.words[i].quoted ? 0 : 1;
  if (unquoted < 2) return splitNames(command, first, end, [](const std::string&) { return false; });
  const std::vector<lha::Member> members = readHeaders(archive);
  return splitNames(command, first, end, [&](const std::string& text) {
    const MemberFilter filter({text});
    for (const lha::Member& member : members)
      if (filter.matches(member)) return true;
    return false;
  });
}

}  // namespace unlha
