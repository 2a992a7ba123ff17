// What the browser window does to its archive, window-free: each command is
// one call of the archiver library with the chosen members named exactly
// ("-p1": whole stored paths, letter case and all, no wildcards), and a
// failure shows the program's error box with the library's reason.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/archivetree.h"
#include "core/module1.h"
#include "core/services.h"

namespace core {

class ArchiveBrowser {
 public:
  // `module1` shows the error box, the same as the other windows show.
  ArchiveBrowser(ArchiverLibrary& archiver, Module1& module1, MessageBoxService& boxes, QString archive)
      : archiver_(archiver), module1_(module1), boxes_(boxes), archive_(std::move(archive)) {}

  const QString& archive() const { return archive_; }

  // The members, from the machine-readable listing; nullopt after a failure,
  // which the error box has told.
  std::optional<std::vector<ArchiveEntry>> list();
  // Extracts `members` (none: all) into `folder`, with their stored paths or
  // each under its own name.
  bool extract(const QStringList& members, const QString& folder, bool withPaths);
  // Tests `members` (none: all) and shows the library's summary.
  bool test(const QStringList& members);
  // Deletes `members` (at least one).
  bool remove(const QStringList& members);
  // Packs files and folders into the archive, each under its own name at the
  // archive's top, folders with their whole tree; newer files replace their
  // members.
  bool add(const QStringList& files);

  // The command texts, for the calls above.
  QString extractCommand(const QStringList& members, const QString& folder, bool withPaths) const;
  QString memberCommand(const QString& verb, const QStringList& members) const;
  QString addCommand(const QStringList& files) const;

 private:
  ArchiverReply call(const QString& command, int bufferSize, ArchiverAction action);

  ArchiverLibrary& archiver_;
  Module1& module1_;
  MessageBoxService& boxes_;
  QString archive_;
};

}  // namespace core
