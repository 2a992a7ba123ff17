// The buffers the program gives: 10000 bytes for a listing, 120 for the
// other commands. Long listings are cut between characters, Japanese names
// included, with the exact count of what was left out, and nothing is
// written past the buffer (the call helper checks a guard region).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "command/display_text.h"
#include "unlha/scratch_dir.h"
#include "unlha/text_checks.h"
#include "unlha/unlha_library.h"

namespace {

namespace fs = std::filesystem;
using testsupport::callUnlha;
using testsupport::writeFile;

class Buffers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names of full-width characters of different lengths, so that cuts fall
    // inside multi-byte characters at many places.
    fs::create_directories(scratch_ / "docs");
    for (int i = 0; i < 300; ++i) {
      std::string name = "日本語の資料";
      for (int k = 0; k < i % 7; ++k) name += "長";
      writeFile(scratch_ / "docs" / (name + std::to_string(i) + ".txt"), "data " + std::to_string(i));
    }
    archive_ = (scratch_ / "docs.lzh").string();
    ASSERT_EQ(callUnlha("u " + archive_ + " " + (scratch_ / "docs").string() + "/*.*", 120).result, 0);
    full_ = callUnlha("l " + archive_).output;
    ASSERT_GT(full_.size(), 20000u);
  }

  testsupport::ScratchDir scratch_;
  std::string archive_;
  std::string full_;
};

TEST_F(Buffers, ListingCutAtTenThousandBytes) {
  const auto call = callUnlha("l " + archive_, 10000);
  EXPECT_EQ(call.result, 0);
  ASSERT_LT(call.output.size(), 10000u);
  EXPECT_TRUE(testsupport::validUtf8(call.output));
  std::istringstream lines(call.output);
  std::string line, last;
  while (std::getline(lines, line)) {
    EXPECT_LE(unlha::displayWidth(line), 80) << line;
    last = line;
  }
  // Whole lines of the listing, then the closing line that counts the rest.
  const size_t kept = call.output.size() - last.size();
  EXPECT_EQ(full_.compare(0, kept, call.output, 0, kept), 0);
  EXPECT_EQ(last, "（以下 " + std::to_string(full_.size() - kept) + " バイト省略）");
}

TEST_F(Buffers, EverySizeKeepsTheContract) {
  for (int32_t size : {1, 2, 3, 5, 17, 40, 41, 42, 60, 119, 120, 121, 9997, 9998, 9999, 10000, 10001}) {
    SCOPED_TRACE(size);
    const auto call = callUnlha("l " + archive_, size);
    ASSERT_LT(call.output.size(), static_cast<size_t>(size));
    EXPECT_TRUE(testsupport::validUtf8(call.output));
    const size_t closing = call.output.rfind("（以下 ");
    if (closing == std::string::npos) {
      EXPECT_EQ(full_.compare(0, call.output.size(), call.output), 0);
      continue;
    }
    const uint64_t omitted = std::stoull(call.output.substr(closing + std::string("（以下 ").size()));
    const size_t kept = full_.size() - omitted;
    EXPECT_EQ(full_.compare(0, kept, call.output, 0, kept), 0);
  }
}

TEST_F(Buffers, SummariesFitTheSmallBuffer) {
  const std::string docs = (scratch_ / "docs").string();
  const std::string commands[] = {
      "t " + archive_,
      "u " + archive_ + " " + docs + "/*.*",  // nothing changed
      "a " + archive_ + " " + docs + "/*.*",  // everything replaced
      "e " + archive_ + " " + (scratch_ / "flat").string() + "/ *.*",
      "x " + archive_ + " " + (scratch_ / "tree").string() + "/",
      "d " + archive_ + " *1.txt",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const auto call = callUnlha(command, 120);
    EXPECT_EQ(call.result, 0) << call.output;
    EXPECT_EQ(call.output.find("省略"), std::string::npos) << call.output;
    EXPECT_NE(testsupport::firstLine(call.output).find(" 個"), std::string::npos) << call.output;
  }
}

}  // namespace
