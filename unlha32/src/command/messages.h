// The Japanese wording of causes and the report that a command builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/command_result.h"
#include "base/errno_text.h"
#include "base/error.h"

namespace unlha {

// "1,234,567": figures grouped for the summaries.
std::string groupedNumber(uint64_t value);

// The result code for an engine error met while reading an archive, and the
// message that names the member (or the archive) and the cause.
Result resultOf(const lha::Error& error);
std::string messageOf(const lha::Error& error, const std::string& what);

// What a command tells: the first failure's reason (or the summary when all
// went well) opens it, the other lines follow.
class Report {
 public:
  // Records a failure. The first one decides the result and opens the report.
  void fail(Result code, const std::string& message);
  // A line of the report that is not a failure.
  void note(const std::string& message);

  Result result() const { return result_; }
  bool failed() const { return result_ != kOk; }

  // The whole report: the first failure or the summary, then the summary (if
  // a failure came first), then the other lines.
  std::string render(const std::string& summary) const;

 private:
  Result result_ = kOk;
  std::string first_;
  std::vector<std::string> lines_;
};

}  // namespace unlha
