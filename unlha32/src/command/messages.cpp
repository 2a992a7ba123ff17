#include "command/messages.h"

#include "base/display_text.h"
#include "fs/file_io.h"

namespace unlha {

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
  if (dynamic_cast<const OutputError*>(&error) != nullptr) return kWriteError;
  if (dynamic_cast<const InputError*>(&error) != nullptr) return kReadError;
  switch (error.kind()) {
    case lha::ErrorKind::Io:
      return kReadError;
    case lha::ErrorKind::Corrupt:
    case lha::ErrorKind::Truncated:
      return kCorrupt;
    case lha::ErrorKind::Crc:
      return kCrcError;
    case lha::ErrorKind::UnknownMethod:
      return kUnknownMethod;
    default:
      // A request the format cannot hold (a name too long for level 0, say):
      // the archive cannot be written as asked.
      return kWriteError;
  }
}

std::string messageOf(const lha::Error& error, const std::string& what) {
  // Our own file errors already name the file and the cause.
  if (dynamic_cast<const OutputError*>(&error) != nullptr || dynamic_cast<const InputError*>(&error) != nullptr)
    return error.what();
  const std::string name = escapeControls(what);
  const std::string detail = escapeControls(error.what());
  switch (error.kind()) {
    case lha::ErrorKind::Io:
      return "読み込みエラー: " + name + "（" + detail + "）";
    case lha::ErrorKind::Corrupt:
      return "書庫が壊れています: " + name + "（" + detail + "）";
    case lha::ErrorKind::Truncated:
      return "書庫が途中で切れています: " + name + "（" + detail + "）";
    case lha::ErrorKind::Crc:
      return "CRC エラー: " + name;
    case lha::ErrorKind::UnknownMethod:
      return "未対応の圧縮方式です: " + name + "（" + detail + "）";
    default:
      return "この形式では格納できません: " + name + "（" + detail + "）";
  }
}

void Report::fail(Result code, const std::string& message) {
  if (result_ == kOk) {
    result_ = code;
    first_ = message;
  } else {
    lines_.push_back(message);
  }
}

void Report::note(const std::string& message) { lines_.push_back(message); }

std::string Report::render(const std::string& summary) const {
  std::string out;
  if (failed()) out += first_ + "\n";
  if (!summary.empty()) out += summary + "\n";
  for (const std::string& line : lines_) out += line + "\n";
  return out;
}

}  // namespace unlha
