// libFuzzer target: any bytes as a command text.
//
// First the parser on its own: a text either parses or fails with the
// bad-command result, and what it gives holds together (words in order inside
// the text, an unquoted word exactly its bytes, runs of words that cover the
// words once). Patterns made of the words match what they must, and the
// escaped form of a word never carries a control character or a byte that is
// not UTF-8.
//
// Then the reading verbs and "d" for real, against a small archive in a
// scratch folder: the text's verb and switches, then the archive and (for
// "e" and "x") the target folder put in by this target, quoted, then the
// text's own words as member patterns. So the grouping of words into
// patterns runs against real members, while no word of the text can name a
// file to read, write or delete. Packing verbs are not run: their names are
// paths of the machine. Any result but the internal error is acceptable; the
// report is UTF-8 without raw control characters.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "archive/archive_writer.h"
#include "base/error.h"
#include "base/progress.h"
#include "base/stream.h"
#include "command/command_result.h"
#include "command/display_text.h"
#include "command/operands.h"
#include "command/parse.h"
#include "command/pattern.h"
#include "command/verbs.h"
#include "report_checks.h"
#include "scratch_tree.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::fail;

struct Layout : fuzzsupport::ScratchLayout {
  fs::path pristine, archive;
};

void writeFixture(const fs::path& path) {
  lha::ArchiveWriter writer(path.string(), {});
  // Besides plain names: one twice, one the listing for programs cuts (its
  // escapes pass 4,096 bytes), a line separator. (A deep path made every
  // extraction ten times slower here; extract_fuzz's seeds hold deep paths.)
  for (const std::string& name :
       {std::string("a.txt"), std::string("my file.txt"), std::string("dir/b c.txt"), std::string("Dir/B.TXT"),
        std::string("日本語 名前.txt"), std::string("-dash.txt"), std::string("x?.txt"), std::string("sub/deep/*.txt"),
        std::string("config.txt"), std::string("config.txt"), "ctl" + std::string(2000, '\x01') + ".txt",
        std::string("line\xE2\x80\xA8sep.txt")}) {
    lha::Member m;
    m.path = name;
    m.mtime = 1600000000;
    m.unixMode = 0100644;
    const std::string data = "data of " + name;
    m.originalSize = data.size();
    lha::MemorySource source(data);
    writer.addFile(m, source);
  }
  lha::Member folder;
  folder.path = "sub";
  folder.mtime = 1600000000;
  folder.unixMode = 040755;
  writer.addDirectory(folder);
  writer.finish();
}

const Layout& layout() {
  static const Layout l = [] {
    Layout made{fuzzsupport::makeScratchLayout("pexra-command-fuzz"), {}, {}};
    made.pristine = made.scratch / "pristine.lzh";
    made.archive = made.cwd / "archive.lzh";
    writeFixture(made.pristine);
    return made;
  }();
  return l;
}

void checkWords(const unlha::ParsedCommand& c) {
  size_t previousEnd = 0;
  for (size_t i = 0; i < c.words.size(); ++i) {
    const unlha::Word& w = c.words[i];
    if (w.begin < previousEnd || w.begin >= w.end || w.end > c.text.size()) fail("word outside the text", c.text);
    previousEnd = w.end;
    const std::string bytes = c.text.substr(w.begin, w.end - w.begin);
    if (w.quoted ? bytes[0] != '"' || w.text.size() >= bytes.size() : w.text != bytes)
      fail("word text does not match its bytes: " + w.text, c.text);
    if (unlha::joinWords(c, i, i + 1) != w.text) fail("a single word joined is not its text", c.text);
  }
}

// A name test that accepts some runs and not others, the same way each time.
bool somehowNames(const std::string& text) {
  uint32_t h = 2166136261u;
  for (char ch : text) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  return h % 3 == 0;
}

void checkGrouping(const unlha::ParsedCommand& c) {
  const size_t n = c.words.size();
  const unlha::NameTest nothing{[](const std::string&) { return false; }, {}};
  if (unlha::splitNames(c, 0, n, nothing).size() != n)
    fail("words split differently when no run names anything", c.text);
  const unlha::NameTest some{somehowNames, {}};
  // A `continues` that always says yes must not change a run.
  const unlha::NameTest someGoingOn{somehowNames, [](const std::string&) { return true; }};
  const std::vector<std::string> names = unlha::splitNames(c, 0, n, some);
  if (names.empty() || names.size() > n) fail("runs do not cover the words", c.text);
  for (size_t first = 0; first < n; ++first) {
    const size_t end = unlha::longestRun(c, first, n, some);
    if (end <= first || end > n) fail("run outside its bounds", c.text);
    if (end > first + 1 && !somehowNames(unlha::joinWords(c, first, end))) fail("run that names nothing", c.text);
    if (unlha::longestRun(c, first, n, someGoingOn) != end) fail("an open-ended continues changed a run", c.text);
  }
}

void checkPatterns(const unlha::ParsedCommand& c) {
  const size_t n = std::min<size_t>(c.words.size(), 8);
  for (size_t i = 0; i < n; ++i) {
    const std::string& text = c.words[i].text;
    const unlha::Pattern pattern(text);
    if (!unlha::hasWildcard(text) && !pattern.matches(text)) fail("a plain pattern misses itself: " + text, c.text);
    if (pattern.matchesEverything() && !pattern.matches("")) fail("an all-pattern misses the empty name", c.text);
    for (size_t k = 0; k < n; ++k) pattern.matches(c.words[k].text);
    (void)unlha::lacksExtension(text);
    if (!fuzzsupport::cleanUtf8(unlha::escapeControls(text))) fail("escaped word not clean UTF-8: " + text, c.text);
  }
}

// The text with the archive (and the target folder) put in after its switches.
std::string withFixedOperands(const unlha::ParsedCommand& c, const Layout& l) {
  const bool extracting = c.verb == unlha::Verb::Extract || c.verb == unlha::Verb::ExtractWithPaths;
  const size_t operandsAt = c.words.front().begin;
  std::string text = c.text.substr(0, operandsAt) + " \"" + l.archive.string() + "\" ";
  if (extracting) text += "\"" + l.out.string() + "/\" ";
  return text + c.text.substr(operandsAt);
}

void runAgainstFixture(const unlha::ParsedCommand& c) {
  if (c.verb == unlha::Verb::Add || c.verb == unlha::Verb::Update) return;
  const Layout& l = layout();
  fs::copy_file(l.pristine, l.archive, fs::copy_options::overwrite_existing);
  const std::string text = withFixedOperands(c, l);
  lha::Progress progress;  // never cancelled: every command runs to its end
  const unlha::Outcome outcome = unlha::runCommand(text, progress);
  const std::string report = text + "\n→ " + std::to_string(outcome.code) + "\n" + outcome.report;
  if (outcome.code < unlha::kOk || outcome.code > unlha::kOverwritten) fail("result out of range", report);
  if (outcome.code == unlha::kInternal) fail("internal error", report);
  fuzzsupport::checkReport(outcome.report, report);
  if (fuzzsupport::namesIn(l.scratch) != std::set<std::string>{"pristine.lzh", "cwd"})
    fail("something written beside the scratch folder", report);
  const std::set<std::string> cwd = fuzzsupport::namesIn(l.cwd);
  if (cwd != std::set<std::string>{"archive.lzh", "out"}) fail("something written in the working folder", report);
  fuzzsupport::checkTree(l.out, report);
  fuzzsupport::emptyFolder(l.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  unlha::ParsedCommand command;
  try {
    command = unlha::parseCommand(text);
  } catch (const unlha::CommandError& e) {
    if (e.code() != unlha::kBadCommand) fail("parse failed with result " + std::to_string(e.code()), text);
    if (!fuzzsupport::cleanUtf8(e.what())) fail("parse message not clean UTF-8", e.what());
    return 0;
  }
  checkWords(command);
  checkGrouping(command);
  checkPatterns(command);
  runAgainstFixture(command);
  return 0;
}
