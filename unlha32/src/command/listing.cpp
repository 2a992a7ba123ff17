// Column layout (display columns): original size 10, packed size 10, ratio 6,
// date 10, time 8, method 5, CRC 4, one blank between each, then the name in
// the remaining 20 columns. Sizes up to 9,999,999,999 bytes keep their column;
// larger ones push the line to the right but never past 80 columns, because
// such a line's name then moves up to lines of its own.
#include "command/listing.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "command/display_text.h"
#include "command/message.h"

namespace unlha {

namespace {

const char kRule[] = "---------- ---------- ------ ---------- -------- ----- ---- --------------------";

std::string figures(const std::string& original, const std::string& packed, const std::string& ratio,
                    const std::string& time, const std::string& method, const std::string& crc) {
  return padLeft(original, 10) + " " + padLeft(packed, 10) + " " + padLeft(ratio, 6) + " " + padRight(time, 19) + " " +
         padRight(method, 5) + " " + padRight(crc, 4) + " ";
}

// A comment as the table shows it: each line escaped, the lines joined by
// "\n" (CR LF, LF or CR ends a line), the whole at most kShownTextBytes, its
// middle cut out ("…").
std::string shownComment(const std::string& comment) {
  std::string shown;
  size_t begin = 0;
  while (begin < comment.size()) {
    size_t end = comment.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = comment.size();
    if (!shown.empty()) shown += '\n';
    shown += escapeControls(std::string_view(comment).substr(begin, end - begin));
    begin = end + (comment.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return cutMiddle(shown, kShownTextBytes, kEllipsis);
}

// A member's comment under its figures: each of its lines (cut to fit) on
// a line of its own, the first after "  コメント: ", the rest indented as far;
// empty lines left out.
std::string commentLines(const std::string& comment) {
  if (comment.empty()) return {};
  const std::string first = "  コメント: ";
  const std::string rest(static_cast<size_t>(displayWidth(first)), ' ');
  const std::string shown = shownComment(comment);
  std::string out;
  for (size_t begin = 0; begin <= shown.size();) {
    size_t end = shown.find('\n', begin);
    if (end == std::string::npos) end = shown.size();
    if (end > begin)
      for (const std::string& piece :
           splitToColumns(std::string_view(shown).substr(begin, end - begin), kListingColumns - displayWidth(rest)))
        out += (out.empty() ? first : rest) + piece + "\n";
    begin = end + 1;
  }
  return out;
}

}  // namespace

std::string ratioText(ByteSum packed, ByteSum original) {
  if (original == 0) return "";
  if (packed > original * 9) return ">900%";
  // Below 2^50 bytes the sums fit 64 bits with room for the factor.
  constexpr ByteSum kNarrow = ByteSum{1} << 50;
  const uint64_t permille = packed < kNarrow && original < kNarrow
                                ? (static_cast<uint64_t>(packed) * 1000 + static_cast<uint64_t>(original) / 2) /
                                      static_cast<uint64_t>(original)
                                : static_cast<uint64_t>((packed * 1000 + original / 2) / original);
  std::string text = std::to_string(permille / 10);
  text += '.';
  text += static_cast<char>('0' + permille % 10);
  text += '%';
  return text;
}

namespace {

// Appends `value` as `width` digits with leading zeros.
void appendDigits(std::string& out, int value, int width) {
  char digits[4];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, static_cast<size_t>(width));
}

std::string timeText(const std::tm& parts) {
  const int year = parts.tm_year + 1900;
  if (year < 0 || year > 9999) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
  }
  std::string text;
  text.reserve(19);
  appendDigits(text, year, 4);
  text += '-';
  appendDigits(text, parts.tm_mon + 1, 2);
  text += '-';
  appendDigits(text, parts.tm_mday, 2);
  text += ' ';
  appendDigits(text, parts.tm_hour, 2);
  text += ':';
  appendDigits(text, parts.tm_min, 2);
  text += ':';
  appendDigits(text, parts.tm_sec, 2);
  return text;
}

// The local time of a second inside `start`'s hour, from that of the hour's
// first second; false when the seconds carry past a local hour.
bool withinHour(const std::tm& start, int64_t offset, std::tm& parts) {
  const int64_t total = start.tm_min * 60 + start.tm_sec + offset;
  if (total >= 3600) return false;
  parts = start;
  parts.tm_min = static_cast<int>(total / 60);
  parts.tm_sec = static_cast<int>(total % 60);
  return true;
}

}  // namespace

// Within an hour of UTC the local time moves on with the seconds, unless a
// change of the zone's offset (or a leap second) falls into it, which the
// hour's last second then tells.
bool LocalTimes::lookUp(int64_t seconds, std::tm& parts) {
  const int64_t start = seconds - ((seconds % 3600) + 3600) % 3600;
  if (hourStart_ != start) {
    hourStart_ = start;
    linear_ = false;
    const std::time_t first = static_cast<std::time_t>(start), last = static_cast<std::time_t>(start + 3599);
    std::tm lastParts{}, predicted{};
    if (localtime_r(&first, &first_) != nullptr && localtime_r(&last, &lastParts) != nullptr &&
        withinHour(first_, 3599, predicted))
      linear_ = predicted.tm_min == lastParts.tm_min && predicted.tm_sec == lastParts.tm_sec &&
                predicted.tm_hour == lastParts.tm_hour && predicted.tm_mday == lastParts.tm_mday;
  }
  if (linear_ && withinHour(first_, seconds - start, parts)) return true;
  const std::time_t t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, &parts) != nullptr;
}

std::string LocalTimes::text(int64_t seconds) {
  std::tm parts{};
  if (!lookUp(seconds, parts)) return "---------- --------";
  return timeText(parts);
}

std::string localTimeText(int64_t seconds) { return LocalTimes().text(seconds); }

std::string Listing::header() const {
  return figures("原サイズ", "圧縮サイズ", "圧縮率", "日付       時刻", "方式", "CRC") + "名前\n" + kRule + "\n";
}

std::string Listing::member(const lha::Member& member) {
  ++count_;
  original_ += member.originalSize;
  packed_ += member.packedSize;

  std::string name = member.path;
  if (member.kind == lha::MemberKind::Directory) name += "/";
  if (member.kind == lha::MemberKind::Symlink) name += " -> " + member.linkTarget;
  name = shortenMiddle(name, kShownTextBytes);

  static constexpr char kHex[] = "0123456789ABCDEF";
  const char crc[] = {kHex[member.crc >> 12], kHex[(member.crc >> 8) & 0xF], kHex[(member.crc >> 4) & 0xF],
                      kHex[member.crc & 0xF], '\0'};
  const bool file = member.kind == lha::MemberKind::File;
  std::string line = figures(std::to_string(member.originalSize), std::to_string(member.packedSize),
                             file ? ratioText(member.packedSize, member.originalSize) : "", times_.text(member.mtime),
                             escapeControls(member.method), file ? crc : "");
  const int figuresWidth = displayWidth(line);
  if (figuresWidth + displayWidth(name) <= kListingColumns) return line + name + "\n" + commentLines(member.comment);

  std::string out;
  for (const std::string& piece : splitToColumns(name, kListingColumns)) out += piece + "\n";
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return out + line + "\n" + commentLines(member.comment);
}

std::string Listing::totals() const {
  const std::string count = "合計 " + std::to_string(count_) + " 個";
  std::string line = padLeft(decimalText(original_), 10) + " " + padLeft(decimalText(packed_), 10) + " " +
                     padLeft(ratioText(packed_, original_), 6) + " " + count;
  return std::string(kRule) + "\n" + line + "\n";
}

}  // namespace unlha
