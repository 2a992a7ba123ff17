#include "unlha/oracles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace testsupport {

ToolRun runTool(const std::vector<std::string>& argv, const std::filesystem::path& workdir) {
  ToolRun run;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  std::vector<char*> args;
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
    _exit(127);
  }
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
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const char* oracleName(Oracle oracle) {
  switch (oracle) {
    case Oracle::Lhasa: return "lha";
    case Oracle::SevenZip: return "7zz";
    case Oracle::Bsdtar: return "bsdtar";
  }
  return "";
}

bool haveOracle(Oracle oracle) { return haveTool(oracleName(oracle)); }

namespace {

// The tool's command line: the program, `options`, then the command proper.
std::vector<std::string> commandLine(const char* program, const std::vector<std::string>& options,
                                     std::initializer_list<std::string> rest) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

}  // namespace

ToolRun oracleList(Oracle oracle, const std::filesystem::path& archive, const std::vector<std::string>& options) {
  const std::string a = archive.string();
  switch (oracle) {
    case Oracle::Lhasa: return runTool(commandLine("lha", options, {"v", a}));
    case Oracle::SevenZip: return runTool(commandLine("7zz", options, {"l", "-slt", a}));
    case Oracle::Bsdtar: return runTool(commandLine("bsdtar", options, {"-tvf", a}));
  }
  return {};
}

ToolRun oracleExtract(Oracle oracle, const std::filesystem::path& archive, const std::filesystem::path& dir,
                      const std::vector<std::string>& options) {
  const std::string a = std::filesystem::absolute(archive).string();
  switch (oracle) {
    case Oracle::Lhasa: return runTool(commandLine("lha", options, {"xqf", a}), dir);
    case Oracle::SevenZip: return runTool(commandLine("7zz", options, {"x", "-y", "-bd", a}), dir);
    case Oracle::Bsdtar: return runTool(commandLine("bsdtar", options, {"-xf", a}), dir);
  }
  return {};
}

ToolRun oraclePrint(Oracle oracle, const std::filesystem::path& archive, const std::string& member) {
  switch (oracle) {
    case Oracle::Lhasa: return runTool({"lha", "pq", archive.string(), member});
    case Oracle::SevenZip: return runTool({"7zz", "e", "-so", "-bd", archive.string(), member});
    case Oracle::Bsdtar: return runTool({"bsdtar", "-xOf", archive.string(), member});
  }
  return {};
}

std::string level0Archive(const std::string& method, const std::string& name, const std::string& packed,
                          uint32_t originalSize, uint16_t crc) {
  // size, checksum, method, packed size, original size, DOS time, attribute,
  // level, name length, name, CRC-16; then the data and the end mark.
  std::string h(24 + name.size(), '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<char>(v >> (8 * i));
  };
  h[0] = static_cast<char>(22 + name.size());
  h.replace(2, 5, method);
  put32(7, static_cast<uint32_t>(packed.size()));
  put32(11, originalSize);
  put32(15, (12u << 11) | ((1u | 1u << 5 | 44u << 9) << 16));  // 2024-01-01 12:00
  h[19] = 0x20;
  h[21] = static_cast<char>(name.size());
  h.replace(22, name.size(), name);
  h[22 + name.size()] = static_cast<char>(crc);
  h[23 + name.size()] = static_cast<char>(crc >> 8);
  unsigned sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum += static_cast<uint8_t>(h[i]);
  h[1] = static_cast<char>(sum);
  return h + packed + std::string(1, '\0');
}

}  // namespace testsupport
