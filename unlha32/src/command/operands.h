// What a command's words name, resolved once before its verb runs: the
// archive, the target folder of e and x, and the names after them (the files
// and folders to pack, or the member patterns). The verbs work from the
// resolved command and never read the words again.
//
// Unquoted, a run of words joined by single blanks is one name when it names
// something (a file to pack, a member of the archive, the archive itself);
// the longest such run wins; otherwise a word is a name. A quoted word is
// always one name by itself.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "command/parse.h"
#include "format/member.h"

namespace unlha {

struct ResolvedCommand {
  Verb verb = Verb::List;
  Switches switches;
  // u, a: the archive to write (with ".lzh" where it has no extension);
  // the others: the archive found to read.
  std::string archive;
  // e, x: the target folder as written ("." when none is given).
  std::string target = ".";
  // u, a: the names to pack; the others: the member patterns.
  std::vector<std::string> names;
  std::string namesText;  // the names as written, for the report
  // Every header of the archive, when grouping the words read them whole.
  std::optional<std::vector<lha::Member>> headers;
};

// Throws CommandError: kArchiveNotFound or kReadError when the archive to
// read is not there, kBadCommand when u, a or d have no names.
// The headers read to group the words hear a cancel in `progress`.
ResolvedCommand resolveCommand(const ParsedCommand& command, const lha::Progress& progress);

// The archive to read: the name as given when that is a file, otherwise the
// name with ".lzh" when it has no extension. Names are taken exactly.
std::optional<std::string> findArchive(const std::string& name);

// The archive to write: the name with ".lzh" when it has no extension and
// names no device, FIFO or socket.
std::string archiveToWrite(const std::string& name);

// True for a name whose last component has no extension (no "." after its
// first character).
bool lacksExtension(const std::string& name);

// The grouping of words into names.
//
// The names of words[first, last) as one name: the command text from the
// first word's start to the last word's end, so the blanks between them are
// those the caller wrote. A single word gives its own text (quotes removed);
// no words give "".
std::string joinWords(const ParsedCommand& command, size_t first, size_t last);

// What decides the runs: `names` tells whether a text names something;
// `continues`, when given, whether some name starts with the text followed
// by a blank. A run stops growing as soon as `continues` says no, so a long
// list of single names costs one test each, not one per longer run.
struct NameTest {
  std::function<bool(const std::string&)> names;
  std::function<bool(const std::string&)> continues;
};

// The end of the longest run of words starting at `first` (and ending at or
// before `limit`) that `test.names` accepts; first + 1 when none does. A
// quoted word is never part of a longer run.
size_t longestRun(const ParsedCommand& command, size_t first, size_t limit, const NameTest& test);

// Groups words[first, last) into names by longestRun.
std::vector<std::string> splitNames(const ParsedCommand& command, size_t first, size_t last, const NameTest& test);

}  // namespace unlha
