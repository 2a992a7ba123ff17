// Running another program from a test (lhasa's lha, 7zz, bsdtar, our own
// unlha tool): its output captured, without a shell in between.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool could not run or was killed
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv[0] (searched in PATH) with the arguments, in `workdir` when given,
// with the C.UTF-8 locale. Standard input is empty. Standard output is kept
// apart from standard error, so that it can carry a member's bytes.
ToolRun runTool(const std::vector<std::string>& argv, const std::filesystem::path& workdir = {});

// True when `tool` is an executable in PATH.
bool haveTool(const std::string& tool);

}  // namespace testsupport
