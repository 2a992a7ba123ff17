/*
 * Shows one archive as a tree and turns menu, toolbar, mouse and drag actions into calls on
 * browser_. refresh() lists the archive, gives the model a new tree and restores sorting and open
 * folders; the commands that change the archive end with it. Commands on a choice go from the
 * view's selection through chosenNodes() to member paths, which browser_ takes. Opening and
 * dragging out share one temporary folder, made on first need by scratchFolder() and removed when
 * the window closes.
 */
#include "ui/frmbrowse.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include "ui/archive_tree_model.h"
#include "ui/forms.h"
#include "ui/program_icon.h"

namespace ui {

namespace {

constexpr QSize kStartSize(880, 560);
// Qt's own file dialogs, as the program's Open dialog: the desktop's native
// ones need services (a portal, D-Bus) that a plain X session may lack.
constexpr QFileDialog::Options kDialogs = QFileDialog::DontUseNativeDialog;
// Names shown in the question before files replace members of their names.
constexpr qsizetype kNamesInQuestion = 10;

// Adding the action to the window itself makes its shortcut work anywhere in that window, whether
// or not a menu or toolbar shows it. Empty keys, as for mnuwithpaths, leave the action without a
// shortcut.
QAction* command(QWidget* owner, const QString& text, const QKeySequence& keys, const QString& name) {
  auto* action = new QAction(text, owner);
  action->setObjectName(name);
  if (!keys.isEmpty()) action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(action);
  return action;
}

}  // namespace

frmbrowse::frmbrowse(Forms& forms, const QString& archive)
    : QMainWindow(nullptr),
      forms_(forms),
      browser_(forms.services().archiver, forms.module1(), forms.services().boxes, archive) {
  setObjectName(QStringLiteral("frmbrowse"));
  // Forms owns this window through a unique_ptr, so closing may only hide it; if Qt deleted it on
  // close, that pointer would dangle.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QFileInfo(archive).fileName() + QStringLiteral(" - 書庫の中"));
  setWindowIcon(programIcon());
  resize(kStartSize);

  model = new ArchiveTreeModel(this);
  model->setDragOut([this](const std::vector<int>& nodes) { return dragOut(nodes); });
  connect(model, &ArchiveTreeModel::filesDropped, this, [this](const QStringList& files) { addFiles(files); });

  treemembers = new QTreeView(this);
  treemembers->setObjectName(QStringLiteral("treemembers"));
  treemembers->setModel(model);
  treemembers->setUniformRowHeights(true);  // 100,000 rows scroll without measuring each
  treemembers->setSelectionMode(QAbstractItemView::ExtendedSelection);
  treemembers->setSortingEnabled(true);
  // No tree is loaded yet. What counts here is the header's sort indicator, which refresh() reads
  // to sort every new tree.
  treemembers->sortByColumn(ArchiveTreeModel::Name, Qt::AscendingOrder);
  treemembers->setDragEnabled(true);
  treemembers->setAcceptDrops(true);
  treemembers->setDropIndicatorShown(false);
  treemembers->setDragDropMode(QAbstractItemView::DragDrop);
  treemembers->setDefaultDropAction(Qt::CopyAction);
  treemembers->setContextMenuPolicy(Qt::CustomContextMenu);
  treemembers->header()->setStretchLastSection(true);
  // Widths from what each column holds at its widest, not from measuring
  // every row (which a large archive would make slow).
  const QFontMetrics metrics = treemembers->fontMetrics();
  // Each width is the advance of the sample text in the view's font plus 24 pixels of room.
  // Comment, the last column, has no entry because the header stretches the last section over the
  // remaining space.
  const struct {
    int column;
    const char* widest;
  } kWidths[] = {{ArchiveTreeModel::Name, "MMMMMMMMMMMMMMMMMMMMMMMMMMMM"},
                 {ArchiveTreeModel::Original, "4,294,967,295"},
                 {ArchiveTreeModel::Packed, "4,294,967,295"},
                 {ArchiveTreeModel::Ratio, "100.0%"},
                 {ArchiveTreeModel::Time, "0000-00-00 00:00:00"},
                 {ArchiveTreeModel::Method, "-lh5-"},
                 {ArchiveTreeModel::Os, "Macintosh"},
                 {ArchiveTreeModel::Level, "レベル"},
                 {ArchiveTreeModel::Crc, "FFFF"}};
  for (const auto& width : kWidths)
    treemembers->setColumnWidth(width.column, metrics.horizontalAdvance(QString::fromUtf8(width.widest)) + 24);
  setCentralWidget(treemembers);

  mnuextract = command(this, QStringLiteral("選んだものを解凍(&E)..."), QKeySequence(Qt::CTRL | Qt::Key_E),
                       QStringLiteral("mnuextract"));
  mnuextractall = command(this, QStringLiteral("すべて解凍(&A)..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                          QStringLiteral("mnuextractall"));
  mnuwithpaths = command(this, QStringLiteral("フォルダー構成を保って解凍(&P)"), {}, QStringLiteral("mnuwithpaths"));
  mnuwithpaths->setCheckable(true);
  mnuwithpaths->setChecked(true);
  mnutest = command(this, QStringLiteral("選んだものをテスト(&T)"), QKeySequence(Qt::CTRL | Qt::Key_T),
                    QStringLiteral("mnutest"));
  mnutestall = command(this, QStringLiteral("すべてテスト"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
                       QStringLiteral("mnutestall"));
  mnudelete = command(this, QStringLiteral("削除(&D)"), QKeySequence::Delete, QStringLiteral("mnudelete"));
  mnuaddfiles = command(this, QStringLiteral("ファイルを追加(&F)..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                        QStringLiteral("mnuaddfiles"));
  mnuaddfolder = command(this, QStringLiteral("フォルダーを追加(&O)..."),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), QStringLiteral("mnuaddfolder"));
  mnuopen = command(this, QStringLiteral("開く(&N)"), QKeySequence(Qt::Key_Return), QStringLiteral("mnuopen"));
  mnurefresh =
      command(this, QStringLiteral("最新の情報に更新(&R)"), QKeySequence::Refresh, QStringLiteral("mnurefresh"));
  mnuclose = command(this, QStringLiteral("閉じる(&C)"), QKeySequence::Close, QStringLiteral("mnuclose"));

  mnuextract->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  mnutest->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  mnudelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  mnuaddfiles->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  mnuopen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  mnurefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

  QMenu* archiveMenu = menuBar()->addMenu(QStringLiteral("書庫(&F)"));
  archiveMenu->addActions({mnuextract, mnuextractall, mnuwithpaths});
  archiveMenu->addSeparator();
  archiveMenu->addActions({mnutest, mnutestall});
  archiveMenu->addSeparator();
  archiveMenu->addActions({mnuaddfiles, mnuaddfolder, mnudelete});
  archiveMenu->addSeparator();
  archiveMenu->addActions({mnuopen, mnurefresh});
  archiveMenu->addSeparator();
  archiveMenu->addAction(mnuclose);

  QToolBar* tools = addToolBar(QStringLiteral("コマンド"));
  tools->setObjectName(QStringLiteral("toolbar"));
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->addActions({mnuextract, mnutest, mnuaddfiles, mnudelete, mnuopen, mnurefresh});

  lblstatus = new QLabel(this);
  lblstatus->setObjectName(QStringLiteral("lblstatus"));
  statusBar()->addWidget(lblstatus, 1);

  connect(mnuextract, &QAction::triggered, this, [this] {
    // The dialog answers an empty string when it is cancelled, and then nothing is extracted.
    if (const QString folder = chooseFolder(); !folder.isEmpty()) extractTo(folder, false);
  });
  connect(mnuextractall, &QAction::triggered, this, [this] {
    if (const QString folder = chooseFolder(); !folder.isEmpty()) extractTo(folder, true);
  });
  connect(mnutest, &QAction::triggered, this, [this] { testMembers(false); });
  connect(mnutestall, &QAction::triggered, this, [this] { testMembers(true); });
  connect(mnudelete, &QAction::triggered, this, &frmbrowse::deleteChosen);
  connect(mnuaddfiles, &QAction::triggered, this, [this] {
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("追加するファイル"), QString(),
                                                            QString(), nullptr, kDialogs);
    if (!files.isEmpty()) addFiles(files);
  });
  connect(mnuaddfolder, &QAction::triggered, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("追加するフォルダー"), QString(),
                                                             kDialogs | QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) addFiles({folder});
  });
  connect(mnuopen, &QAction::triggered, this, [this] { openChosen(); });
  connect(mnurefresh, &QAction::triggered, this, &frmbrowse::refresh);
  connect(mnuclose, &QAction::triggered, this, &QWidget::close);
  // Folders are left to the tree view, which expands or collapses them on a double click by
  // itself. For a file, openChosen() works from the selection and not from this index.
  connect(treemembers, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!model->tree()->node(model->nodeOf(index)).folder) openChosen();
  });
  connect(treemembers, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addActions({mnuopen, mnuextract, mnutest, mnudelete});
    menu.addSeparator();
    menu.addActions({mnuextractall, mnuaddfiles, mnurefresh});
    // A scroll area reports the menu position in viewport coordinates; mapping from the tree view
    // itself would shift the menu by the height of the header.
    menu.exec(treemembers->viewport()->mapToGlobal(at));
  });
  // Loads the first tree. Other methods use model->tree() without a null check, so this has to
  // happen before the user can reach a command.
  refresh();
  // setModel() created this selection model. Another setModel() call would bring a new one, and
  // this connection would have to be made again.
  connect(treemembers->selectionModel(), &QItemSelectionModel::selectionChanged, this, &frmbrowse::updateActions);
  updateActions();
}

frmbrowse::~frmbrowse() = default;

// Indexes and node numbers belong to one tree only, so open folders are carried over to the next
// tree by their paths.
void frmbrowse::refresh() {
  QSet<QString> open;
  // The paths of the expanded folders, to open again.
  std::function<void(const QModelIndex&)> remember = [&](const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex child = model->index(row, 0, parent);
      // The walk goes down only through open folders, so its cost follows what is unfolded and not
      // the size of the archive. A folder left open inside a closed one is not remembered.
      if (!treemembers->isExpanded(child)) continue;
      open.insert(model->tree()->node(model->nodeOf(child)).path);
      remember(child);
    }
  };
  // There is no tree on the first call, from the constructor, and so nothing to remember.
  if (model->tree()) remember({});

  // A failed listing gives an empty tree instead of none: the totals show zero, and model->tree()
  // stays non-null for the other methods.
  std::optional<std::vector<core::ArchiveEntry>> entries = browser_.list();
  model->setTree(
      std::make_unique<core::ArchiveTree>(entries ? std::move(*entries) : std::vector<core::ArchiveEntry>{}));
  const QHeaderView* header = treemembers->header();
  model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());

  std::function<void(const QModelIndex&)> reopen = [&](const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex child = model->index(row, 0, parent);
      // A path that was not open ends the walk of its branch. If docs and docs/img were open and
      // docs is gone from the new listing, neither is looked for further.
      if (!open.contains(model->tree()->node(model->nodeOf(child)).path)) continue;
      treemembers->expand(child);
      reopen(child);
    }
  };
  if (!open.isEmpty()) reopen({});
  showStatus();
  // Resetting a selection model emits no selectionChanged(), so the actions have to be brought up
  // to date here.
  updateActions();
}

void frmbrowse::showStatus() {
  const core::ArchiveTree* tree = model->tree();
  // One arg() call with all four strings fills the places in a single pass. With chained calls, an
  // archive path containing "%1" could be taken for a place to fill.
  lblstatus->setText(QStringLiteral("%1 個のメンバー　原サイズ %2 バイト　圧縮サイズ %3 バイト　%4")
                         .arg(groupedNumber(tree->memberCount()), groupedNumber(tree->originalTotal()),
                              groupedNumber(tree->packedTotal()), QDir::toNativeSeparators(browser_.archive())));
}

// Extract, test, delete and open need a selection, while the two "all" commands need at least one
// member. Open is enabled for any selection; openChosen() itself turns down folders and multiple
// choices.
void frmbrowse::updateActions() {
  const bool chosen = treemembers->selectionModel() != nullptr && treemembers->selectionModel()->hasSelection();
  const bool any = model->tree() != nullptr && model->tree()->memberCount() > 0;
  mnuextract->setEnabled(chosen);
  mnutest->setEnabled(chosen);
  mnudelete->setEnabled(chosen);
  mnuopen->setEnabled(chosen);
  mnuextractall->setEnabled(any);
  mnutestall->setEnabled(any);
}

// selectedRows() gives one index per selected row, so a node is not repeated for each column. With
// docs and docs/a.txt both selected, topmost() leaves docs alone.
std::vector<int> frmbrowse::chosenNodes() const {
  std::vector<int> nodes;
  for (const QModelIndex& index : treemembers->selectionModel()->selectedRows(ArchiveTreeModel::Name))
    nodes.push_back(model->nodeOf(index));
  return model->tree()->topmost(nodes);
}

QString frmbrowse::chooseFolder() {
  return QFileDialog::getExistingDirectory(this, QStringLiteral("解凍先のフォルダー"),
                                           QFileInfo(browser_.archive()).absolutePath(),
                                           kDialogs | QFileDialog::ShowDirsOnly);
}

void frmbrowse::extractTo(const QString& folder, bool all) {
  const QStringList members = all ? QStringList() : model->tree()->memberPaths(chosenNodes());
  // An empty list stands for the whole archive in the call below. Without this check, extracting
  // with nothing chosen would extract everything; testMembers() keeps the same rule.
  if (!all && members.isEmpty()) return;
  browser_.extract(members, folder, mnuwithpaths->isChecked());
}

void frmbrowse::testMembers(bool all) {
  const QStringList members = all ? QStringList() : model->tree()->memberPaths(chosenNodes());
  if (!all && members.isEmpty()) return;
  browser_.test(members);
}

void frmbrowse::deleteChosen() {
  const QStringList members = model->tree()->memberPaths(chosenNodes());
  if (members.isEmpty()) return;
  const int answer = forms_.services().boxes.messageBox(
      QStringLiteral("選んだ %1 個のメンバーを書庫から削除します。").arg(members.size()), core::Buttons::OkCancel,
      core::Icon::Question, QStringLiteral("削除の確認"));
  if (answer != core::AnswerOk) return;
  browser_.remove(members);
  // The archive is listed again whatever remove() did, so the tree shows what the archive now
  // holds.
  refresh();
}

// Only the last part of each path is compared, and only with the top level of the tree:
// /home/a/notes.txt asks about a member notes.txt, not about docs/notes.txt. Refusing the question
// leaves the archive and the tree as they were.
bool frmbrowse::addFiles(const QStringList& files) {
  if (files.isEmpty()) return false;
  QStringList present;
  for (const QString& file : files) {
    const QString name = QFileInfo(file).fileName();
    if (model->tree()->topLevel(name)) present << name;
  }
  if (!present.isEmpty()) {
    // With 12 matching names the question lists the first 10 and an ellipsis; with exactly 10 it
    // lists them all without one.
    QStringList shown = present.mid(0, kNamesInQuestion);
    if (present.size() > kNamesInQuestion) shown << QStringLiteral("…");
    const int answer = forms_.services().boxes.messageBox(
        QStringLiteral("書庫には同じ名前のメンバーがあります。新しいファイルで更新しますか？"), core::Buttons::OkCancel,
        core::Icon::Question, QStringLiteral("追加の確認"), shown.join(u'\n'));
    if (answer != core::AnswerOk) return false;
  }
  const bool added = browser_.add(files);
  refresh();
  return added;
}

// Every extraction gets its own numbered folder, 1, then 2 and so on, so extracting a member again
// does not overwrite a copy that another application may still have open.
std::optional<QString> frmbrowse::scratchFolder() {
  if (!scratch_) {
    scratch_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pexra-XXXXXX"));
    if (!scratch_->isValid()) {
      // Dropping the invalid object lets the next call try again instead of taking it for a usable
      // folder.
      scratch_.reset();
      return std::nullopt;
    }
  }
  const QString folder = scratch_->filePath(QString::number(++scratchCount_));
  if (!QDir().mkpath(folder)) return std::nullopt;
  return folder;
}

std::optional<QString> frmbrowse::openChosen() {
  const std::vector<int> nodes = chosenNodes();
  if (nodes.size() != 1 || model->tree()->node(nodes.front()).folder) return std::nullopt;
  const std::optional<QString> folder = scratchFolder();
  if (!folder) return std::nullopt;
  const core::ArchiveTree::Node& node = model->tree()->node(nodes.front());
  // Paths are kept here whatever mnuwithpaths says, because the file is then looked for under its
  // full member path: docs/a.txt in the second scratch folder is 2/docs/a.txt.
  if (!browser_.extract(model->tree()->memberPaths(nodes), *folder, true)) return std::nullopt;
  const QString file = *folder + u'/' + node.path;
  QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  return file;
}

// Runs when the model needs the files behind a drag. Only the topmost nodes become URLs, since a
// folder's URL already covers what lies in it: dragging docs together with docs/a.txt hands over
// docs once.
QList<QUrl> frmbrowse::dragOut(const std::vector<int>& nodes) {
  const core::ArchiveTree& tree = *model->tree();
  const std::vector<int> topmost = tree.topmost(nodes);
  const QStringList members = tree.memberPaths(topmost);
  const std::optional<QString> folder = scratchFolder();
  // The test for no members comes before extract(), for which an empty list would mean the whole
  // archive.
  if (members.isEmpty() || !folder || !browser_.extract(members, *folder, true)) return {};
  QList<QUrl> urls;
  for (int node : topmost) urls << QUrl::fromLocalFile(*folder + u'/' + tree.node(node).path);
  return urls;
}

// The window object lives on after closing, so its destructor cannot be relied on to remove the
// copies now. If the window is shown again, scratchFolder() makes a new temporary folder, and the
// numbering goes on from the last count.
void frmbrowse::closeEvent(QCloseEvent* event) {
  scratch_.reset();  // the extracted copies go with the window
  QMainWindow::closeEvent(event);
}

}  // namespace ui
