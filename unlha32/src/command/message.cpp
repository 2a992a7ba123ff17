/*
 * Builds a report line from its parts and shortens texts in their middle, counting bytes, not
 * columns. Message::text gives the subject what the words and the cause leave over; shortenMiddle
 * escapes it first and then has cutMiddle cut it, since escapes lengthen a text and the limit is
 * for what is shown.
 */
#include "command/message.h"

#include <vector>

#include "base/utf8.h"
#include "command/display_text.h"

namespace unlha {

std::string shortenMiddle(std::string_view text, size_t limit) {
  // The end keeps the larger half: the file's own name is there.
  return cutMiddle(escapeControls(text), limit, kEllipsis);
}

std::string cutMiddle(std::string_view shown, size_t limit, std::string_view mark) {
  if (shown.size() <= limit) return std::string(shown);
  if (limit <= mark.size()) return std::string(mark);
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
  // Where each unit (a character or an escape) starts.
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < shown.size();) {
    starts.push_back(pos);
    // A backslash that opens no known escape, such as the one in kCutMark, is a unit of one byte.
    size_t length = 1;
    if (shown[pos] == '\\' && pos + 1 < shown.size()) {
      const char next = shown[pos + 1];
      if (next == 'x' && pos + 3 < shown.size() && isHex(shown[pos + 2]) && isHex(shown[pos + 3]))
        length = 4;
      else if (next == '\\' || next == 't' || next == 'n' || next == 'r')
        length = 2;
    } else {
      char32_t code;
      bool valid;
      length = decodeUtf8(shown, pos, code, valid);
      if (!valid) length = 1;
    }
    pos += length;
  }
  // The end is added as a last boundary, so that starts[tail] is valid even when no unit is kept
  // at the end.
  starts.push_back(shown.size());
  const size_t room = limit - mark.size();
  size_t head = 0;  // units kept at the start
  while (head + 1 < starts.size() && starts[head + 1] <= room / 2) ++head;
  // The end also gets what the start left unused. Thirteen ASCII letters with limit 12 and a
  // 3-byte mark have room for 9: four at the start, five at the end.
  size_t tail = starts.size() - 1;  // the first unit kept at the end
  while (tail > head && starts[head] + (shown.size() - starts[tail - 1]) <= room) --tail;
  std::string out;
  out.reserve(limit);
  out.append(shown.substr(0, starts[head]));
  out.append(mark);
  out.append(shown.substr(starts[tail]));
  return out;
}

std::string Message::text(size_t limit) const {
  std::string before = words;
  if (!subject.empty()) before += ": ";
  const std::string after = cause.empty() ? std::string() : "（" + cause + "）";
  if (subject.empty()) return before + after;
  const size_t fixed = before.size() + after.size();
  if (limit == std::string::npos) return before + shortenMiddle(subject, kShownTextBytes) + after;
  // The comparison keeps the unsigned subtraction from wrapping; with a limit of 0 the subject
  // shrinks to the ellipsis alone.
  return before + shortenMiddle(subject, limit > fixed ? limit - fixed : 0) + after;
}

}  // namespace unlha
