#include "command/messages.h"

#include "command/display_text.h"

namespace unlha {

namespace {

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
    case ErrorKind::Corrupt:
      // A member's packed data that does not decode; otherwise a header.
      if (!error.member().empty()) return {"データが壊れています", error.member(), ""};
      return aboutArchive("書庫が壊れています", error);
    case ErrorKind::HeadersAfterEnd:
      return {"書庫の終わりの後にもメンバーがあります", error.path(),
              error.hasOffset() ? groupedNumber(error.offset()) + " バイト目から" : ""};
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
  message.cause = groupedNumber(region.from) + "〜" + groupedNumber(region.to) + " バイト目を飛ばしました";
  report.fail(kCorrupt, message);
}

std::string salvageHint(const lha::Error& error) {
  if (!error.hasOffset()) return "";
  const std::string at = groupedNumber(error.offset()) + " バイト目";
  if (error.kind() == lha::ErrorKind::HeadersAfterEnd)
    return at + "の終わりの印より後を読んでいません。unlha に -s1 を付けると続きのメンバーも読みます。";
  if (error.kind() == lha::ErrorKind::Corrupt && error.member().empty())
    return at + "のヘッダーが壊れていて、その先を読めません。unlha に -s1 を付けると先のメンバーを探します。";
  return "";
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

std::string Report::render(const std::string& summary) const {
  std::string out;
  if (failed()) out += first_.text(kFirstLineBytes) + "\n";
  if (!hint_.empty()) out += hint_ + "\n";
  if (!summary.empty()) out += summary + "\n";
  for (const std::string& line : lines_) out += line + "\n";
  return out;
}

}  // namespace unlha
