// The cut keeps whole lines where at least one fits, so that a listing ends
// on a complete line; otherwise it keeps whole characters. The count in the
// closing line depends on where the cut falls, and the cut on the closing
// line's length: start from the longest count possible and shorten it while
// its number of digits drops, a few passes at most.
#include "command/output_buffer.h"

#include <cstring>

namespace unlha {

namespace {

// The largest n <= limit such that report[0..n) ends on a character boundary
// (the next byte is not a UTF-8 continuation byte).
size_t characterBoundary(std::string_view report, size_t limit) {
  size_t n = limit;
  while (n > 0 && n < report.size() && (static_cast<unsigned char>(report[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Where to cut so that report[0..n) fits into `room` bytes.
size_t cutPoint(std::string_view report, size_t room) {
  size_t n = characterBoundary(report, room);
  const size_t newline = report.substr(0, n).rfind('\n');
  if (newline != std::string_view::npos) return newline + 1;
  return n;
}

}  // namespace

std::string omissionLine(uint64_t omitted) { return "（以下 " + std::to_string(omitted) + " バイト省略）"; }

void writeOutput(std::string_view report, char* output, int32_t size) {
  if (output == nullptr || size <= 0) return;
  const size_t capacity = static_cast<size_t>(size) - 1;  // room for the NUL
  if (report.size() <= capacity) {
    std::memcpy(output, report.data(), report.size());
    output[report.size()] = '\0';
    return;
  }
  // A cut report: the kept text, a line break unless it ends with one, and the
  // closing line. Where even the closing line does not fit, whole characters.
  size_t kept = 0;
  std::string closing;
  uint64_t assumed = report.size();
  for (;;) {
    closing = omissionLine(assumed);
    const size_t reserve = closing.size() + 1;
    if (reserve > capacity) {
      kept = characterBoundary(report, capacity);
      closing.clear();
      break;
    }
    kept = cutPoint(report, capacity - reserve);
    const uint64_t omitted = report.size() - kept;
    const std::string exact = omissionLine(omitted);
    if (exact.size() == closing.size()) {
      closing = exact;
      break;
    }
    assumed = omitted;  // fewer digits: the closing line leaves more room
  }
  // Straight into the caller's buffer: the report may be tens of megabytes.
  std::memcpy(output, report.data(), kept);
  size_t end = kept;
  if (!closing.empty()) {
    if (kept != 0 && report[kept - 1] != '\n') output[end++] = '\n';
    std::memcpy(output + end, closing.data(), closing.size());
    end += closing.size();
  }
  output[end] = '\0';
}

}  // namespace unlha
