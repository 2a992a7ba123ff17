// The browser window: an archive's members as a tree of folders, with the
// listing's columns, and commands on the chosen members — extract, test,
// delete, add, open — each one call of the archiver library on the program's
// background thread, with the progress window and the error box of the other
// windows. Members dragged out are extracted into a private temporary folder
// first, so that any file manager takes them as plain files; files dropped
// on the window are packed into the archive. The temporary folder goes with
// the window.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "core/archivebrowser.h"

class QAction;
class QLabel;
class QTreeView;

namespace ui {

class ArchiveTreeModel;
class Forms;

class frmbrowse : public QMainWindow {
  Q_OBJECT

 public:
  frmbrowse(Forms& forms, const QString& archive);
  ~frmbrowse() override;

  // Reads the archive's listing anew and shows it; the folders that were
  // open stay open where they still exist.
  void refresh();

  // The commands, given what their dialogs would ask for.
  void extractTo(const QString& folder, bool all);
  void testMembers(bool all);
  void deleteChosen();
  // Adds files and folders, after a question when members of their names are
  // there already. False when nothing was added.
  bool addFiles(const QStringList& files);
  // Extracts the chosen file into the temporary folder and opens it with its
  // application; the extracted file's path, or nothing.
  std::optional<QString> openChosen();
  // What a drag of `nodes` carries: extracted into the temporary folder.
  QList<QUrl> dragOut(const std::vector<int>& nodes);

  // The nodes chosen in the tree, the topmost of each chosen branch only.
  std::vector<int> chosenNodes() const;

  QTreeView* treemembers;
  QLabel* lblstatus;
  ArchiveTreeModel* model;
  QAction* mnuextract;
  QAction* mnuextractall;
  QAction* mnuwithpaths;
  QAction* mnutest;
  QAction* mnutestall;
  QAction* mnudelete;
  QAction* mnuaddfiles;
  QAction* mnuaddfolder;
  QAction* mnuopen;
  QAction* mnurefresh;
  QAction* mnuclose;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString chooseFolder();
  // A fresh folder inside the temporary folder, for one extraction.
  std::optional<QString> scratchFolder();
  void updateActions();
  void showStatus();

  Forms& forms_;
  core::ArchiveBrowser browser_;
  std::unique_ptr<QTemporaryDir> scratch_;
  int scratchCount_ = 0;
};

}  // namespace ui
