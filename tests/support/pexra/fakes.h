// Fakes of core's services: each records what it was asked and answers from a
// script the test sets up.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "core/services.h"

namespace testsupport {

struct BoxCall {
  QString text;
  core::Buttons buttons;
  core::Icon icon;
  QString title;
  QString detail = QString();
  QString report = QString();
};

class FakeMessageBox : public core::MessageBoxService {
 public:
  int messageBox(const QString& text, core::Buttons buttons, core::Icon icon, const QString& title,
                 const QString& detail = QString(), const QString& report = QString()) override;
  std::deque<int> answers;  // next answers; OK when empty
  std::vector<BoxCall> calls;
};

struct InputCall {
  QString prompt;
  QString title;
  QString defaultText;
};

class FakeInputBox : public core::InputBoxService {
 public:
  QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
  std::deque<QString> answers;  // next answers; then the empty text, or the proposal:
  bool acceptProposals = false;
  std::vector<InputCall> calls;
};

class FakeAttributes : public core::AttributeQuery {
 public:
  std::optional<int> attributes(const QString& path) override;
  QMap<QString, int> values;  // paths not listed cannot be queried
  QStringList queried;
};

// Thrown by FakeProgramEnd so that the handler that ended the program unwinds.
struct ProgramEnded {
  int status;
};

class FakeProgramEnd : public core::ProgramEnd {
 public:
  [[noreturn]] void endNow(int status) override;
};

struct ArchiverCall {
  QString command;
  int bufferSize;
  core::ArchiverAction action;
};

class FakeArchiver : public core::ArchiverLibrary {
 public:
  core::ArchiverReply unlha(const QString& command, int bufferSize, core::ArchiverAction action) override;
  int32_t result = 0;
  QString output;
  std::deque<core::ArchiverReply> replies;  // answered first, one per call; then result and output
  std::vector<ArchiverCall> calls;
};

class FakeListing : public core::ListingWindow {
 public:
  void showListing(const QString& text) override { shown.push_back(text); }
  std::vector<QString> shown;
};

class FakeOpenDialog : public core::OpenDialogService {
 public:
  std::optional<QString> openFile(const core::OpenDialogRequest& request) override;
  std::optional<QString> answer;  // nullopt: the user cancels
  std::vector<core::OpenDialogRequest> requests;
};

class FakeKeystroke : public core::KeystrokeService {
 public:
  void sendPageDown() override;
  int pageDowns = 0;
  std::function<void()> onPageDown;  // runs the real effect where a test needs it
};

class FakeHelpFiles : public core::HelpFileReader {
 public:
  std::optional<QStringList> readLines(const QString& path) override;
  std::optional<QStringList> lines;  // nullopt: the file cannot be opened
  QStringList paths;
};

class FakeProgramInfo : public core::ProgramInfo {
 public:
  QString directory() override { return programDirectory; }
  QString baseName() override { return programBaseName; }
  QString commandLine() override { return arguments; }
  QString workingDirectory() override { return currentDirectory; }
  QString programDirectory = QStringLiteral("/opt/pexra");
  QString programBaseName = QStringLiteral("pexra");
  QString arguments;
  QString currentDirectory = QStringLiteral("/home/u/作業");
};

}  // namespace testsupport
