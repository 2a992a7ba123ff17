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
#include <string>
#include <vector>

#include "base/progress.h"
#include "command/message.h"
#include "command/parse.h"
#include "format/member.h"
#include "fs/resolve.h"

namespace unlha {

// What packing keeps of an input's status: a tree of a million files holds
// one per file, and a whole struct stat is several times this size.
struct InputStatus {
  uint64_t size = 0;
  int64_t mtime = 0;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;

  static InputStatus of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtime), st.st_dev, st.st_ino, st.st_mode};
  }
};

struct PackInput {
  std::string diskPath;    // where to read it
  std::string memberPath;  // the name to store, "/" separated
  lha::MemberKind kind = lha::MemberKind::File;
  std::string linkTarget;
  InputStatus status;
};

// Throws CommandError: kNoMatch when an operand names or matches nothing,
// kReadError when a folder cannot be read, kDuplicateName when two different
// files would get one member name (names that differ only in case are two
// names). The walk hears a cancel in `progress` at every entry. With
// `unreadable`, a folder, link or entry inside a tree that cannot be read is
// passed over and told there instead of thrown.
std::vector<PackInput> collectPackInputs(const std::vector<std::string>& operands, const Switches& switches,
                                         const FileIdentity& exclude, std::vector<std::string>& notes,
                                         const lha::Progress& progress, std::vector<Message>* unreadable = nullptr);

// True when `name` names an existing entry or is a pattern whose folder
// holds a match: the test for grouping the words of a packing command.
bool namesPackInput(const std::string& name);

}  // namespace unlha
