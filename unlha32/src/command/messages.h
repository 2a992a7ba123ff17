// The Japanese wording of the engine's causes and the report that a command
// builds. This is the one place where an lha::Error becomes words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/error.h"
#include "command/command_result.h"
#include "command/errno_text.h"
#include "command/message.h"

namespace unlha {

// "1,234,567": figures grouped for the summaries.
std::string groupedNumber(uint64_t value);

// The result code for an engine error, and its report line: the kind's words,
// the file or member it names (once), and the cause.
Result resultOf(const lha::Error& error);
Message messageOf(const lha::Error& error);

// A failure that ends the command, from an engine error.
[[noreturn]] void failWith(const lha::Error& error);
// The same for an archive that `u`, `a` or `d` will not rewrite without -s1:
// where its chain of headers broke, the report says that -s1 rebuilds it.
[[noreturn]] void refuseRewrite(const lha::Error& error);
// The same for a failure while the new `archive` is written through a
// temporary path: a write error names the archive.
[[noreturn]] void failWritingArchive(const std::string& archive, const lha::Error& error);

class Report;

// Tells a stretch of the archive that -s1 passed over: what was found where
// it starts, and its offsets. A failure, except for an end marker followed
// straight by another archive's first header: nothing is lost there.
void tellSkipped(Report& report, const lha::SkippedRegion& region);

// The totals of a test or an extraction: "正常 19 個、破損 1 個。", with
// "未対応 N 個" when some member's method is unknown.
std::string memberTotals(uint64_t good, uint64_t damaged, uint64_t unknownMethod);

// True for the failures that count a member as damaged in those totals.
bool damagesMember(Result code);

// What a command tells: the first failure's reason (or the summary when all
// went well) opens it, the other lines follow.
class Report {
 public:
  // Records a failure. The first one decides the result and opens the report.
  void fail(Result code, Message message);
  void fail(const lha::Error& error) { fail(resultOf(error), messageOf(error)); }
  // A line of the report that is not a failure.
  void note(const Message& message);

  Result result() const { return result_; }
  bool failed() const { return result_ != kOk; }

  // The whole report: the first failure or the summary, then the summary (if
  // a failure came first), then the other lines. The first failure's line is
  // shortened to kFirstLineBytes; the others are told in full.
  std::string render(std::string summary) const;

 private:
  Result result_ = kOk;
  Message first_;
  std::vector<std::string> lines_;
};

}  // namespace unlha
