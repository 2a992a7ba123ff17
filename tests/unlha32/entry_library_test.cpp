// The library as a C program meets it: it exports the entry points of
// unlha32.h and nothing else, under the soname of its major version, and
// UnlhaWithReport hands over the whole report that Unlha cuts to a buffer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "unlha/process.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::haveTool;
using testsupport::runTool;
using testsupport::writeFile;

// PEXRA_BIN_DIR has to be a string literal macro, since the two halves are joined at compile time.
// The same path serves nm, readelf and dlopen, so the tools inspect the very library whose
// functions are called below.
const std::string kLibrary = PEXRA_BIN_DIR "/libunlha32.so";

TEST(LibraryFace, ExportsTheEntryPointsAndNothingElse) {
  if (!haveTool("nm")) GTEST_SKIP() << "nm is missing (binutils)";
  const auto run = runTool({"nm", "-D", "--defined-only", "--format=posix", kLibrary});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> exported;
  std::istringstream lines(run.out);
  // In the posix format each line starts with the symbol name followed by a blank, so the cut at
  // the first blank keeps the name alone. The set makes the order irrelevant, and comparing whole
  // sets fails on an extra export as well as on a lacking one.
  for (std::string line; std::getline(lines, line);) exported.insert(line.substr(0, line.find(' ')));
  EXPECT_EQ(exported, (std::set<std::string>{"Unlha", "UnlhaFreeReport", "UnlhaWithProgress", "UnlhaWithReport"}))
      << run.out;
}

TEST(LibraryFace, CarriesTheSonameOfItsMajorVersionAndTheVersionOfTheProject) {
  EXPECT_STREQ(UNLHA32_VERSION_STRING, PEXRA_VERSION);
  std::string figures = std::to_string(UNLHA32_VERSION_MAJOR) + "." + std::to_string(UNLHA32_VERSION_MINOR);
  // A patch number of zero is left out: 2, 1, 0 gives "2.1", while 2, 1, 3 gives "2.1.3". The
  // project's version must be written the same way.
  if (UNLHA32_VERSION_PATCH != 0) figures += "." + std::to_string(UNLHA32_VERSION_PATCH);
  EXPECT_EQ(figures, PEXRA_VERSION);
  EXPECT_EQ(UNLHA32_SONAME, "libunlha32.so." + std::to_string(UNLHA32_VERSION_MAJOR));
  EXPECT_TRUE(fs::is_regular_file(PEXRA_BIN_DIR "/" UNLHA32_SONAME));
  // read_symlink returns the stored target unresolved, so the link must hold the bare file name;
  // an absolute target would fail even if it led to the same file.
  EXPECT_EQ(fs::read_symlink(kLibrary).string(), UNLHA32_SONAME);  // the development link
  if (!haveTool("readelf")) GTEST_SKIP() << "readelf is missing (binutils)";
  const auto run = runTool({"readelf", "-d", kLibrary});
  EXPECT_NE(run.out.find("Library soname: [" UNLHA32_SONAME "]"), std::string::npos) << run.out;
}

// UnlhaWithReport and UnlhaFreeReport of the built library.
struct ReportEntry {
  // The types are taken from the header's declarations, so a changed signature there reaches the
  // calls below at compile time. decltype doesn't evaluate its operand, so neither function has to
  // be linked into the test.
  decltype(&UnlhaWithReport) run = nullptr;
  decltype(&UnlhaFreeReport) free = nullptr;
};

// Loads the library on the first call and keeps the result for the whole process. The handle is
// never closed, which keeps both pointers valid. If loading or a lookup fails, the pointer stays
// null, and the fixture's SetUp stops the test before it is called.
const ReportEntry& reportEntry() {
  static const ReportEntry entry = [] {
    ReportEntry found;
    if (void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      found.run = reinterpret_cast<decltype(&UnlhaWithReport)>(dlsym(library, "UnlhaWithReport"));
      found.free = reinterpret_cast<decltype(&UnlhaFreeReport)>(dlsym(library, "UnlhaFreeReport"));
    }
    return found;
  }();
  return entry;
}

struct WholeReport {
  int32_t result = -1;
  std::string text;
  uint64_t size = 0;
};

// Runs the command, copies the report into a string and gives the original back through the
// library's own free function, so callers own nothing that needs releasing.
WholeReport callWithReport(const char* command, UnlhaProgressCallback callback = nullptr, void* context = nullptr) {
  WholeReport call;
  char* report = nullptr;
  // A preset value shows whether the call really stores a size: if it were left alone, the
  // comparison with strlen below would fail for a report of any other length.
  call.size = 12345;
  call.result = reportEntry().run(0, command, callback, context, &report, &call.size);
  if (report == nullptr) {
    ADD_FAILURE() << "no report for: " << (command ? command : "(null)");
    return call;
  }
  // The size leaves out the final NUL, and equality also means that no NUL stands inside the text.
  EXPECT_EQ(std::strlen(report), call.size);
  call.text.assign(report, call.size);
  reportEntry().free(report);
  return call;
}

class WholeReports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(reportEntry().run && reportEntry().free) << "missing in " << kLibrary; }

  // An archive of `count` members with long names.
  std::string archiveOf(int count) {
    std::vector<testsupport::RawMember> members;
    members.reserve(static_cast<size_t>(count));
    // Starting from 1000000 keeps every number at seven digits for the counts used here, so the
    // names are distinct and all 36 bytes long.
    for (int i = 0; i < count; ++i)
      members.push_back(testsupport::rawFile("member " + std::to_string(1000000 + i) + " of a long listing.txt", "x"));
    const fs::path archive = scratch_ / "many.lzh";
    writeFile(archive, testsupport::rawLevel0Archive(members));
    return archive.string();
  }

  testsupport::ScratchDir scratch_;
};

TEST_F(WholeReports, TheWholeReportIsWhatUnlhaCutsToItsBuffer) {
  // 400 names of 36 bytes make 14400 bytes, more than the 10000-byte buffer used for the cut
  // below.
  const std::string command = "l " + archiveOf(400);
  const WholeReport whole = callWithReport(command.c_str());
  ASSERT_EQ(whole.result, UNLHA_OK) << whole.text;
  EXPECT_EQ(whole.text.back(), '\n');
  EXPECT_EQ(whole.text.find("省略"), std::string::npos);
  EXPECT_EQ(whole.text, callUnlha(command).output);  // a buffer large enough holds the same

  // Unlha's cut: whole lines of the same report, then the count of the rest.
  const auto cut = callUnlha(command, 10000);
  EXPECT_EQ(cut.result, UNLHA_OK);
  // The closing line has no newline of its own, so the last newline ends the last line kept.
  // Without any newline, npos + 1 wraps to 0 and the whole output counts as the closing line.
  const size_t closing = cut.output.rfind('\n') + 1;
  ASSERT_LT(closing, cut.output.size());
  EXPECT_EQ(whole.text.compare(0, closing, cut.output, 0, closing), 0);
  EXPECT_EQ(cut.output.substr(closing), "（以下 " + std::to_string(whole.size - closing) + " バイト省略）");
}

TEST_F(WholeReports, FailuresAndNullPointers) {
  // A failure's report, whole; a missing command is a bad command.
  const WholeReport missing = callWithReport(("l " + (scratch_ / "missing.lzh").string()).c_str());
  EXPECT_EQ(missing.result, UNLHA_E_ARCHIVE_NOT_FOUND);
  EXPECT_NE(missing.text.find("書庫が見つかりません"), std::string::npos) << missing.text;
  const WholeReport none = callWithReport(nullptr);
  EXPECT_EQ(none.result, UNLHA_E_BAD_COMMAND);
  EXPECT_NE(none.text.find("コマンドが正しくありません"), std::string::npos) << none.text;

  // Without a place for the report the command still runs; the size alone
  // may still be asked for.
  const std::string pack = "a " + (scratch_ / "a.lzh").string() + " " + (scratch_ / "a.txt").string();
  writeFile(scratch_ / "a.txt", "packed without a report\n");
  uint64_t size = 0;
  EXPECT_EQ(reportEntry().run(0, pack.c_str(), nullptr, nullptr, nullptr, &size), UNLHA_OK);
  EXPECT_TRUE(fs::exists(scratch_ / "a.lzh"));
  // This packs a second time, now onto the archive made above, so the report must be equally long
  // whether the archive is new or already there.
  EXPECT_EQ(size, callWithReport(pack.c_str()).size);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(reportEntry().run(0, pack.c_str(), nullptr, nullptr, nullptr, nullptr), UNLHA_OK);
  char* report = nullptr;
  // With no size asked for, the NUL is the only mark of the report's end, and strstr below relies
  // on it.
  EXPECT_EQ(reportEntry().run(0, pack.c_str(), nullptr, nullptr, &report, nullptr), UNLHA_OK);
  ASSERT_NE(report, nullptr);
  EXPECT_NE(std::strstr(report, " 個"), nullptr) << report;
  reportEntry().free(report);
  reportEntry().free(nullptr);
}

TEST_F(WholeReports, AHugeListingComesWholeWithProgressOnTheCallingThread) {
  constexpr int kMembers = 60000;
  const std::string command = "l " + archiveOf(kMembers);
  struct Told {
    // Set when `told` is created, on the thread that then makes the call.
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
  } told;
  // The lambda captures nothing, as it must to convert to a plain function pointer; its state
  // comes in through the context pointer.
  const UnlhaProgressCallback callback = [](void* context, const char*, uint64_t, uint64_t) -> int32_t {
    auto* self = static_cast<Told*>(context);
    if (std::this_thread::get_id() != self->caller) self->elsewhere = true;
    return 0;
  };
  const WholeReport whole = callWithReport(command.c_str(), callback, &told);
  ASSERT_EQ(whole.result, UNLHA_OK);
  EXPECT_FALSE(told.elsewhere);
  // 4 MiB is 4194304 bytes, about 70 for each of the 60000 members.
  EXPECT_GT(whole.size, uint64_t{4} << 20);
  EXPECT_EQ(whole.text.find("省略"), std::string::npos);
  EXPECT_NE(whole.text.find("member 1000000 of"), std::string::npos);
  // The last member is number 1059999; finding it and the first shows that neither end of the
  // listing was dropped.
  EXPECT_NE(whole.text.find("member " + std::to_string(1000000 + kMembers - 1) + " of"), std::string::npos);
  EXPECT_NE(whole.text.find("合計 " + std::to_string(kMembers) + " 個"), std::string::npos);
}

}  // namespace
