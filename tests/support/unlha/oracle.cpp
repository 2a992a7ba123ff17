// runCommand(): fork, exec, read the pipe, wait.
#include "unlha/oracle.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace testsupport {

CommandOutput runCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  CommandOutput result;
  int fds[2];
  if (argv.empty() || pipe(fds) != 0) return result;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // Both streams share the one pipe, so the output keeps the order in which the child wrote it.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and unflushed stdio buffers copied from the test process. The
    // caller sees 127 as the status when exec fails, and 126 when chdir does.
    _exit(127);
  }
  // While the parent held this end open, the read loop would never see end of file.
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after draining, since a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool haveTool(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace testsupport
