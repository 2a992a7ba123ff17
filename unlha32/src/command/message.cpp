#include "command/message.h"

#include <vector>

#include "base/utf8.h"
#include "command/display_text.h"

namespace unlha {

namespace {

constexpr std::string_view kEllipsis = "…";

// The escaped form of each character of `text`, in order.
std::vector<std::string> escapedUnits(std::string_view text) {
  std::vector<std::string> units;
  for (size_t pos = 0; pos < text.size();) {
    char32_t code;
    bool valid;
    const size_t length = decodeUtf8(text, pos, code, valid);
    units.push_back(escapeControls(text.substr(pos, valid ? length : 1)));
    pos += valid ? length : 1;
  }
  return units;
}

}  // namespace

std::string shortenMiddle(std::string_view text, size_t limit) {
  const std::string whole = escapeControls(text);
  if (whole.size() <= limit) return whole;
  if (limit <= kEllipsis.size()) return std::string(kEllipsis);
  const std::vector<std::string> units = escapedUnits(text);
  // Half the room for the start, the rest for the end, where the file's own
  // name is.
  const size_t room = limit - kEllipsis.size();
  std::string head, tail;
  size_t front = 0;
  while (front < units.size() && head.size() + units[front].size() <= room / 2) head += units[front++];
  std::vector<const std::string*> back;
  size_t tailSize = 0;
  for (size_t i = units.size(); i > front; --i) {
    if (head.size() + tailSize + units[i - 1].size() > room) break;
    tailSize += units[i - 1].size();
    back.push_back(&units[i - 1]);
  }
  for (auto it = back.rbegin(); it != back.rend(); ++it) tail += **it;
  return head + std::string(kEllipsis) + tail;
}

std::string Message::text(size_t limit) const {
  std::string before = words;
  if (!subject.empty()) before += ": ";
  const std::string after = cause.empty() ? std::string() : "（" + cause + "）";
  if (subject.empty()) return before + after;
  const size_t fixed = before.size() + after.size();
  if (limit == std::string::npos) return before + escapeControls(subject) + after;
  return before + shortenMiddle(subject, limit > fixed ? limit - fixed : 0) + after;
}

}  // namespace unlha
