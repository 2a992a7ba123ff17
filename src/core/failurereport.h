// What the error box tells of the library's report after a failed call: a
// summary line under the fixed text, and the whole report behind it. The
// report's first line is the reason, naming the first file that failed;
// when several fail, each further one has a line of its own further down.
#pragma once

#include <QString>

namespace core {

struct FailureText {
  QString summary;  // the reason; or how many files failed, and the first
  QString details;  // the whole report, when it says more than the summary
};

// For packing and unpacking: the summary, and the whole report as details.
FailureText failureText(const QString& report);

// For a listing, whose report holds the table that the listing window shows:
// the reason alone, without details.
FailureText listingFailureText(const QString& report);

}  // namespace core
