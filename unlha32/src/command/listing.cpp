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

namespace unlha {

namespace {

const char kRule[] = "---------- ---------- ------ ---------- -------- ----- ---- --------------------";

std::string figures(const std::string& original, const std::string& packed, const std::string& ratio,
                    const std::string& time, const std::string& method, const std::string& crc) {
  return padLeft(original, 10) + " " + padLeft(packed, 10) + " " + padLeft(ratio, 6) + " " + padRight(time, 19) + " " +
         padRight(method, 5) + " " + padRight(crc, 4) + " ";
}

// A member's comment under its figures: each of its lines (cut to fit) on
// a line of its own, the first after "  コメント: ", the rest indented as far.
std::string commentLines(const std::string& comment) {
  const std::string first = "  コメント: ";
  const std::string rest(static_cast<size_t>(displayWidth(first)), ' ');
  std::string out;
  size_t begin = 0;
  while (begin < comment.size()) {
    size_t end = comment.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = comment.size();
    const std::string text = escapeControls(std::string_view(comment).substr(begin, end - begin));
    if (!text.empty())
      for (const std::string& piece : splitToColumns(text, kListingColumns - displayWidth(rest)))
        out += (out.empty() ? first : rest) + piece + "\n";
    // CR LF, LF or CR ends a line.
    begin = end + (comment.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return out;
}

}  // namespace

std::string ratioText(uint64_t packed, uint64_t original) {
  if (original == 0) return "";
  const uint64_t permille = (packed * 1000 + original / 2) / original;
  if (packed > original * 9) return ">900%";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%" PRIu64 ".%" PRIu64 "%%", permille / 10, permille % 10);
  return buffer;
}

std::string localTimeText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (localtime_r(&t, &parts) == nullptr) return "---------- --------";
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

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
  name = escapeControls(name);

  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", member.crc);
  const bool file = member.kind == lha::MemberKind::File;
  std::string line = figures(std::to_string(member.originalSize), std::to_string(member.packedSize),
                             file ? ratioText(member.packedSize, member.originalSize) : "", localTimeText(member.mtime),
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
  std::string line = padLeft(std::to_string(original_), 10) + " " + padLeft(std::to_string(packed_), 10) + " " +
                     padLeft(ratioText(packed_, original_), 6) + " " + count;
  return std::string(kRule) + "\n" + line + "\n";
}

}  // namespace unlha
