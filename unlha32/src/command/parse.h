// The command text: VERB [SWITCHES] ARCHIVE [OPERANDS], words separated by
// blanks.
//
// parseCommand() reads the verb and the switches and cuts the rest into words
// (quotes removed). Which runs of those words form one name depends on what
// exists; command/operands.h groups them, once, before the verb runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/names.h"

namespace unlha {

enum class Verb { Update, Add, Extract, ExtractWithPaths, List, Test, Delete, Print };

struct Switches {
  int recursion = 0;             // -r0, -r1 (into folders), -r2 (and folder entries)
  bool paths = false;            // -x1: relative paths kept when packing, restored when extracting
  std::string method = "-lh5-";  // -lh0, -lh5, -lh6, -lh7 (a final "-" may follow)
  int headerLevel = 2;           // -h0, -h1, -h2
  bool best = false;             // -b1: the smallest output, slower; -b0: the default
  unsigned threads = 0;          // -j<N>: at most N threads at work; 0 follows the machine
  bool salvage = false;          // -s1: read on past damage from the next valid header
  bool exactNames = false;       // -p1: member names are whole stored paths, exactly, without wildcards
  bool fields = false;           // -f1: `l` lists for programs, tab-separated fields (listing_fields.h)
  bool overwriteNewer = false;   // -o1: e and x replace files on disk that are newer than the member
  lha::NameEncoding nameEncoding = lha::NameEncoding::Auto;  // -n<encoding>: of the archive's names (names.md)
};

struct Word {
  std::string text;     // quotes removed
  bool quoted = false;  // written in double quotes: one name by itself
  size_t begin = 0;     // where the word starts and ends in the command text
  size_t end = 0;
};

struct ParsedCommand {
  Verb verb = Verb::List;
  Switches switches;
  std::string text;         // the whole command text
  std::vector<Word> words;  // the words after the switches
};

// Throws CommandError(kBadCommand) for an unknown verb or switch, an
// unclosed quote, or a missing archive.
ParsedCommand parseCommand(std::string_view text);

}  // namespace unlha
