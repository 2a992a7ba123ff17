// The output buffer contract: at most `size` bytes, always a NUL, a cut only
// between characters, and a closing line with the exact count left out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/output_buffer.h"
#include "unlha/text_checks.h"

namespace {

constexpr char kGuard = '\x5A';
constexpr size_t kGuardBytes = 64;

// Writes `report` into a buffer of `size` bytes followed by a guard region
// and checks that nothing past `size` was touched. Returns the text.
std::string written(const std::string& report, int32_t size) {
  std::vector<char> buffer(static_cast<size_t>(size) + kGuardBytes, kGuard);
  unlha::writeOutput(report, buffer.data(), size);
  for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], kGuard) << "byte " << i << " written past size " << size;
    if (buffer[i] != kGuard) break;
  }
  const void* nul = std::memchr(buffer.data(), '\0', static_cast<size_t>(size));
  EXPECT_NE(nul, nullptr) << "no NUL within size " << size;
  return nul ? std::string(buffer.data()) : std::string();
}

TEST(OutputBuffer, FitsWholeOrIsCutBetweenCharactersWithExactCount) {
  std::string report;
  for (int i = 0; i < 40; ++i) report += "メンバー" + std::to_string(i) + " 日本語の名前です.txt\n";
  for (int32_t size = 1; size <= static_cast<int32_t>(report.size()) + 2; ++size) {
    SCOPED_TRACE(size);
    const std::string text = written(report, size);
    ASSERT_LT(text.size(), static_cast<size_t>(size));
    ASSERT_TRUE(testsupport::validUtf8(text));
    if (text == report) continue;
    const size_t closing = text.rfind("（以下 ");
    if (closing == std::string::npos) {
      // Too small even for the closing line: whole characters of the start.
      EXPECT_EQ(report.compare(0, text.size(), text), 0);
      EXPECT_LT(size, 40);
      continue;
    }
    // The count names exactly the bytes of the report that are not shown.
    const size_t digits = closing + std::string("（以下 ").size();
    const uint64_t omitted = std::stoull(text.substr(digits));
    EXPECT_EQ(text.substr(closing), unlha::omissionLine(omitted));
    ASSERT_LE(omitted, report.size());
    const size_t kept = report.size() - omitted;
    ASSERT_LE(kept, closing);
    EXPECT_EQ(text.compare(0, kept, report, 0, kept), 0);
    const std::string between = text.substr(kept, closing - kept);
    EXPECT_TRUE(between.empty() ? (kept == 0 || report[kept - 1] == '\n') : between == "\n") << between;
  }
}

TEST(OutputBuffer, ListingSizedBufferEndsOnWholeLines) {
  std::string report;
  for (int i = 0; i < 500; ++i) report += "line " + std::to_string(i) + " ファイル名\n";
  const std::string text = written(report, 10000);
  const size_t closing = text.rfind('\n', text.size() - 2);
  ASSERT_NE(closing, std::string::npos);
  EXPECT_EQ(report.compare(0, closing + 1, text.substr(0, closing + 1)), 0);
  EXPECT_EQ(text.substr(closing + 1), unlha::omissionLine(report.size() - (closing + 1)));
}

TEST(OutputBuffer, NothingWrittenWithoutRoom) {
  char byte = kGuard;
  unlha::writeOutput("abc", &byte, 0);
  EXPECT_EQ(byte, kGuard);
  unlha::writeOutput("abc", &byte, -5);
  EXPECT_EQ(byte, kGuard);
  unlha::writeOutput("abc", nullptr, 10);
  EXPECT_EQ(written("abc", 1), "");
}

}  // namespace
