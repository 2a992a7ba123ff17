// The jobs that a file manager's menu starts: one job on many files, without
// questions (but the one it needs), each archiver call with the progress
// window; at the end a short report only when something failed or was left,
// and for testing always a summary.
#pragma once

#include <QString>
#include <QStringList>

#include "core/program_options.h"
#include "core/services.h"

namespace core {

struct BatchServices {
  ArchiverLibrary& archiver;
  MessageBoxService& boxes;
  InputBoxService& inputs;
  AttributeQuery& attributes;
  OpenDialogService& openDialog;
};

class BatchActions {
 public:
  explicit BatchActions(const BatchServices& services) : s_(services) {}

  // Runs the job of `action` (ExtractHere, ExtractTo, Compress or Test) on
  // `files`, absolute paths without a final separator; without files the
  // Open dialog asks for one. The exit status: 0 when every file was done.
  int run(ProgramAction action, QStringList files);

  // The folder an archive is extracted into, inside `folder` (which ends in
  // a separator): `folder` itself when the archive's members all lie below
  // one top-level name that `folder` does not hold yet; else a new folder
  // named after the archive, numbered when that name exists ("name (2)").
  QString targetFor(const QString& archive, const QStringList& memberPaths, const QString& folder);

  // `base` when nothing of that name exists, else "base (2)", "base (3)" …,
  // the first free; `suffix` follows each name (".lzh").
  QString freeName(const QString& base, const QString& suffix = QString());

 private:
  struct Failure {
    QString file;
    QString reason;
  };

  int extract(const QStringList& archives, const QString& chosenFolder);
  int compress(const QStringList& files);
  int test(const QStringList& archives);
  // The error box for what failed and what was left after a cancel; 0 when
  // there was nothing to tell, else 1.
  int report(const QString& whatFailed, const QList<Failure>& failures, qsizetype left);

  BatchServices s_;
};

// The first line of a report: the reason of a failure.
QString reasonOf(const QString& report);

}  // namespace core
