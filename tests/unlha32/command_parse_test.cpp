// The command text: verbs, switches, quoting, and the grouping of words into
// names by what exists.
#include <gtest/gtest.h>

#include <set>

#include "command/command_result.h"
#include "command/operands.h"
#include "command/parse.h"

namespace {

using unlha::ParsedCommand;
using unlha::Verb;

// One row pairs a command text with the values its parse must give. A switch that the text leaves
// out shows its default: recursion 0, paths off, method -lh5- and header level 2.
struct SwitchCase {
  const char* text;
  Verb verb;
  int recursion;
  bool paths;
  const char* method;
  int level;
};

TEST(CommandParse, VerbsAndSwitchesCombinedOrApart) {
  // Switches may share one dash: "-r2x1lh0h0" is read as r2, x1, lh0 and h0, giving recursion 2,
  // paths on, -lh0- and level 0. Verb and switch letters ignore case, the method may carry its
  // closing dash ("-lh7-"), and where a switch is repeated the later one wins, so "-x1 -x0" leaves
  // paths off.
  const SwitchCase cases[] = {
      {"u a b", Verb::Update, 0, false, "-lh5-", 2},
      {"u -r2x1 a b", Verb::Update, 2, true, "-lh5-", 2},
      {"u -r2 -x1 a b", Verb::Update, 2, true, "-lh5-", 2},
      {"a -r1 a b", Verb::Add, 1, false, "-lh5-", 2},
      {"e -x1 a.lzh out/ *.*", Verb::Extract, 0, true, "-lh5-", 2},
      {"x a.lzh", Verb::ExtractWithPaths, 0, false, "-lh5-", 2},
      {"l a.lzh", Verb::List, 0, false, "-lh5-", 2},
      {"t a.lzh", Verb::Test, 0, false, "-lh5-", 2},
      {"d a.lzh b", Verb::Delete, 0, false, "-lh5-", 2},
      {"u -lh6 a b", Verb::Update, 0, false, "-lh6-", 2},
      {"u -lh7- -h1 a b", Verb::Update, 0, false, "-lh7-", 1},
      {"u -r2x1lh0h0 a b", Verb::Update, 2, true, "-lh0-", 0},
      {"U -R2X1 a b", Verb::Update, 2, true, "-lh5-", 2},
      {"u -x1 -x0 a b", Verb::Update, 0, false, "-lh5-", 2},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedCommand command = unlha::parseCommand(c.text);
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.switches.recursion, c.recursion);
    EXPECT_EQ(command.switches.paths, c.paths);
    EXPECT_EQ(command.switches.method, c.method);
    EXPECT_EQ(command.switches.headerLevel, c.level);
  }
}

// A thread count of 0 means that no -j was given, which is why "-j0" itself is refused. Accepted
// counts run from 1 to 1024, and both ends are covered. The switches also combine behind one dash:
// "-lh7b1j8" gives best mode and 8 threads.
TEST(CommandParse, BestModeAndThreadCount) {
  struct Case {
    const char* text;
    bool best;
    unsigned threads;
  };
  const Case cases[] = {
      {"a x.lzh f", false, 0},        {"a -b1 x.lzh f", true, 0},        {"a -b1 -b0 x.lzh f", false, 0},
      {"a -j1 x.lzh f", false, 1},    {"a -J16 x.lzh f", false, 16},     {"a -lh7b1j8 x.lzh f", true, 8},
      {"a -j3b1r1 x.lzh f", true, 3}, {"a -j1024 x.lzh f", false, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedCommand command = unlha::parseCommand(c.text);
    EXPECT_EQ(command.switches.best, c.best);
    EXPECT_EQ(command.switches.threads, c.threads);
  }
  // Values outside the range and missing values must both throw. The last count does not fit in 32
  // bits, so it has to be refused and not wrapped round to some smaller number.
  for (const char* bad : {"a -b2 x f", "a -b x f", "a -j x f", "a -j0 x f", "a -j1025 x f", "a -j99999999999 x f"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(unlha::parseCommand(bad), unlha::CommandError);
  }
}

TEST(CommandParse, BadCommandsAreRefusedNeverGuessed) {
  // The rows cover blank text, unknown or doubled verbs, missing names, unknown switches, values
  // out of range or absent, a lone dash, an unclosed quote and a quoted verb. In "-r2y1" a good
  // switch comes before the bad one, and the whole command must still fail.
  const char* cases[] = {
      "",          "   ",        "q a.lzh",   "uu a b",  "u",        "u -r2x1", "u -z a b",  "u -r3 a b",
      "u -x2 a b", "u -lh4 a b", "u -h3 a b", "u - a b", "e -x a b", "u \"a b", "\"u\" a b", "u -r2y1 a b",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      unlha::parseCommand(text);
      // Reached only when the parser returns normally. An exception of another type is not caught
      // below, so it fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const unlha::CommandError& e) {
      EXPECT_EQ(e.code(), unlha::kBadCommand);
      EXPECT_NE(std::string(e.what()).find("コマンドが正しくありません"), std::string::npos);
    }
  }
}

TEST(CommandParse, QuotesMakeOneWordAndBlanksAreKeptInRuns) {
  const ParsedCommand command = unlha::parseCommand("u \"/tmp/my docs/a\" /tmp/my  docs/b.txt \"\" c\"d");
  // The verb is not counted as a word. The unquoted path with blanks gives two words here,
  // "/tmp/my" and "docs/b.txt", because parsing alone does not join them.
  ASSERT_EQ(command.words.size(), 5u);
  EXPECT_EQ(command.words[0].text, "/tmp/my docs/a");
  EXPECT_TRUE(command.words[0].quoted);
  // A run keeps the blanks exactly as written between its words.
  EXPECT_EQ(unlha::joinWords(command, 1, 3), "/tmp/my  docs/b.txt");
  // An empty pair of quotes still makes a word. Dropping it would shift the index of every word
  // after it.
  EXPECT_EQ(command.words[3].text, "");
  EXPECT_TRUE(command.words[3].quoted);
  // A quote inside a word that did not start with one is an ordinary character.
  EXPECT_EQ(command.words[4].text, "c\"d");
  EXPECT_FALSE(command.words[4].quoted);

  // A word that opened with a quote may close and reopen its quoting without ending: "my " plus
  // docs plus "/a b" is one word.
  const ParsedCommand pieces = unlha::parseCommand("l \"my \"docs\"/a b\"");
  ASSERT_EQ(pieces.words.size(), 1u);
  EXPECT_EQ(pieces.words[0].text, "my docs/a b");

  // Inside quotes, a doubled quote is one quote of the name.
  const ParsedCommand escaped = unlha::parseCommand("l \"say \"\"hi\"\".lzh\" \"\"\"\" \"a\"\"\"");
  ASSERT_EQ(escaped.words.size(), 3u);
  EXPECT_EQ(escaped.words[0].text, "say \"hi\".lzh");
  // Four quotes in a row are an opening quote, a doubled one that stands for a single character,
  // and a closing one.
  EXPECT_EQ(escaped.words[1].text, "\"");
  EXPECT_EQ(escaped.words[2].text, "a\"");

  // The double dash ends the switches and is not kept as a word, so a name starting with a dash
  // can follow it.
  const ParsedCommand dash = unlha::parseCommand("l -- -odd.lzh");
  ASSERT_EQ(dash.words.size(), 1u);
  EXPECT_EQ(dash.words[0].text, "-odd.lzh");
}

TEST(CommandParse, LongestExistingRunOfWordsIsOneName) {
  const std::set<std::string> existing = {"/home/u/my docs/a.lzh", "/home/u/my", "/home/u/my docs", "/home/u/a b c"};
  const unlha::NameTest names{[&](const std::string& name) { return existing.count(name) > 0; }, {}};

  const ParsedCommand e = unlha::parseCommand("e -x1 /home/u/my docs/a.lzh /home/u/my out/ *.*");
  // The answer is a count of words, not an index. "/home/u/my" exists by itself, yet the run grows
  // to "/home/u/my docs/a.lzh" because the longest existing name wins.
  EXPECT_EQ(unlha::longestRun(e, 0, e.words.size(), names), 2u);

  const ParsedCommand u = unlha::parseCommand("u x /home/u/a b c /home/u/my docs nothing here");
  // Grouping starts at word 1, past "x". "/home/u/a" and "/home/u/a b" do not exist, so the search
  // has to look beyond failed lengths to reach "/home/u/a b c". Words that form no existing name
  // come out singly.
  const std::vector<std::string> split = unlha::splitNames(u, 1, u.words.size(), names);
  EXPECT_EQ(split, (std::vector<std::string>{"/home/u/a b c", "/home/u/my docs", "nothing", "here"}));

  // A quoted word stands alone even where a longer run would exist.
  const ParsedCommand q = unlha::parseCommand("l \"/home/u/my\" docs/a.lzh");
  EXPECT_EQ(unlha::longestRun(q, 0, q.words.size(), names), 1u);
}

TEST(CommandParse, RunsStopGrowingWhereNoNameContinuesThem) {
  // "a b c d" exists, but nothing starts with "a b " here: the run ends at "a".
  std::vector<std::string> asked;
  // The first callable tells whether a name exists and logs each question. The second tells
  // whether a longer name could continue the text; it says yes to "a" only, so growth gets as far
  // as "a b" and stops there.
  const unlha::NameTest test{[&](const std::string& name) {
                               asked.push_back(name);
                               return name == "a b c d" || name == "a b";
                             },
                             [](const std::string& text) { return text == "a"; }};
  const ParsedCommand command = unlha::parseCommand("u x a b c d e");
  EXPECT_EQ(unlha::splitNames(command, 1, command.words.size(), test),
            (std::vector<std::string>{"a b", "c", "d", "e"}));
  // The log would show a wasted lookup: "a b c" if the run grew too far, or "c" if a single word
  // were tested.
  EXPECT_EQ(asked, (std::vector<std::string>{"a b"}));  // one test per name grown, none for single words
}

TEST(CommandParse, ExtensionRule) {
  // Only the last path component counts, so the dot in "my.dir" is ignored, and a leading dot as
  // in ".profile" starts no extension.
  EXPECT_TRUE(unlha::lacksExtension("/home/u/data"));
  EXPECT_TRUE(unlha::lacksExtension("/home/u/my.dir/data"));
  EXPECT_TRUE(unlha::lacksExtension(".profile"));
  EXPECT_FALSE(unlha::lacksExtension("/home/u/memo.lzh"));
  EXPECT_FALSE(unlha::lacksExtension("a.tar"));
}

}  // namespace
