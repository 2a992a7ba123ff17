// The dispatcher, and the one place where failures become results: every
// exception of the layers below ends here as a code and a message.
#include <new>

#include "base/error.h"
#include "command/messages.h"
#include "command/verbs.h"

namespace unlha {

namespace {

Outcome runVerb(const std::string& text, lha::Progress& progress) {
  try {
    const ResolvedCommand command = resolveCommand(parseCommand(text), progress);
    switch (command.verb) {
      case Verb::Update:
      case Verb::Add: return runPack(command, progress);
      case Verb::Extract:
      case Verb::ExtractWithPaths: return runExtract(command, progress);
      case Verb::List: return runList(command, progress);
      case Verb::Test: return runTest(command, progress);
      case Verb::Delete: return runDelete(command, progress);
      case Verb::Print: return runPrint(command, progress);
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

}  // namespace

Outcome runCommand(const std::string& text, lha::Progress& progress) {
  Outcome outcome = runVerb(text, progress);
  // What failed after a cancel failed because of it; a command that got done
  // before it noticed the cancel stays done.
  if (outcome.code != kOk && progress.cancelled()) return {kCancelled, "キャンセルしました。\n"};
  return outcome;
}

}  // namespace unlha
