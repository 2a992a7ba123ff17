// runTool(): fork, exec, drain both pipes, wait.
#include "unlha/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace testsupport {

ToolRun runTool(const std::vector<std::string>& argv, const std::filesystem::path& workdir) {
  ToolRun run;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the tool; the copies dup2() makes on 1 and 2
  // do not inherit the flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which outlive the exec.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string dir = workdir.string();

  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    setenv("LC_ALL", "C.UTF-8", 1);
    execvp(args[0], args.data());
    // _exit() skips the exit handlers and buffered output inherited from the test. A failed chdir
    // or exec therefore shows up as exit status 127.
    _exit(127);
  }
  // While the parent held a write end, read() would never report the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
  }
  // Both pipes are drained together so that a tool writing much to one of
  // them never blocks while we wait on the other.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll() ignores negative descriptors and clears their revents, so a finished pipe is
        // skipped from here on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // The tool is reaped only after both pipes have ended, so it cannot be stuck on a full pipe
  // here.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// An unset PATH falls back to the two usual folders, and empty entries are skipped.
bool haveTool(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace testsupport
