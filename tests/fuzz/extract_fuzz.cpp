// libFuzzer target: any bytes as an archive, listed ("l") and extracted end to
// end through the C entry point into a scratch folder, first with paths ("x")
// and then again flat ("e") over what the first pass left, so that the second
// meets files, folders and links already on disk.
//
// The whole listings (UnlhaWithReport) must stay within a few times the
// archive's size (checkListing), and each name the listing for programs
// gives, written back with -p1, must choose a member.
//
// After each pass nothing may exist outside the target folder that was not
// there before (the archive itself unchanged, the process's working folder
// empty), and inside it only files, folders and links: no set-id bit, no
// device, pipe or socket, no temporary file, no link that leads out. Any
// result is acceptable except the internal error, which only a fault of ours
// gives; every report is clean UTF-8 (see checkReport).
//
// The archive is SCRATCH/archive.lzh, beside the working folder (see
// makeScratchLayout).
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "archive/archive_reader.h"
#include "base/error.h"
#include "report_checks.h"
#include "scratch_tree.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::fail;

// Archives that claim more than this are left alone: extracting them is
// slow, not wrong. Files are also capped by RLIMIT_FSIZE, so a member whose
// data runs longer than it claims meets a write error instead of the disk.
constexpr uint64_t kMaxClaimedBytes = 4 << 20;
constexpr uint64_t kMaxMembers = 2000;
constexpr rlim_t kMaxFileBytes = 16 << 20;

struct Layout : fuzzsupport::ScratchLayout {
  fs::path archive;
};

const Layout& layout() {
  static const Layout l = [] {
    Layout made{fuzzsupport::makeScratchLayout("pexra-extract-fuzz"), {}};
    made.archive = made.scratch / "archive.lzh";
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kMaxFileBytes, kMaxFileBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    return made;
  }();
  return l;
}

bool worthExtracting(const std::string& archive) {
  uint64_t claimed = 0, members = 0;
  try {
    lha::ArchiveReader reader(archive);
    lha::Member m;
    while (reader.next(m)) {
      claimed += m.originalSize;
      if (claimed > kMaxClaimedBytes || ++members > kMaxMembers) return false;
    }
  } catch (const lha::Error&) {
  }
  return true;
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkOutside(const Layout& l, const std::string& archive, const std::string& report) {
  if (fuzzsupport::namesIn(l.scratch) != std::set<std::string>{"archive.lzh", "cwd"})
    fail("something written beside the archive", report);
  if (fuzzsupport::namesIn(l.cwd) != std::set<std::string>{"out"})
    fail("something written in the working folder or beside the target", report);
  if (readWhole(l.archive) != archive) fail("the archive was changed", report);
}

// Runs `verb` on the archive (into the target folder when extracting) and
// checks the result, the report and what is outside the target.
void runAndCheck(const Layout& l, const std::string& verb, const std::string& archive, bool extracting) {
  std::string command = verb + " \"" + l.archive.string() + "\"";
  if (extracting) command += " \"" + l.out.string() + "/\"";
  static char output[1 << 16];
  const int32_t result = Unlha(0, command.c_str(), output, sizeof output);
  const std::string context = command + "\n→ " + std::to_string(result) + "\n" + output;
  if (result < UNLHA_OK || result > UNLHA_E_OVERWRITTEN) fail("result out of range", context);
  if (result == UNLHA_E_INTERNAL) fail("internal error", context);
  fuzzsupport::checkReport(output, context);
  checkOutside(l, archive, context);
  if (extracting) fuzzsupport::checkTree(l.out, context);
}

// The whole report of `command`, checked as every report is.
std::string wholeReport(const std::string& command, int32_t& result) {
  char* report = nullptr;
  uint64_t size = 0;
  result = UnlhaWithReport(0, command.c_str(), nullptr, nullptr, &report, &size);
  std::string text = report == nullptr ? std::string() : std::string(report, size);
  UnlhaFreeReport(report);
  if (result == UNLHA_E_INTERNAL) fail("internal error", command + "\n" + text.substr(0, 2000));
  fuzzsupport::checkReport(text, command + "\n" + text.substr(0, 2000));
  return text;
}

// Both listings whole, and the names of the listing for programs chosen
// again by the names it gave (a few of them: each is one more call).
void checkListings(const Layout& l, const std::string& archive) {
  constexpr size_t kNamesTried = 4;
  const std::string quoted = " \"" + l.archive.string() + "\"";
  int32_t result = 0;
  fuzzsupport::checkListing(wholeReport("l" + quoted, result), archive.size(), "l");
  const std::vector<std::string> names =
      fuzzsupport::checkListing(wholeReport("l -f1" + quoted, result), archive.size(), "l -f1");
  if (result != UNLHA_OK) return;  // damage: the names after it are not all there
  size_t tried = 0;
  for (const std::string& name : names) {
    // A quote in a name needs the caller's doubling, a lone "-" or "--" reads as the end of switches.
    if (name.empty() || name.find('"') != std::string::npos || name.front() == '-') continue;
    if (++tried > kNamesTried) break;
    const std::string command = "l -f1 -p1" + quoted + " \"" + name + "\"";
    const std::string listed = wholeReport(command, result);
    if (result == UNLHA_E_NO_MATCH || listed.find("member\t" + name + "\t") == std::string::npos)
      fail("a name of the listing for programs does not choose its member", command + "\n" + listed.substr(0, 2000));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Layout& l = layout();
  const std::string archive(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream file(l.archive, std::ios::binary | std::ios::trunc);
    file.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    if (!file) fail("cannot write " + l.archive.string());
  }
  if (!worthExtracting(l.archive.string())) return -1;  // not kept in the corpus
  fuzzsupport::emptyFolder(l.out);
  runAndCheck(l, "l", archive, false);
  checkListings(l, archive);
  runAndCheck(l, "x", archive, true);
  runAndCheck(l, "e", archive, true);
  return 0;
}
