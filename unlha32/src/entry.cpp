// The library's C entry point. Everything the command layer does happens
// behind this one function; no exception crosses it, whatever happens below.
#include "unlha32.h"

#include <new>
#include <string>

#include "command/output_buffer.h"
#include "command/verbs.h"

extern "C" __attribute__((visibility("default"))) int32_t Unlha(int32_t /*hwnd*/, const char* command,
                                                                 char* output, int32_t size) {
  try {
    if (output != nullptr && size > 0) output[0] = '\0';
    if (command == nullptr) {
      unlha::writeOutput("コマンドが正しくありません: コマンドがありません\n", output, size);
      return UNLHA_E_BAD_COMMAND;
    }
    const unlha::Outcome outcome = unlha::runCommand(command);
    unlha::writeOutput(outcome.report, output, size);
    return outcome.code;
  } catch (...) {
    // Only running out of memory while building the report can get here.
    unlha::writeOutput("メモリが足りません\n", output, size);
    return UNLHA_E_INTERNAL;
  }
}
