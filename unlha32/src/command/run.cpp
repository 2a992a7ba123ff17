// The dispatcher, and the one place where failures become results: every
// exception of the layers below ends here as a code and a message.
#include <new>

#include "base/error.h"
#include "command/messages.h"
#include "command/verbs.h"

namespace unlha {

Outcome runCommand(const std::string& text) {
  try {
    const ParsedCommand command = parseCommand(text);
    switch (command.verb) {
      case Verb::Update:
      case Verb::Add:
        return runPack(command);
      case Verb::Extract:
      case Verb::ExtractWithPaths:
        return runExtract(command);
      case Verb::List:
        return runList(command);
      case Verb::Test:
        return runTest(command);
      case Verb::Delete:
        return runDelete(command);
    }
    return {kBadCommand, "コマンドが正しくありません\n"};
  } catch (const CommandError& e) {
    return {e.code(), e.message().text(kFirstLineBytes) + "\n"};
  } catch (const lha::Error& e) {
    return {resultOf(e), messageOf(e).text(kFirstLineBytes) + "\n"};
  } catch (const std::bad_alloc&) {
    return {kInternal, "メモリが足りません\n"};
  } catch (...) {
    // A failure of our own code, never of the input: its text is for a
    // developer, not for the report.
    return {kInternal, "内部エラーです\n"};
  }
}

}  // namespace unlha
