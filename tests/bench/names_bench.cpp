// Names given one by one against the same files chosen by a pattern, in one
// Unlha call each: how much the grouping of unquoted words into names costs.
//
//   names_bench [FILES] [RUNS]
//
// Makes a folder of FILES small files (default 10,000) named "file NNNNN.txt"
// (one blank inside, so every name is a run of two words to be found), then
// times, alternately and RUNS times each (default 5):
//
//   a ARC DIR/file 00000.txt DIR/file 00001.txt ...   against   a ARC DIR/*.*
//   l ARC file 00000.txt file 00001.txt ...           against   l ARC *.*
//   e ARC OUT/ file 00000.txt ...                     against   e ARC OUT/ *.*
//   d COPY file 00000.txt ...                         against   d COPY *.*
//
// and prints, per verb, the median seconds of both and their ratio (the
// target: at most 1.5).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "unlha32.h"

namespace {

namespace fs = std::filesystem;

double run(const std::string& command) {
  static std::vector<char> output(1 << 20);
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = Unlha(0, command.c_str(), output.data(), static_cast<int32_t>(output.size()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result != 0) {
    std::fprintf(stderr, "failed (%d): %.200s...\n%.400s\n", result, command.c_str(), output.data());
    std::exit(1);
  }
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  char pattern[] = "/tmp/names-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path dir = root / "dir";
  fs::create_directories(dir);

  std::string diskNames, memberNames;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file %05d.txt", i);
    std::ofstream(dir / name) << "contents of " << name << ", a line or so of text\n";
    diskNames += " " + (dir / name).string();
    memberNames += std::string(" ") + name;
  }
  const std::string byNames = (root / "by-names.lzh").string();
  const std::string byPattern = (root / "by-pattern.lzh").string();
  const std::string out = (root / "out").string() + "/";
  const std::string copy = (root / "copy.lzh").string();

  struct Verb {
    const char* name;
    std::string listed, patterned;
    bool restoreCopy;
  };
  const Verb verbs[] = {
      {"a", "a " + byNames + diskNames, "a " + byPattern + " " + dir.string() + "/*.*", false},
      {"l", "l " + byPattern + memberNames, "l " + byPattern + " *.*", false},
      {"e", "e " + byPattern + " " + out + memberNames, "e " + byPattern + " " + out + " *.*", false},
      {"d", "d " + copy + memberNames, "d " + copy + " *.*", true},
  };
  run(verbs[0].patterned);  // the archive the other verbs read
  std::printf("%d files, %d runs each\n", files, runs);
  for (const Verb& verb : verbs) {
    std::vector<double> listed, patterned;
    for (int r = 0; r < runs; ++r) {
      for (int which = 0; which < 2; ++which) {
        if (verb.restoreCopy) fs::copy_file(byPattern, copy, fs::copy_options::overwrite_existing);
        fs::remove_all(root / "out");
        const std::string& command = (which == r % 2) ? verb.listed : verb.patterned;
        (&command == &verb.listed ? listed : patterned).push_back(run(command));
      }
    }
    const double a = median(listed), b = median(patterned);
    std::printf("%s  by names %.3f s  by pattern %.3f s  ratio %.2f\n", verb.name, a, b, a / b);
  }
  fs::remove_all(root);
  return 0;
}
