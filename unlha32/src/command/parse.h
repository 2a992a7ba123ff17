// The command text: VERB [SWITCHES] ARCHIVE [OPERANDS], words separated by
// blanks.
//
// Parsing has two stages. parseCommand() reads the verb and the switches and
// cuts the rest into words (quotes removed). Which runs of those words form
// one name depends on what exists, so the verbs group them afterwards with
// longestRun() and splitNames(), given a test for "names something".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace unlha {

enum class Verb { Update, Add, Extract, ExtractWithPaths, List, Test, Delete };

struct Switches {
  int recursion = 0;             // -r0, -r1 (into folders), -r2 (and folder entries)
  bool paths = false;            // -x1: relative paths kept when packing, restored when extracting
  std::string method = "-lh5-";  // -lh0, -lh5, -lh6, -lh7 (a final "-" may follow)
  int headerLevel = 2;           // -h0, -h1, -h2
  bool best = false;             // -b1: the smallest output, slower; -b0: the default
  unsigned threads = 0;          // -j<N>: at most N threads at work; 0 follows the machine
  bool salvage = false;          // -s1: read on past damage from the next valid header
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

// True for a name whose last component has no extension (no "." after its
// first character).
bool lacksExtension(const std::string& name);

}  // namespace unlha
