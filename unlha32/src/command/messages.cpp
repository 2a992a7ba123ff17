#include "command/messages.h"

#include "command/display_text.h"

namespace unlha {

namespace {

// After a broken chain of headers: what was found, and that the unlha
// tool's -s1 may reach the members after it. Both open the first line, ahead
// of the archive's path, so that even a report cut to a 120-byte buffer (as
// the program's 解凍 gives) keeps them.
constexpr char kDamagedHeader[] = "ヘッダーが壊れています";
constexpr char kHeadersAfterEnd[] = "書庫の後にも続きがあります";
constexpr char kSalvageHint[] = "。unlha -s1 で先を探せます";
constexpr char kReadOnHint[] = "。unlha -s1 で読めます";
// A rewrite refused for the same: -s1 writes the archive anew from what it
// reaches. Short, so that the longest words and offsets keep the first line
// within kFirstLineBytes.
constexpr char kRebuildHint[] = "。unlha -s1 で直せます";

// The archive's own words name the member where it is known, else the
// archive; a header that could not be read is told by where it starts.
Message aboutArchive(std::string words, const lha::Error& error) {
  Message message{std::move(words), error.member().empty() ? error.path() : error.member(), ""};
  if (error.member().empty() && error.hasOffset())
    message.cause = groupedNumber(error.offset()) + " バイト目のヘッダー";
  return message;
}

}  // namespace

std::string groupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

Result resultOf(const lha::Error& error) {
  using lha::ErrorKind;
  switch (error.kind()) {
    case ErrorKind::Read: return kReadError;
    case ErrorKind::Write: return kWriteError;
    case ErrorKind::Changed: return kChanged;
    case ErrorKind::Corrupt:
    case ErrorKind::Truncated:
    case ErrorKind::HeadersAfterEnd:
    case ErrorKind::EmptyName: return kCorrupt;
    case ErrorKind::Crc: return kCrcError;
    case ErrorKind::UnknownMethod: return kUnknownMethod;
    case ErrorKind::Unsupported:
      // A request the format cannot hold (a name too long for level 0, say):
      // the archive cannot be written as asked.
      return kWriteError;
    case ErrorKind::NameWithDotDot:
    case ErrorKind::NameWithNul:
    case ErrorKind::NameEmpty:
    case ErrorKind::PathThroughLink:
    case ErrorKind::LinkLeadsOut:
    case ErrorKind::LinkLoop:
    case ErrorKind::ArchiveItself: return kUnsafeName;
    case ErrorKind::Cancelled: return kCancelled;
    case ErrorKind::NoThread:
    case ErrorKind::Internal: return kInternal;
  }
  return kInternal;
}

Message messageOf(const lha::Error& error) {
  using lha::ErrorKind;
  const std::string& path = error.path();
  const std::string link = path + " -> " + error.target();
  switch (error.kind()) {
    case ErrorKind::Read: return {"読み込みエラー", path, describeErrno(error.errorNumber())};
    case ErrorKind::Write: return {"書き込みエラー", path, describeErrno(error.errorNumber())};
    case ErrorKind::Changed:
      return {"圧縮中にファイルの大きさが変わりました", path.empty() ? error.member() : path, ""};
    case ErrorKind::Corrupt: {
      // A member's packed data that does not decode; otherwise a header,
      // after which salvage may find more members.
      if (!error.member().empty()) return {"データが壊れています", error.member(), ""};
      if (!error.hasOffset()) return aboutArchive("書庫が壊れています", error);
      return {std::string(kDamagedHeader) + kSalvageHint, error.path(), groupedNumber(error.offset()) + " バイト目"};
    }
    case ErrorKind::HeadersAfterEnd:
      return {std::string(kHeadersAfterEnd) + kReadOnHint, error.path(),
              error.hasOffset() ? groupedNumber(error.offset()) + " バイト目" : ""};
    case ErrorKind::Truncated: return aboutArchive("書庫が途中で切れています", error);
    case ErrorKind::Crc: return aboutArchive("CRC エラー", error);
    case ErrorKind::UnknownMethod: {
      Message message = aboutArchive("未対応の圧縮方式です", error);
      message.cause = escapeControls(error.method());
      return message;
    }
    case ErrorKind::EmptyName:
      return {"名前のないメンバーを飛ばしました", "",
              error.hasOffset() ? groupedNumber(error.offset()) + " バイト目のヘッダー" : ""};
    case ErrorKind::Unsupported:
      return {"この形式では格納できません", error.member().empty() ? path : error.member(), ""};
    case ErrorKind::NameWithDotDot: return {"「..」を含む名前は解凍しません", path, ""};
    case ErrorKind::NameWithNul: return {"名前にヌル文字があるため解凍しません", path, ""};
    case ErrorKind::NameEmpty: return {"名前が空のため解凍しません", path, ""};
    case ErrorKind::PathThroughLink: return {"シンボリックリンクを通る名前は解凍しません", path, ""};
    case ErrorKind::LinkLeadsOut: return {"展開先の外を指すリンクは作りません", link, ""};
    case ErrorKind::LinkLoop: return {"循環するリンクは作りません", link, ""};
    case ErrorKind::ArchiveItself: return {"解凍中の書庫そのものは上書きしません", path, ""};
    case ErrorKind::Cancelled: return {"キャンセルしました。", "", ""};
    case ErrorKind::NoThread: return {"スレッドを開始できません", "", describeErrno(error.errorNumber())};
    case ErrorKind::Internal: break;
  }
  return {"内部エラーです", error.member().empty() ? path : error.member(), ""};
}

void failWith(const lha::Error& error) {
  // A command that ends here skips nothing: a member without a name is then
  // damage to the archive like any other.
  if (error.kind() == lha::ErrorKind::EmptyName)
    throw CommandError(kCorrupt, aboutArchive("書庫が壊れています", error));
  throw CommandError(resultOf(error), messageOf(error));
}

void refuseRewrite(const lha::Error& error) {
  using lha::ErrorKind;
  const bool chainBroken = error.kind() == ErrorKind::Truncated || error.kind() == ErrorKind::HeadersAfterEnd ||
                           error.kind() == ErrorKind::EmptyName ||
                           (error.kind() == ErrorKind::Corrupt && error.member().empty() && error.hasOffset());
  if (!chainBroken) failWith(error);
  Message message = error.kind() == ErrorKind::EmptyName ? aboutArchive("書庫が壊れています", error) : messageOf(error);
  message.words = message.words.substr(0, message.words.find("。")) + kRebuildHint;
  throw CommandError(kCorrupt, message);
}

void failWritingArchive(const std::string& archive, const lha::Error& error) {
  if (error.kind() != lha::ErrorKind::Write) failWith(error);
  throw CommandError(kWriteError, {"書き込みエラー", archive, describeErrno(error.errorNumber())});
}

void tellSkipped(Report& report, const lha::SkippedRegion& region) {
  const lha::Error& e = region.cause;
  if (e.kind() == lha::ErrorKind::HeadersAfterEnd && region.to == region.from + 1) {
    report.note({"続けてつながった書庫も読みました", e.path(), groupedNumber(region.to) + " バイト目から"});
    return;
  }
  Message message = messageOf(e);
  if (e.kind() == lha::ErrorKind::HeadersAfterEnd) message.words = kHeadersAfterEnd;
  if (e.kind() == lha::ErrorKind::Corrupt && e.member().empty()) message.words = kDamagedHeader;
  message.cause = groupedNumber(region.from) + "〜" + groupedNumber(region.to) + " バイト目を飛ばしました";
  report.fail(kCorrupt, message);
}

std::string memberTotals(uint64_t good, uint64_t damaged, uint64_t unknownMethod) {
  std::string text = "正常 " + groupedNumber(good) + " 個、破損 " + groupedNumber(damaged) + " 個";
  if (unknownMethod > 0) text += "、未対応 " + groupedNumber(unknownMethod) + " 個";
  return text + "。";
}

bool damagesMember(Result code) { return code == kCrcError || code == kCorrupt; }

void Report::fail(Result code, Message message) {
  if (result_ == kOk) {
    result_ = code;
    first_ = std::move(message);
  } else {
    lines_.push_back(message.text());
  }
}

void Report::note(const Message& message) { lines_.push_back(message.text()); }

std::string Report::render(std::string summary) const {
  // Built in the summary's own storage: a listing's summary is the listing.
  std::string out = std::move(summary);
  if (!out.empty()) out += '\n';
  if (failed()) out.insert(0, first_.text(kFirstLineBytes) + "\n");
  for (const std::string& line : lines_) out += line + "\n";
  return out;
}

}  // namespace unlha
