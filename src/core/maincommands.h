// The main window's commands without the window: picking the input file, and
// 圧縮, 解凍 and 閲覧. Each checks the two fields, may rewrite the output field,
// and makes at most one archive procedure call; whether that call succeeded
// does not matter here (the procedure has already told the user).
#pragma once

#include <QChar>
#include <QString>

#include "core/module1.h"
#include "core/pathrules.h"
#include "core/services.h"

namespace core {

// The main window's two text fields. Read afresh at every use; a new text is
// written at once, so that a box shown afterwards has it in the field behind.
class MainFields {
 public:
  virtual ~MainFields() = default;
  virtual QString input() = 0;
  virtual QString output() = 0;
  virtual void setInput(const QString& text) = 0;
  virtual void setOutput(const QString& text) = 0;
};

// What the Open dialog of the input selection asks for.
OpenDialogRequest inputselectrequest();

class MainCommands {
 public:
  MainCommands(Module1& module1, MessageBoxService& boxes, OpenDialogService& openDialog, QChar separator = kSeparator)
      : module1_(module1), boxes_(boxes), openDialog_(openDialog), separator_(separator) {}

  // The Open dialog; a chosen file goes to the input field and its directory
  // to the output field. Cancel changes nothing.
  void inputselect(MainFields& fields);
  // A file dropped on the window: taken as the Open dialog's choice.
  void inputChosen(MainFields& fields, const QString& path);
  // Packs the input. An output ending in the separator names a directory: the
  // archive name is then derived beside the input and confirmed first.
  void press(MainFields& fields);
  // Unpacks the input archive into the output directory.
  void unpress(MainFields& fields);
  // Shows the input archive's listing.
  void view(MainFields& fields);

 private:
  void tell(const QString& text);
  // Tells `message` when `text` is empty.
  bool missing(const QString& text, const QString& message);
  // The "は存在しません。" box when the input is no existing plain file.
  bool inputexists(const QString& input);

  Module1& module1_;
  MessageBoxService& boxes_;
  OpenDialogService& openDialog_;
  QChar separator_;
};

}  // namespace core
