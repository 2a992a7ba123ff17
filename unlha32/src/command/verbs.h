// One function per verb; each returns its report and result and throws
// CommandError for a failure that ends it early. Each counts its bytes into
// `progress` and stops soon after the caller cancelled it.
#pragma once

#include <string>

#include "command/command_result.h"
#include "base/progress.h"
#include "command/parse.h"

namespace unlha {

struct Outcome {
  Result code = kOk;
  std::string report;
};

Outcome runPack(const ParsedCommand& command, lha::Progress& progress);     // u, a
Outcome runExtract(const ParsedCommand& command, lha::Progress& progress);  // e, x
Outcome runList(const ParsedCommand& command, lha::Progress& progress);     // l
Outcome runTest(const ParsedCommand& command, lha::Progress& progress);     // t
Outcome runDelete(const ParsedCommand& command, lha::Progress& progress);   // d

// Parses and runs a whole command text; catches every failure. A command
// that did not succeed once it was cancelled ends as kCancelled.
Outcome runCommand(const std::string& text, lha::Progress& progress);

}  // namespace unlha
