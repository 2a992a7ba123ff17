// Words are separated by blanks (spaces and tabs). A word that starts with a
// double quote runs to the closing quote, blanks and all; further quoted or
// plain pieces may follow it without a blank ("my "docs"/a" is one word).
// Inside quotes, two double quotes stand for one ("say ""hi"".txt" is the
// name say "hi".txt). A quote inside a word that did not start with one is an
// ordinary character, so names that hold quotes pass through.
#include "command/parse.h"

#include "command/command_result.h"
#include "command/display_text.h"

namespace unlha {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A word quoted in a report is shortened to this many bytes, so that the
// report's first line stays short.
constexpr size_t kWordInReport = 40;

[[noreturn]] void badCommand(const std::string& message) {
  throw CommandError(kBadCommand, {"コマンドが正しくありません: " + message, "", ""});
}

std::vector<Word> splitWords(std::string_view text) {
  std::vector<Word> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    Word word;
    word.begin = pos;
    word.quoted = text[pos] == '"';
    bool inQuotes = false;
    while (pos < text.size() && (inQuotes || !isBlank(text[pos]))) {
      if (word.quoted && text[pos] == '"') {
        if (inQuotes && pos + 1 < text.size() && text[pos + 1] == '"') {
          word.text += '"';
          ++pos;
        } else {
          inQuotes = !inQuotes;
        }
      } else {
        word.text += text[pos];
      }
      ++pos;
    }
    if (inQuotes) badCommand("引用符 \" が閉じていません");
    word.end = pos;
    words.push_back(std::move(word));
  }
  return words;
}

Verb parseVerb(const std::string& word) {
  if (word == "u" || word == "U") return Verb::Update;
  if (word == "a" || word == "A") return Verb::Add;
  if (word == "e" || word == "E") return Verb::Extract;
  if (word == "x" || word == "X") return Verb::ExtractWithPaths;
  if (word == "l" || word == "L") return Verb::List;
  if (word == "t" || word == "T") return Verb::Test;
  if (word == "d" || word == "D") return Verb::Delete;
  if (word == "p" || word == "P") return Verb::Print;
  badCommand("不明なコマンド「" + shortenMiddle(word, kWordInReport) + "」");
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// One switch word after its "-": items one after another, "r2x1lh6h1".
void parseSwitchWord(const std::string& word, Switches& switches) {
  const std::string unknown = "不明なスイッチ「" + shortenMiddle(word, kWordInReport) + "」";
  size_t pos = 1;
  if (pos >= word.size()) badCommand(unknown);
  const auto digit = [&](char low, char high) {
    if (pos >= word.size() || word[pos] < low || word[pos] > high) badCommand(unknown);
    return word[pos++] - '0';
  };
  while (pos < word.size()) {
    const char item = lower(word[pos++]);
    if (item == 'r') {
      switches.recursion = digit('0', '2');
    } else if (item == 'x') {
      switches.paths = digit('0', '1') == 1;
    } else if (item == 'h') {
      switches.headerLevel = digit('0', '2');
    } else if (item == 'b') {
      switches.best = digit('0', '1') == 1;
    } else if (item == 's') {
      switches.salvage = digit('0', '1') == 1;
    } else if (item == 'p') {
      switches.exactNames = digit('0', '1') == 1;
    } else if (item == 'f') {
      switches.fields = digit('0', '1') == 1;
    } else if (item == 'o') {
      switches.overwriteNewer = digit('0', '1') == 1;
    } else if (item == 'j') {
      // -j<N>, N from 1 to kMaxThreads.
      constexpr unsigned kMaxThreads = 1024;
      unsigned n = 0;
      const size_t first = pos;
      while (pos < word.size() && word[pos] >= '0' && word[pos] <= '9' && n <= kMaxThreads)
        n = n * 10 + static_cast<unsigned>(word[pos++] - '0');
      if (pos == first || n == 0 || n > kMaxThreads) badCommand(unknown);
      switches.threads = n;
    } else if (item == 'n') {
      // -n<encoding> takes the rest of the word: encodings have letters,
      // digits and "-" in their names.
      const auto encoding = lha::nameEncodingNamed(std::string_view(word).substr(pos));
      if (!encoding) badCommand(unknown);
      switches.nameEncoding = *encoding;
      pos = word.size();
    } else if (item == 'l' && pos < word.size() && lower(word[pos]) == 'h') {
      ++pos;
      const int method = pos < word.size() ? word[pos] - '0' : -1;
      if (method != 0 && method != 5 && method != 6 && method != 7) badCommand(unknown);
      ++pos;
      switches.method = "-lh" + std::to_string(method) + "-";
      if (pos < word.size() && word[pos] == '-') ++pos;
    } else {
      badCommand(unknown);
    }
  }
}

}  // namespace

ParsedCommand parseCommand(std::string_view text) {
  ParsedCommand command;
  command.text = std::string(text);
  std::vector<Word> words = splitWords(text);
  if (words.empty()) badCommand("空のコマンドです");
  if (words[0].quoted) badCommand("不明なコマンド「" + shortenMiddle(words[0].text, kWordInReport) + "」");
  command.verb = parseVerb(words[0].text);
  size_t next = 1;
  for (; next < words.size(); ++next) {
    const Word& word = words[next];
    if (word.quoted || word.text.empty() || word.text[0] != '-') break;
    if (word.text == "--") {  // ends the switches: a name may then start with "-"
      ++next;
      break;
    }
    parseSwitchWord(word.text, command.switches);
  }
  if (next >= words.size()) badCommand("書庫の名前がありません");
  command.words.assign(words.begin() + static_cast<std::ptrdiff_t>(next), words.end());
  return command;
}

}  // namespace unlha
