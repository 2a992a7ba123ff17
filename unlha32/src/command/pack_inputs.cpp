#include "command/pack_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "base/error.h"
#include "base/index_by_key.h"
#include "command/command_result.h"
#include "command/display_text.h"
#include "command/messages.h"
#include "command/pattern.h"
#include "fs/folder_listing.h"
#include "fs/resolve.h"

namespace unlha {

const char* PackInput::memberPath() const {
  return (flags_ & kMemberApart) != 0 ? text_ + std::strlen(text_) + 1 : text_;
}

const char* PackInput::linkTarget() const {
  if ((flags_ & kLink) == 0) return "";
  const char* member = memberPath();
  return member + std::strlen(member) + 1;
}

std::string PackInputs::diskPath(const PackInput& input) const {
  if ((input.flags_ & PackInput::kMemberApart) != 0) return input.text_;
  return folders_[input.folder_] + input.text_;
}

void PackInputs::add(const std::string& diskPath, const std::string& memberPath, lha::MemberKind kind,
                     const std::string& linkTarget, const InputStatus& status) {
  PackInput input;
  input.flags_ = static_cast<uint8_t>(kind);
  const bool tail = memberPath.size() <= diskPath.size() &&
                    diskPath.compare(diskPath.size() - memberPath.size(), memberPath.size(), memberPath) == 0;
  if (tail) {
    const auto [known, fresh] = folderIndex_.try_emplace(diskPath.substr(0, diskPath.size() - memberPath.size()),
                                                         static_cast<uint32_t>(folders_.size()));
    if (fresh) folders_.push_back(known->first);
    input.folder_ = known->second;
    input.text_ = texts_.add(memberPath);
  } else {
    input.text_ = texts_.add(diskPath);
    texts_.add(memberPath);
    input.flags_ |= PackInput::kMemberApart;
  }
  if (kind == lha::MemberKind::Symlink) {
    texts_.add(linkTarget);
    input.flags_ |= PackInput::kLink;
  }
  input.size_ = status.size;
  input.mtime_ = status.mtime;
  input.mode_ = static_cast<uint16_t>(status.mode);
  inputs_.push_back(input);
}

namespace {

// True when the entry at `path` (or what a link there leads to) is the file
// that `st` describes.
bool sameFile(const std::string& path, const struct stat& st) {
  for (const std::optional<struct stat>& other : {linkStatusOf(path), statusOf(path)})
    if (other && other->st_dev == st.st_dev && other->st_ino == st.st_ino) return true;
  return false;
}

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
    lha::MemberKind kind;
    std::string linkTarget;
    if (S_ISREG(st.st_mode)) {
      kind = lha::MemberKind::File;
    } else if (S_ISDIR(st.st_mode)) {
      kind = lha::MemberKind::Directory;
    } else if (S_ISLNK(st.st_mode)) {
      kind = lha::MemberKind::Symlink;
      try {
        linkTarget = readLink(diskPath);
      } catch (const lha::Error& e) {
        return skipOrThrow({"リンクを読めません", diskPath, describeErrno(e.errorNumber())});
      }
    } else {
      notes_.push_back(Message{"特殊なファイルは格納しません", diskPath, ""}.text());
      return;
    }
    inputs_.add(diskPath, member, kind, linkTarget, InputStatus::of(st));
    if (!indexed_) return;
    const uint32_t added = static_cast<uint32_t>(inputs_.size() - 1);
    const uint32_t known = byName_.slot(added);
    if (known == added) return;
    // The same file named twice is stored once; two files are refused.
    const std::string earlier = inputs_.diskPath(inputs_[known]);
    inputs_.removeLast();
    if (!sameFile(earlier, st))
      throw CommandError(kDuplicateName, {"同じ名前で格納されるファイルが二つあります", member,
                                          escapeControls(earlier) + " と " + escapeControls(diskPath)});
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

  // Starts an operand. Within the walk of one operand that keeps paths, the
  // names cannot meet (the entries of a folder have distinct names, and each
  // folder its own path), so they are looked up only against the names of
  // other operands: the index is made when a second operand begins, or at
  // once for an operand whose names are bare.
  void beginOperand(bool namesApart) {
    if (indexed_ || (namesApart && inputs_.empty())) return;
    for (uint32_t i = 0; i < inputs_.size(); ++i) byName_.slot(i);
    indexed_ = true;
  }

  size_t count() const { return inputs_.size(); }
  PackInputs take() { return std::move(inputs_); }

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
  PackInputs inputs_;
  // The inputs by member name, as indices into inputs_: a set of the names
  // themselves would hold every name a second time.
  struct MemberName {
    const PackInputs* inputs;
    std::string_view operator()(uint32_t i) const { return (*inputs)[i].memberPath(); }
  };
  lha::IndexByKey<MemberName> byName_{MemberName{&inputs_}};
  bool indexed_ = false;  // byName_ holds every input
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

PackInputs collectPackInputs(const std::vector<std::string>& operands, const Switches& switches,
                             const FileIdentity& exclude, std::vector<std::string>& notes,
                             const lha::Progress& progress, std::vector<Message>* unreadable) {
  Collector collector(exclude, notes, progress, unreadable);
  std::string itself;  // an operand that named the archive being written
  for (const std::string& operand : operands) {
    const std::optional<PatternOperand> pattern = asPattern(operand);
    // A pattern's matches in folders below keep their paths only with -x1.
    collector.beginOperand(!pattern || switches.paths || switches.recursion == 0);
    if (pattern) {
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
