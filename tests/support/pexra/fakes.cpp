/*
 * Message box, input box and archiver answers are taken from the front of a queue, with a fallback
 * once it is empty. The other fakes answer from plain fields that stay the same from call to call,
 * and ending the program is turned into an exception.
 */
#include "pexra/fakes.h"

namespace testsupport {

int FakeMessageBox::messageBox(const QString& text, core::Buttons buttons, core::Icon icon, const QString& title,
                               const QString& detail, const QString& report) {
  calls.push_back({text, buttons, icon, title, detail, report});
  if (answers.empty()) return core::AnswerOk;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

QString FakeInputBox::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  calls.push_back({prompt, title, defaultText});
  if (answers.empty()) return acceptProposals ? defaultText : QString();
  QString answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<int> FakeAttributes::attributes(const QString& path) {
  queried << path;
  const auto it = values.constFind(path);
  // A listed path whose value is 0 still answers 0, so nullopt is left for unlisted paths.
  if (it == values.constEnd()) return std::nullopt;
  return *it;
}

// The throw leaves this noreturn function without ending the test process; startProgram catches it
// and returns the status.
void FakeProgramEnd::endNow(int status) { throw ProgramEnded{status}; }

core::ArchiverReply FakeArchiver::unlha(const QString& command, int bufferSize, core::ArchiverAction action) {
  calls.push_back({command, bufferSize, action});
  if (!replies.empty()) {
    core::ArchiverReply reply = replies.front();
    replies.pop_front();
    return reply;
  }
  return {result, output};
}

std::optional<QString> FakeOpenDialog::openFile(const core::OpenDialogRequest& request) {
  requests.push_back(request);
  return answer;
}

void FakeKeystroke::sendPageDown() {
  ++pageDowns;
  // The count is raised first, so the hook already sees this press.
  if (onPageDown) onPageDown();
}

std::optional<QStringList> FakeHelpFiles::readLines(const QString& path) {
  paths << path;
  return lines;
}

}  // namespace testsupport
