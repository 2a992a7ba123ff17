#include "command/pack_inputs.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <unordered_set>

#include "base/error.h"
#include "command/command_result.h"
#include "command/display_text.h"
#include "command/messages.h"
#include "command/pattern.h"
#include "fs/folder_listing.h"
#include "fs/resolve.h"

namespace unlha {

namespace {

std::string withoutFinalSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The names in a folder to pack, sorted, so that archives come out the same
// each time.
std::vector<std::string> entriesToPack(const std::string& folder) {
  try {
    return folderEntries(folder);
  } catch (const lha::Error& e) {
    throw CommandError(kReadError, {"フォルダを読めません", folder, describeErrno(e.errorNumber())});
  }
}

std::string memberName(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "/" + name;
}

class Collector {
 public:
  Collector(const FileIdentity& exclude, std::vector<std::string>& notes, const lha::Progress& progress,
            std::vector<Message>* unreadable)
      : exclude_(exclude), notes_(notes), progress_(progress), unreadable_(unreadable) {}

  // Adds one entry (a file, a link, or a folder as an entry only).
  void add(const std::string& diskPath, const std::string& member, const struct stat& st) {
    if (exclude_.is(st)) return;
    PackInput input;
    input.diskPath = diskPath;
    input.memberPath = member;
    input.status = InputStatus::of(st);
    if (S_ISREG(st.st_mode)) {
      input.kind = lha::MemberKind::File;
    } else if (S_ISDIR(st.st_mode)) {
      input.kind = lha::MemberKind::Directory;
    } else if (S_ISLNK(st.st_mode)) {
      input.kind = lha::MemberKind::Symlink;
      try {
        input.linkTarget = readLink(diskPath);
      } catch (const lha::Error& e) {
        return skipOrThrow({"リンクを読めません", diskPath, describeErrno(e.errorNumber())});
      }
    } else {
      notes_.push_back(Message{"特殊なファイルは格納しません", diskPath, ""}.text());
      return;
    }
    inputs_.push_back(std::move(input));
    const auto [known, fresh] = byName_.insert(inputs_.size() - 1);
    if (fresh) return;
    const PackInput& earlier = inputs_[*known];
    if (earlier.status.device != st.st_dev || earlier.status.inode != st.st_ino)
      throw CommandError(kDuplicateName, {"同じ名前で格納されるファイルが二つあります", member,
                                          escapeControls(earlier.diskPath) + " と " + escapeControls(diskPath)});
    inputs_.pop_back();  // the same file named twice
  }

  // Walks the folder's tree. Files and links whose name `filter` matches (all
  // when null) are added; each folder is added as an entry when `folders`.
  // Member names continue `prefix` when `paths`, else are the bare names.
  void addTree(const std::string& folder, const std::string& prefix, bool paths, bool folders, const Pattern* filter) {
    std::vector<std::string> names;
    try {
      names = entriesToPack(folder);
    } catch (const CommandError& e) {
      return skipOrThrow(e.message());
    }
    for (const std::string& name : names) {
      progress_.check();
      const std::string diskPath = joinPath(folder, name);
      const std::optional<struct stat> entry = linkStatusOf(diskPath);
      if (!entry) {
        if (errno == ENOENT) continue;  // vanished meanwhile
        skipOrThrow({"ファイルを読めません", diskPath, describeErrno(errno)});
        continue;
      }
      const struct stat& st = *entry;
      const std::string member = paths ? memberName(prefix, name) : name;
      if (S_ISDIR(st.st_mode)) {
        if (folders) add(diskPath, member, st);
        addTree(diskPath, member, paths, folders, filter);
      } else if (filter == nullptr || filter->matches(name)) {
        add(diskPath, member, st);
      }
    }
  }

  size_t count() const { return inputs_.size(); }
  std::vector<PackInput> take() { return std::move(inputs_); }

 private:
  // An entry that cannot be read: passed over and told in `unreadable_`
  // when the caller goes on past such entries, else the end of it all.
  void skipOrThrow(const Message& message) {
    if (unreadable_ == nullptr) throw CommandError(kReadError, message);
    unreadable_->push_back(message);
  }

  const FileIdentity& exclude_;
  std::vector<std::string>& notes_;
  const lha::Progress& progress_;
  std::vector<Message>* unreadable_;
  std::vector<PackInput> inputs_;
  // The inputs by member name, as indices into inputs_: a set of the names
  // themselves would hold every name a second time.
  struct NameHash {
    const std::vector<PackInput>* inputs;
    size_t operator()(size_t i) const { return std::hash<std::string>()((*inputs)[i].memberPath); }
  };
  struct SameName {
    const std::vector<PackInput>* inputs;
    bool operator()(size_t a, size_t b) const { return (*inputs)[a].memberPath == (*inputs)[b].memberPath; }
  };
  std::unordered_set<size_t, NameHash, SameName> byName_{0, NameHash{&inputs_}, SameName{&inputs_}};
};

struct PatternOperand {
  std::string folder;  // resolved
  Pattern pattern;
};

// The folder and pattern of an operand whose last component holds a
// wildcard; nullopt when the operand is no pattern.
std::optional<PatternOperand> asPattern(const std::string& operand) {
  const std::string last = lastComponent(operand);
  if (!hasWildcard(last)) return std::nullopt;
  const size_t slash = operand.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : operand.substr(0, slash));
  return PatternOperand{folder, Pattern(last)};
}

}  // namespace

std::vector<PackInput> collectPackInputs(const std::vector<std::string>& operands, const Switches& switches,
                                         const FileIdentity& exclude, std::vector<std::string>& notes,
                                         const lha::Progress& progress, std::vector<Message>* unreadable) {
  Collector collector(exclude, notes, progress, unreadable);
  std::string itself;  // an operand that named the archive being written
  for (const std::string& operand : operands) {
    if (const std::optional<PatternOperand> pattern = asPattern(operand)) {
      if (!isFolder(pattern->folder)) throw CommandError(kNoMatch, {"フォルダが見つかりません", operand, ""});
      const Pattern* filter = pattern->pattern.matchesEverything() ? nullptr : &pattern->pattern;
      const bool folders = switches.recursion == 2 && switches.paths;
      bool matched = false;
      for (const std::string& name : entriesToPack(pattern->folder)) {
        const std::string diskPath = joinPath(pattern->folder, name);
        const std::optional<struct stat> entry = linkStatusOf(diskPath);
        if (!entry) continue;
        const struct stat& st = *entry;
        matched = matched || pattern->pattern.matches(name) || (S_ISDIR(st.st_mode) && switches.recursion > 0);
        if (S_ISDIR(st.st_mode)) {
          if (switches.recursion == 0) continue;
          if (folders) collector.add(diskPath, name, st);
          collector.addTree(diskPath, name, switches.paths, folders, filter);
        } else if (pattern->pattern.matches(name)) {
          collector.add(diskPath, name, st);
        }
      }
      if (!matched) throw CommandError(kNoMatch, {"該当するファイルがありません", operand, ""});
      continue;
    }

    const std::optional<struct stat> entry =
        pathExists(operand) ? linkStatusOf(withoutFinalSeparators(operand)) : std::nullopt;
    if (!entry) throw CommandError(kNoMatch, {"ファイルが見つかりません", operand, ""});
    const struct stat& st = *entry;
    const std::string diskPath = withoutFinalSeparators(operand);
    const std::string name = lastComponent(diskPath);
    if (S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && operand.back() == '/')) {
      if (name.empty() || name == "." || name == "..") {
        // "." or "/": the folder's contents, with their paths.
        collector.addTree(diskPath, "", true, true, nullptr);
      } else {
        if (const std::optional<struct stat> folder = statusOf(diskPath)) collector.add(diskPath, name, *folder);
        collector.addTree(diskPath, name, true, true, nullptr);
      }
    } else {
      collector.add(diskPath, name, st);
    }
    if (exclude.is(st)) {
      notes.push_back(Message{"書庫そのものは格納しません", operand, ""}.text());
      itself = operand;
    }
  }
  // Nothing left but the archive itself: that is the reason to give.
  if (collector.count() == 0 && !itself.empty())
    throw CommandError(kNoMatch, {"書庫そのものは格納しません", itself, ""});
  if (collector.count() == 0) throw CommandError(kNoMatch, {"格納するファイルがありません", "", ""});
  return collector.take();
}

bool namesPackInput(const std::string& name) {
  if (name.empty()) return false;
  if (const std::optional<PatternOperand> pattern = asPattern(name)) {
    if (!isFolder(pattern->folder)) return false;
    try {
      for (const std::string& entry : entriesToPack(pattern->folder))
        if (pattern->pattern.matches(entry)) return true;
    } catch (const CommandError&) {
      return true;  // an unreadable folder: taken as named, and reported when packing
    }
    return false;
  }
  return pathExists(name);
}

}  // namespace unlha
