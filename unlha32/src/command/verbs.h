// One function per verb; each returns its report and result and throws
// CommandError for a failure that ends it early.
#pragma once

#include <string>

#include "base/command_result.h"
#include "command/parse.h"

namespace unlha {

struct Outcome {
  Result code = kOk;
  std::string report;
};

Outcome runPack(const ParsedCommand& command);     // u, a
Outcome runExtract(const ParsedCommand& command);  // e, x
Outcome runList(const ParsedCommand& command);     // l
Outcome runTest(const ParsedCommand& command);     // t
Outcome runDelete(const ParsedCommand& command);   // d

// Parses and runs a whole command text; catches every failure.
Outcome runCommand(const std::string& text);

}  // namespace unlha
