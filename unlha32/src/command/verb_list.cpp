// l: the archive's table of contents (see listing.h for its layout), or with
// -f1 the same members as fields for programs (listing_fields.h).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "command/chosen_members.h"
#include "command/listing.h"
#include "command/listing_fields.h"
#include "command/messages.h"
#include "command/verbs.h"

namespace unlha {

namespace {

// The listing grows piece by piece and is joined once, into storage of its
// exact size: a listing of a million members is tens of megabytes, and one
// string that doubles as it grows would hold up to three times that at once.
class PiecewiseText {
 public:
  void append(const std::string& text) {
    if (pieces_.empty() || pieces_.back().size() + text.size() > kPiece) {
      pieces_.emplace_back();
      pieces_.back().reserve(std::max(kPiece, text.size()));
    }
    pieces_.back() += text;
    size_ += text.size();
  }

  // The whole text, with room for `spare` bytes more.
  std::string join(size_t spare) {
    std::string whole;
    whole.reserve(size_ + spare);
    for (std::string& piece : pieces_) {
      whole += piece;
      std::string().swap(piece);
    }
    return whole;
  }

 private:
  static constexpr size_t kPiece = size_t{1} << 20;
  std::vector<std::string> pieces_;
  size_t size_ = 0;
};

}  // namespace

Outcome runList(const ResolvedCommand& command, lha::Progress& progress) {
  const MemberFilter filter(command.names, command.switches.exactNames);
  Listing table;
  ListingFields fields;
  const bool forPrograms = command.switches.fields;
  PiecewiseText lines;
  lines.append(forPrograms ? fields.header() : table.header());
  Report report;
  forEachChosenHeader(
      command.archive, command.headers, filter, command.namesText, report, command.switches.nameEncoding, progress,
      [&](const lha::Member& member) {
        lines.append(forPrograms ? fields.member(member) : table.member(member));
        return true;
      },
      command.switches.salvage);
  lines.append(forPrograms ? fields.totals() : table.totals());
  // The report adds a failure's lines to the text: they are short.
  std::string text = lines.join(size_t{64} << 10);
  text.pop_back();  // render() ends every line itself
  return {report.result(), report.render(std::move(text))};
}

}  // namespace unlha
