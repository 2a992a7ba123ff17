// What a packing command's operands stand for: the files, folders and links
// to store, each with the member name it gets.
//
//   file or link           its own name
//   folder                 its whole tree under its own name, folder entries
//                          included
//   pattern "dir/*.txt"    the matching entries of dir; with -r1/-r2 also
//                          those of every folder below; -r2 stores the
//                          folders as entries too, so empty ones survive
//
// Without -x1 the member name of a pattern's match is its file name alone;
// with -x1 its path relative to the pattern's folder. Names are taken exactly
// as given; patterns match ignoring letter case.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/progress.h"
#include "base/string_arena.h"
#include "command/message.h"
#include "command/parse.h"
#include "format/member.h"
#include "fs/resolve.h"

namespace unlha {

// What packing keeps of an input's status. Files are looked at again when
// they are packed; this is what the plan needs before that.
struct InputStatus {
  uint64_t size = 0;
  int64_t mtime = 0;
  uint32_t mode = 0;

  static InputStatus of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtime), static_cast<uint32_t>(st.st_mode)};
  }
};

// One input to store. A tree of a million files makes a million of these,
// so each is 32 bytes and its texts live in the list's arena: the member
// name, and a link's target. The path on disk is mostly a folder's path
// followed by the member name ("./src/" and "dir/a.txt"), and the list keeps
// each such folder once (PackInputs::diskPath); else the whole path is kept
// before the name.
class PackInput {
 public:
  const char* memberPath() const;  // the name to store, "/" separated
  const char* linkTarget() const;  // a link's target; "" for the others
  lha::MemberKind kind() const { return static_cast<lha::MemberKind>(flags_ & kKindBits); }
  InputStatus status() const { return {size_, mtime_, mode_}; }

 private:
  friend class PackInputs;
  static constexpr uint8_t kKindBits = 3;
  static constexpr uint8_t kMemberApart = 4;  // the whole path on disk comes first, then the member name
  static constexpr uint8_t kLink = 8;         // a link's target follows

  const char* text_ = nullptr;
  uint64_t size_ = 0;
  int64_t mtime_ = 0;
  uint32_t folder_ = 0;  // the path on disk before the member name: PackInputs::folders_
  uint16_t mode_ = 0;
  uint8_t flags_ = 0;
};

// The inputs in the order they are stored.
class PackInputs {
 public:
  void add(const std::string& diskPath, const std::string& memberPath, lha::MemberKind kind,
           const std::string& linkTarget, const InputStatus& status);
  void removeLast() { inputs_.pop_back(); }

  size_t size() const { return inputs_.size(); }
  bool empty() const { return inputs_.empty(); }
  const PackInput& operator[](size_t i) const { return inputs_[i]; }
  // Where to read the input.
  std::string diskPath(const PackInput& input) const;

 private:
  lha::StringArena texts_;
  std::deque<PackInput> inputs_;      // grows without moving what it holds
  std::vector<std::string> folders_;  // the paths on disk before member names, each once
  std::unordered_map<std::string, uint32_t> folderIndex_;
};

// Throws CommandError: kNoMatch when an operand names or matches nothing,
// kReadError when a folder cannot be read, kDuplicateName when two different
// files would get one member name (names that differ only in case are two
// names). The walk hears a cancel in `progress` at every entry. With
// `unreadable`, a folder, link or entry inside a tree that cannot be read is
// passed over and told there instead of thrown.
PackInputs collectPackInputs(const std::vector<std::string>& operands, const Switches& switches,
                             const FileIdentity& exclude, std::vector<std::string>& notes,
                             const lha::Progress& progress, std::vector<Message>* unreadable = nullptr);

// True when `name` names an existing entry or is a pattern whose folder
// holds a match: the test for grouping the words of a packing command.
bool namesPackInput(const std::string& name);

}  // namespace unlha
