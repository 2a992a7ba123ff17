// The services through which core reaches the world. core knows no widget and
// no library (only the library's header, for its result names): platform/
// implements these with Qt and the archiver binding; tests replace them with
// fakes.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "unlha32.h"

namespace core {

// Message-box answers, with the Windows codes the program compares against.
enum Answer : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };
enum class Buttons { Ok, OkCancel, YesNoCancel };
enum class Icon { None, Information, Question, Error };

// Title shown by a message box that is given none.
inline const QString kProgramTitle = QStringLiteral("pexra");

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Modal. An empty title shows kProgramTitle. Closing the box from its title
  // bar or with Escape answers AnswerCancel. A `detail` shows below the text,
  // in smaller print (the summary of the archiver's report after a failure);
  // a `report` is shown whole on demand.
  virtual int messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                         const QString& detail = QString(), const QString& report = QString()) = 0;
};

class InputBoxService {
 public:
  virtual ~InputBoxService() = default;
  // Modal, OK and キャンセル. A cancelled box answers the empty text.
  virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;
};

struct OpenDialogRequest {
  QString title;
  QStringList filters;  // the choices as shown, e.g. "圧縮ファイル(*.lzh)"; the first is preselected
};

class OpenDialogService {
 public:
  virtual ~OpenDialogService() = default;
  // Modal. The chosen file's full path, or nullopt when the user cancelled.
  virtual std::optional<QString> openFile(const OpenDialogRequest& request) = 0;
};

class KeystrokeService {
 public:
  virtual ~KeystrokeService() = default;
  // Sends Page Down to the focused widget and returns once it is processed.
  virtual void sendPageDown() = 0;
};

// Attribute bits of a path, as the Windows file system reports them.
inline constexpr int kAttributeDirectory = 16;
inline constexpr int kAttributeArchive = 32;  // what an ordinary file carries

class AttributeQuery {
 public:
  virtual ~AttributeQuery() = default;
  // 16 for a directory, 32 for any other existing object; nullopt when the
  // path cannot be queried.
  virtual std::optional<int> attributes(const QString& path) = 0;
};

class HelpFileReader {
 public:
  virtual ~HelpFileReader() = default;
  // The lines of a code-page-932 text file, decoded; a line ends at CR LF or
  // at CR alone (LF alone stays inside its line). nullopt when the file
  // cannot be opened; a read error after opening ends the reading.
  virtual std::optional<QStringList> readLines(const QString& path) = 0;
};

class ProgramInfo {
 public:
  virtual ~ProgramInfo() = default;
  virtual QString directory() = 0;         // the program file's directory, no final separator
  virtual QString baseName() = 0;          // the program file's name without extension ("pexra")
  virtual QString commandLine() = 0;       // the arguments after the program's name, joined with one blank
  virtual QString workingDirectory() = 0;  // the folder the program was started in, no final separator
};

class ProgramEnd {
 public:
  virtual ~ProgramEnd() = default;
  // Ends the whole program at once; no further handler runs. The real one
  // does not return; fakes throw so that the caller unwinds.
  [[noreturn]] virtual void endNow(int status) = 0;
};

struct ArchiverReply {
  int32_t result = UNLHA_OK;  // or one of the library's UNLHA_E_* values
  // The whole report where the library hands it over (UnlhaWithReport); else
  // the buffer up to its first NUL, or the whole buffer.
  QString output;
};

// What a call of the library does, for the windows that show it.
enum class ArchiverAction { Pack, Unpack, List, Test, Delete };

class ArchiverLibrary {
 public:
  virtual ~ArchiverLibrary() = default;
  // One call of the library with `command` (converted to the library's
  // narrow encoding), which does `action`. The library hands over its whole
  // report where it can (UnlhaWithReport); one that only writes into a
  // buffer is given a fresh zeroed one of `bufferSize` bytes.
  virtual ArchiverReply unlha(const QString& command, int bufferSize, ArchiverAction action) = 0;
};

// The listing window as core sees it.
class ListingWindow {
 public:
  virtual ~ListingWindow() = default;
  // Replaces the listing text and shows the window modeless.
  virtual void showListing(const QString& text) = 0;
};

}  // namespace core
