// One function per verb, given the command resolved (command/operands.h);
// each returns its report and result and throws CommandError for a failure
// that ends it early. Each counts its bytes into
// `progress` and stops soon after the caller cancelled it.
#pragma once

#include <string>

#include "base/progress.h"
#include "command/command_result.h"
#include "command/operands.h"

namespace unlha {

struct Outcome {
  Result code = kOk;
  std::string report;
};

Outcome runPack(const ResolvedCommand& command, lha::Progress& progress);     // u, a
Outcome runExtract(const ResolvedCommand& command, lha::Progress& progress);  // e, x
Outcome runList(const ResolvedCommand& command, lha::Progress& progress);     // l
Outcome runTest(const ResolvedCommand& command, lha::Progress& progress);     // t
Outcome runDelete(const ResolvedCommand& command, lha::Progress& progress);   // d
Outcome runPrint(const ResolvedCommand& command, lha::Progress& progress);    // p

// Parses and runs a whole command text; catches every failure. A command
// that did not succeed once it was cancelled ends as kCancelled.
Outcome runCommand(const std::string& text, lha::Progress& progress);

}  // namespace unlha
