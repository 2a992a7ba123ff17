// Running the independent LHA tools (lhasa's lha, 7zz, bsdtar) on archives
// the engine wrote or read: a command with its output captured, without a
// shell in between.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct CommandOutput {
  int status = -1;     // exit status; -1 when it could not run or was killed
  std::string output;  // standard output and standard error together
};

// Runs argv[0] (looked up in PATH) with the arguments, in `cwd` when given.
CommandOutput runCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});

// True when `tool` is an executable in PATH.
bool haveTool(const std::string& tool);

}  // namespace testsupport
