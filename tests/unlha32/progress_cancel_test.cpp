// Progress and cancel: UnlhaWithProgress tells its callback, on the calling
// thread, how far the call has come against a total fixed in advance, and a
// cancel stops it with nothing half-done left behind: the old archive stays
// byte for byte, an extraction keeps only whole files.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_reader.h"
#include "base/progress.h"
#include "command/messages.h"
#include "command/parse.h"
#include "command/verbs.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"
#include "unlha/unlha_library.h"
#include "unlha32.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::readFile;
using testsupport::writeFile;

using testsupport::unlhaProgressEntry;

// Words in a random order: text that -lh7- -b1 packs slowly enough for several
// progress reports.
std::string wordText(size_t size, unsigned seed) {
  static const char* words[] = {"alpha ",  "beta ",    "gamma ",  "delta ",  "archive ", "member ",
                                "header ", "huffman ", "window ", "match\n", "とても ",  "長い "};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) text += words[random() % (sizeof words / sizeof *words)];
  text.resize(size);
  return text;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct Report {
  std::string member;
  uint64_t done, total;
  std::thread::id thread;
};

// Records every report; answers cancel once `cancelWhen` says so.
struct Observer {
  std::vector<Report> reports;
  std::function<bool(const Report&)> cancelWhen = [](const Report&) { return false; };

  static int32_t callback(void* context, const char* member, uint64_t done, uint64_t total) {
    auto* self = static_cast<Observer*>(context);
    self->reports.push_back({member, done, total, std::this_thread::get_id()});
    return self->cancelWhen(self->reports.back()) ? 1 : 0;
  }
};

struct Call {
  int32_t result;
  std::string output;
};

Call callWithProgress(const std::string& command, Observer& observer) {
  std::vector<char> buffer(4096, '\0');
  const int32_t result = unlhaProgressEntry()(0, command.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()),
                                              &Observer::callback, &observer);
  return {result, buffer.data()};
}

class ProgressCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(unlhaProgressEntry(), nullptr) << "UnlhaWithProgress missing in " PEXRA_BIN_DIR "/libunlha32.so";
    fs::create_directories(scratch_ / "in");
    for (int i = 0; i < 4; ++i) {
      const fs::path file = scratch_ / "in" / ("part" + std::to_string(i) + ".txt");
      writeFile(file, wordText(kPartSize, static_cast<unsigned>(i)));
      files_ += " " + file.string();
    }
    archive_ = (scratch_ / "arc.lzh").string();
  }

  static constexpr size_t kPartSize = 3u << 20;
  testsupport::ScratchDir scratch_;
  std::string files_;
  std::string archive_;
};

TEST_F(ProgressCancel, PackingReportsGrowingProgressOnTheCallingThread) {
  Observer observer;
  const Call call = callWithProgress("a -lh7 -b1 " + archive_ + files_, observer);
  ASSERT_EQ(call.result, UNLHA_OK) << call.output;
  ASSERT_GE(observer.reports.size(), 2u) << "packing 12 MB with -lh7- -b1 took less than 100 ms?";
  // A loaded machine may report while the packing is still being planned:
  // total and done are 0 until the total is known, and it then stays whole.
  uint64_t last = 0;
  bool planned = false;
  for (const Report& report : observer.reports) {
    EXPECT_EQ(report.thread, std::this_thread::get_id());
    if (report.total != 0 || planned) {
      EXPECT_EQ(report.total, 4 * kPartSize);
    }
    planned = planned || report.total != 0;
    EXPECT_GE(report.done, last);
    EXPECT_LE(report.done, report.total);
    last = report.done;
  }
  EXPECT_TRUE(planned);
  EXPECT_GT(last, 0u);
  EXPECT_EQ(observer.reports.back().member.rfind("part", 0), 0u) << observer.reports.back().member;
  EXPECT_EQ(callUnlha("t " + archive_).result, UNLHA_OK);
}

// A name whose bytes are not UTF-8 reaches the callback as the listing
// shows it.
TEST_F(ProgressCancel, NamesThatAreNotUtf8AreToldEscaped) {
  std::string files;
  for (int i = 0; i < 4; ++i) {
    const fs::path file = scratch_ / "in" / ("caf\xE9" + std::to_string(i));
    writeFile(file, wordText(kPartSize, static_cast<unsigned>(i)));
    files += " " + file.string();
  }
  Observer observer;
  const Call call = callWithProgress("a -lh7 -b1 " + archive_ + files, observer);
  ASSERT_EQ(call.result, UNLHA_OK) << call.output;
  ASSERT_GE(observer.reports.size(), 2u);
  EXPECT_EQ(observer.reports.back().member.rfind("caf\\xE9", 0), 0u) << observer.reports.back().member;
}

TEST_F(ProgressCancel, CancelledPackingLeavesTheOldArchiveAndNothingElse) {
  ASSERT_EQ(callUnlha("a " + archive_ + " " + (scratch_ / "in/part0.txt").string()).result, UNLHA_OK);
  const std::string before = readFile(archive_);
  const std::set<std::string> names = namesIn(scratch_.path());
  // At the first report, and once a quarter and a half of the bytes are in.
  for (const double fraction : {0.0, 0.25, 0.5}) {
    SCOPED_TRACE(fraction);
    Observer observer;
    observer.cancelWhen = [&](const Report& r) { return r.total > 0 && r.done >= fraction * r.total; };
    const Call call = callWithProgress("a -lh7 " + archive_ + files_, observer);
    EXPECT_EQ(call.result, UNLHA_E_CANCELLED) << call.output;
    EXPECT_EQ(call.output, "キャンセルしました。\n");
    EXPECT_EQ(readFile(archive_), before);
    EXPECT_EQ(namesIn(scratch_.path()), names);
  }
}

TEST_F(ProgressCancel, ANullCallbackOrNoCancelRunsAsUnlha) {
  std::vector<char> buffer(120, '\0');
  EXPECT_EQ(unlhaProgressEntry()(0, ("a " + archive_ + files_).c_str(), buffer.data(), 120, nullptr, nullptr),
            UNLHA_OK);
  Observer observer;
  const Call listed = callWithProgress("l " + archive_, observer);
  EXPECT_EQ(listed.result, UNLHA_OK);
  EXPECT_EQ(listed.output, callUnlha("l " + archive_, 4096).output);
  EXPECT_EQ(callWithProgress("l " + archive_ + "-missing.lzh", observer).result, UNLHA_E_ARCHIVE_NOT_FOUND);
}

// Extraction runs too fast for a report every 50 ms, so these cancel through
// the command layer directly, from a thread that watches the bytes go by.
class ExtractCancel : public ProgressCancel {
 protected:
  void SetUp() override {
    ProgressCancel::SetUp();
    ASSERT_EQ(callUnlha("a " + archive_ + files_).result, UNLHA_OK);
  }

  unlha::Outcome extractCancelledAt(uint64_t done, const fs::path& target) {
    lha::Progress progress;
    std::atomic<bool> over{false};
    std::thread watcher([&] {
      while (!over && progress.snapshot().done < done) std::this_thread::yield();
      progress.cancel();
    });
    const unlha::Outcome outcome = unlha::runCommand("e " + archive_ + " " + target.string() + "/", progress);
    over = true;
    watcher.join();
    return outcome;
  }
};

TEST_F(ExtractCancel, KeepsWholeFilesAndNoPartialOne) {
  // Before the first byte, inside the first file, and inside the last.
  for (const uint64_t at : {uint64_t{0}, uint64_t{kPartSize / 2}, uint64_t{3 * kPartSize + 1000}}) {
    SCOPED_TRACE(at);
    const fs::path target = scratch_ / ("out" + std::to_string(at));
    const unlha::Outcome outcome = extractCancelledAt(at, target);
    if (outcome.code == unlha::kOk) continue;  // done before the cancel was seen
    EXPECT_EQ(outcome.code, unlha::kCancelled) << outcome.report;
    const std::set<std::string> written = namesIn(target);
    EXPECT_LT(written.size(), 4u);
    for (const std::string& name : written) {
      SCOPED_TRACE(name);
      ASSERT_EQ(name.rfind("part", 0), 0u) << "not a member's name: a partial file";
      EXPECT_EQ(readFile(target / name), readFile(scratch_ / "in" / name));
    }
  }
}

TEST_F(ExtractCancel, CancelBeforeTheStartWritesNothing) {
  lha::Progress progress;
  progress.cancel();
  const fs::path target = scratch_ / "out";
  EXPECT_EQ(unlha::runCommand("e " + archive_ + " " + target.string() + "/", progress).code, unlha::kCancelled);
  EXPECT_TRUE(namesIn(target).empty());
  // Listing and deleting stop the same way; the archive is kept.
  const std::string before = readFile(archive_);
  EXPECT_EQ(unlha::runCommand("l " + archive_, progress).code, unlha::kCancelled);
  EXPECT_EQ(unlha::runCommand("d " + archive_ + " part1.txt", progress).code, unlha::kCancelled);
  EXPECT_EQ(readFile(archive_), before);
  EXPECT_EQ(namesIn(scratch_.path()), (std::set<std::string>{"arc.lzh", "in", "out"}));
}

// A pattern that chooses few members of a large archive: the headers passed
// over unchosen hear a cancel as the chosen ones do, so that a cancel is
// not left waiting for a million headers to go by. The archive ends in a
// header cut short, which a walk that reads on to the end reports; a walk
// that heard the cancel never gets there. The verbs run directly, since
// runCommand turns every result after a cancel into kCancelled.
class CancelWhilePassingOver : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stored member without its end marker; copies of it share one name.
    std::string one = testsupport::rawLevel0Archive({testsupport::rawFile("skip.txt", "")});
    one.pop_back();
    std::string bytes;
    bytes.reserve(kMembers * one.size() + 64);
    for (size_t i = 0; i < kMembers; ++i) bytes += one;
    bytes += one.substr(0, 12);
    writeFile(archive_, bytes);
  }

  static unlha::Outcome runVerb(const std::string& text, lha::Progress& progress) {
    try {
      const unlha::ResolvedCommand command = unlha::resolveCommand(unlha::parseCommand(text), progress);
      switch (command.verb) {
        case unlha::Verb::Extract:
        case unlha::Verb::ExtractWithPaths: return unlha::runExtract(command, progress);
        case unlha::Verb::Test: return unlha::runTest(command, progress);
        case unlha::Verb::List: return unlha::runList(command, progress);
        case unlha::Verb::Delete: return unlha::runDelete(command, progress);
        default: ADD_FAILURE() << text; return {};
      }
    } catch (const unlha::CommandError& e) {
      return {e.code(), e.message().text()};
    } catch (const lha::Error& e) {
      return {unlha::resultOf(e), e.what()};
    }
  }

  static constexpr size_t kMembers = 20000;
  testsupport::ScratchDir scratch_;
  std::string archive_ = (scratch_ / "many.lzh").string();
};

TEST_F(CancelWhilePassingOver, EveryVerbHearsItBeforeTheNextHeader) {
  const std::string out = (scratch_ / "out").string() + "/";
  for (const std::string& command :
       {"x " + archive_ + " " + out + " none.txt", "e " + archive_ + " " + out + " none.txt",
        "t " + archive_ + " none.txt", "l " + archive_ + " none.txt", "l -f1 " + archive_ + " none.txt",
        "d " + archive_ + " none.txt"}) {
    SCOPED_TRACE(command);
    lha::Progress reading;
    const unlha::Outcome read = runVerb(command, reading);
    ASSERT_NE(read.report.find("途中で切れて"), std::string::npos) << read.report;

    lha::Progress cancelled;
    cancelled.cancel();
    const unlha::Outcome outcome = runVerb(command, cancelled);
    EXPECT_EQ(outcome.code, unlha::kCancelled) << outcome.report;
    EXPECT_EQ(outcome.report.find("途中で切れて"), std::string::npos) << "read on to the end:\n" << outcome.report;
    EXPECT_EQ(outcome.report.find("該当するメンバーがありません"), std::string::npos) << outcome.report;
  }
  EXPECT_FALSE(fs::exists(scratch_ / "out" / "skip.txt"));
}

// The reader scans the file for a header with salvage, and after the end
// marker for headers that follow it. A stretch of "-lh5-" candidates that
// all fail to parse takes seconds per hundred megabytes, so the scan hears a
// cancel at each chunk it reads; without one it would find "b.txt" behind.
TEST(CancelWhileScanning, TheReaderHearsItWhileItLooksForAHeader) {
  std::string candidates;
  for (int i = 0; i < 20000; ++i) candidates += std::string("\x20\x00-lh5-", 7) + std::string(16, '\0');
  const std::string first = testsupport::rawLevel0Archive({testsupport::rawFile("a.txt", "a")});
  const std::string last = testsupport::rawLevel0Archive({testsupport::rawFile("b.txt", "b")});
  struct Case {
    const char* what;
    std::string archive;
    bool salvage;
  };
  const Case cases[] = {
      {"after the end marker", first + candidates + last, false},
      {"over a damaged stretch, with salvage", first.substr(0, first.size() - 1) + candidates + last, true},
  };
  testsupport::ScratchDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = scratch / "scan.lzh";
    writeFile(path, c.archive);
    lha::Progress progress;
    progress.cancel();
    lha::ArchiveReader reader(path.string(), lha::ReaderOptions{c.salvage, {}, &progress});
    lha::Member member;
    ASSERT_TRUE(reader.next(member));
    EXPECT_EQ(member.path, "a.txt");
    try {
      reader.next(member);
      ADD_FAILURE() << "read on to " << member.path;
    } catch (const lha::Error& e) {
      EXPECT_EQ(e.kind(), lha::ErrorKind::Cancelled) << e.what();
    }
  }
}

}  // namespace
