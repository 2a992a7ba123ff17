// One line of a report as its parts: what happened, the file or member it
// happened to, and why. Kept in parts so that the line that opens a report
// can be shortened to fit a small buffer by cutting the path in its middle,
// while the words and the cause stay whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unlha {

// The first line of every report fits in this many bytes, so that a 120-byte
// buffer holds it whole with its line end and NUL.
inline constexpr size_t kFirstLineBytes = 118;

// A name or comment as a listing or report shows it is at most this many
// bytes (escapes count their bytes), its middle cut out beyond: escaping may
// make a text four times its length and a header holds up to 64 KiB of it,
// so a listing grows with the members, not with what the headers claim.
inline constexpr size_t kShownTextBytes = 4096;

// What stands where the middle of a text was cut out.
inline constexpr std::string_view kEllipsis = "…";

struct Message {
  std::string words;    // "書き込みエラー"
  std::string subject;  // the path or name as it is (escaped when shown); may be empty
  std::string cause;    // "ディスクの空きがありません"; may be empty

  // "words: subject（cause）", the subject escaped and at most
  // kShownTextBytes. With a limit, the subject is shortened in its middle
  // ("…") so that the whole fits in `limit` bytes where the words and the
  // cause leave room for it.
  std::string text(size_t limit = std::string::npos) const;
};

// `text` escaped for a report, shortened in its middle to at most `limit`
// bytes, never inside a character or an escape.
std::string shortenMiddle(std::string_view text, size_t limit);

// `shown`, a text already escaped ("\xHH", "\\", "\t", "\n", "\r" and
// UTF-8), cut in its middle to at most `limit` bytes with `mark` where the
// middle was, never inside a character or an escape: half the room for the
// start, the rest for the end. A text within the limit is returned as it is;
// a limit without room for more than the mark gives the mark.
std::string cutMiddle(std::string_view shown, size_t limit, std::string_view mark);

}  // namespace unlha
