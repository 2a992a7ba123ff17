// The browser window through the real library: the tree of a scratch
// archive, and each command with the archive or the disk checked afterwards.
#include "ui/frmbrowse.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>
#include <filesystem>

#include "pexra/fake_services.h"
#include "platform/stat_attribute_query.h"
#include "platform/unlha_binding.h"
#include "ui/archive_tree_model.h"
#include "unlha/scratch_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// Opens the browser window on an archive that SetUp packs anew for each test. The tests call the
// window's commands directly, supply the answers through the fakes, and then look at the tree, the
// archive or the disk. Forms is built from the fakes, the attribute query and the archiver, so it
// has to stay below them.
class BrowserTest : public ::testing::Test {
 protected:
  // The files are chosen for what the tests compare: two names that differ only in case, with 8
  // and 9 bytes, a folder without files, a folder within a folder, and a Japanese name with a
  // blank. If the packing fails, the ASSERT in SetUp keeps the test body from running.
  void SetUp() override {
    fs::create_directories(scratch / "src/docs/deep");
    fs::create_directories(scratch / "src/empty");
    writeFile(scratch / "src/docs/メモ 1.txt", "日本語のメモ\n");
    writeFile(scratch / "src/docs/deep/x.bin", std::string(5000, 'x'));
    writeFile(scratch / "src/readme.txt", "read me\n");
    writeFile(scratch / "src/README.TXT", "READ ME!\n");
    const QString pack = QStringLiteral("u -r2x1 \"%1\" \"%2/*.*\"").arg(path("arc.lzh"), path("src"));
    ASSERT_EQ(archiver.unlha(pack, 1000, core::ArchiverAction::Pack).result, UNLHA_OK);
  }

  QString path(const std::string& name) const { return QString::fromStdString((scratch.path() / name).string()); }

  ui::frmbrowse& open() { return forms.browse(path("arc.lzh")); }

  // The index of the node at `nodePath`, its ancestors expanded.
  static QModelIndex indexOf(ui::frmbrowse& window, const QString& nodePath) {
    // An invalid index stands for the root, so the walk starts at the top level and goes down one
    // part of the path at a time.
    QModelIndex parent;
    for (const QString& part : nodePath.split(u'/')) {
      QModelIndex found;
      for (int row = 0; row < window.model->rowCount(parent); ++row) {
        const QModelIndex child = window.model->index(row, 0, parent);
        // Compares the node's own name with regard to case, which keeps "readme.txt" apart from
        // "README.TXT".
        if (window.model->tree()->node(window.model->nodeOf(child)).name == part) found = child;
      }
      // A part that is not found ends the walk with an invalid index. Since that also means the
      // root to the model, a test should check isValid() where the difference matters.
      if (!found.isValid()) return {};
      window.treemembers->expand(found);
      parent = found;
    }
    return parent;
  }

  // Replaces the selection. After the clearing, Select adds one path after the other, and Rows
  // widens each to its whole row, as a click in the tree would.
  static void choose(ui::frmbrowse& window, const QStringList& nodePaths) {
    window.treemembers->selectionModel()->clearSelection();
    for (const QString& nodePath : nodePaths)
      window.treemembers->selectionModel()->select(indexOf(window, nodePath),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // The texts of the first column in the order shown, for one level only; without a parent this is
  // the top level.
  static QStringList rowsOf(ui::frmbrowse& window, const QModelIndex& parent = {}) {
    QStringList names;
    for (int row = 0; row < window.model->rowCount(parent); ++row)
      names << window.model->index(row, 0, parent).data().toString();
    return names;
  }

  FakeServices fakes;
  platform::StatAttributeQuery attributes;
  platform::UnlhaBinding archiver{{QStringLiteral(PEXRA_BIN_DIR "/libunlha32.so")},
                                  [](const QString& message) { FAIL() << message.toStdString(); }};
  // The window works with the real library and real file attributes; what would ask the user or
  // end the program goes to the fakes.
  ui::Forms forms{{fakes.boxes, fakes.inputs, fakes.openDialog, fakes.keys, attributes, fakes.helpFiles, fakes.program,
                   fakes.end, archiver}};
  ScratchDir scratch;
};

TEST_F(BrowserTest, ShowsTheMembersAsATreeWithTheListingsFigures) {
  ui::frmbrowse& window = open();
  EXPECT_TRUE(fakes.boxes.calls.empty());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("arc.lzh - 書庫の中"));
  // Folders first, then names in order; the implied and the stored folders alike.
  EXPECT_EQ(rowsOf(window), QStringList({"docs", "empty", "README.TXT", "readme.txt"}));
  const QModelIndex docs = indexOf(window, QStringLiteral("docs"));
  EXPECT_EQ(rowsOf(window, docs), QStringList({"deep", "メモ 1.txt"}));
  // Walks through two folders, so the figures below belong to a member at the third level.
  const QModelIndex bin = indexOf(window, QStringLiteral("docs/deep/x.bin"));
  ASSERT_TRUE(bin.isValid());
  EXPECT_EQ(bin.siblingAtColumn(ui::ArchiveTreeModel::Original).data().toString(), QStringLiteral("5,000"));
  EXPECT_EQ(bin.siblingAtColumn(ui::ArchiveTreeModel::Method).data().toString(), QStringLiteral("-lh5-"));
  EXPECT_EQ(bin.siblingAtColumn(ui::ArchiveTreeModel::Os).data().toString(), QStringLiteral("Unix"));
  EXPECT_EQ(bin.siblingAtColumn(ui::ArchiveTreeModel::Level).data().toInt(), 2);
  // Seven counts the folders too: docs, docs/deep, empty and the four files.
  EXPECT_TRUE(window.lblstatus->text().startsWith(QStringLiteral("7 個のメンバー")))
      << window.lblstatus->text().toStdString();

  // Sorting by size, largest first: folders stay in front.
  window.treemembers->sortByColumn(ui::ArchiveTreeModel::Original, Qt::DescendingOrder);
  // mid(2) skips the two folders. Of the files, README.TXT has 9 bytes and readme.txt 8, so the
  // larger one leads.
  EXPECT_EQ(rowsOf(window).mid(2), QStringList({"README.TXT", "readme.txt"}));
}

TEST_F(BrowserTest, ExtractsTheChosenMembersWithAndWithoutTheirPaths) {
  ui::frmbrowse& window = open();
  // Choosing a folder stands for what lies below it: x.bin is extracted although only "docs/deep"
  // is selected.
  choose(window, {QStringLiteral("docs/deep"), QStringLiteral("readme.txt")});
  // With false the command takes the selection, with true, as further down, the whole archive.
  window.extractTo(path("out"), false);
  EXPECT_TRUE(fakes.boxes.calls.empty()) << fakes.boxes.calls[0].detail.toStdString();
  EXPECT_EQ(readFile(scratch / "out/docs/deep/x.bin"), std::string(5000, 'x'));
  EXPECT_EQ(readFile(scratch / "out/readme.txt"), "read me\n");
  // Only what was chosen: not its namesake of another case, not the rest.
  EXPECT_FALSE(fs::exists(scratch / "out/README.TXT"));
  EXPECT_FALSE(fs::exists(scratch / "out/docs/メモ 1.txt"));

  // The selection is still the one from above. Without paths both files land directly in the
  // target, and no "docs" folder may appear.
  window.mnuwithpaths->setChecked(false);
  window.extractTo(path("flat"), false);
  EXPECT_TRUE(fs::exists(scratch / "flat/x.bin"));
  EXPECT_TRUE(fs::exists(scratch / "flat/readme.txt"));
  EXPECT_FALSE(fs::exists(scratch / "flat/docs"));

  window.mnuwithpaths->setChecked(true);
  window.extractTo(path("all"), true);
  EXPECT_TRUE(fs::exists(scratch / "all/docs/メモ 1.txt"));
  // The folder without files has to come out as well, which works only if it is a member of its
  // own.
  EXPECT_TRUE(fs::is_directory(scratch / "all/empty"));
}

TEST_F(BrowserTest, DeletesAddsAndAsksBeforeReplacing) {
  ui::frmbrowse& window = open();
  choose(window, {QStringLiteral("readme.txt")});
  // The answer must be in place before the command, because deleting asks for consent during the
  // call.
  fakes.boxes.answers = {core::AnswerOk};
  window.deleteChosen();
  // Only the chosen spelling is gone; the namesake in capitals stays.
  EXPECT_EQ(rowsOf(window), QStringList({"docs", "empty", "README.TXT"}));

  writeFile(scratch / "new file.txt", "new");
  // Drops the question about deleting, so that the check below sees just what adding brings up.
  fakes.boxes.calls.clear();
  EXPECT_TRUE(window.addFiles({path("new file.txt")}));
  EXPECT_TRUE(fakes.boxes.calls.empty());
  EXPECT_TRUE(rowsOf(window).contains(QStringLiteral("new file.txt")));

  // A name the archive holds: asked first, and キャンセル changes nothing.
  const std::string before = readFile(scratch / "arc.lzh");
  fakes.boxes.answers = {core::AnswerCancel};
  // The folder is compared by its last name, "docs", which the archive already has at the top. The
  // refusal shows in three ways: the result false, the name in the box, and an archive equal byte
  // for byte to the copy taken before.
  EXPECT_FALSE(window.addFiles({path("src/docs")}));
  ASSERT_EQ(fakes.boxes.calls.size(), 1u);
  EXPECT_EQ(fakes.boxes.calls[0].detail, QStringLiteral("docs"));
  EXPECT_EQ(readFile(scratch / "arc.lzh"), before);
}

TEST_F(BrowserTest, TestsAndTellsTheSummary) {
  ui::frmbrowse& window = open();
  window.testMembers(true);
  ASSERT_EQ(fakes.boxes.calls.size(), 1u);
  EXPECT_EQ(fakes.boxes.calls[0].icon, core::Icon::Information);

  // A damaged member: the error box with the library's reason.
  std::string archive = readFile(scratch / "arc.lzh");
  // Changes one byte in the middle of the archive. XOR with a value other than zero is sure to
  // give a different byte, whatever stood there, and the length stays the same.
  archive[archive.size() / 2] ^= 0x55;
  writeFile(scratch / "arc.lzh", archive);
  fakes.boxes.calls.clear();
  // The window stays open while the file changes under it, so this second test has to read the
  // archive from the disk again.
  window.testMembers(true);
  ASSERT_EQ(fakes.boxes.calls.size(), 1u);
  EXPECT_EQ(fakes.boxes.calls[0].icon, core::Icon::Error);
  EXPECT_EQ(fakes.boxes.calls[0].text, QStringLiteral("正しく処理されませんでした。"));
}

TEST_F(BrowserTest, DragCarriesWholeExtractedFilesAndADropAdds) {
  ui::frmbrowse& window = open();
  // A folder, a folder inside it and a separate file: the inner one must not be carried twice,
  // which leaves two URLs.
  const QModelIndexList dragged = {indexOf(window, QStringLiteral("docs")),
                                   indexOf(window, QStringLiteral("docs/deep")),
                                   indexOf(window, QStringLiteral("README.TXT"))};
  // The files are already extracted when mimeData returns, so they can be read through the URLs at
  // once.
  std::unique_ptr<QMimeData> data(window.model->mimeData(dragged));
  ASSERT_NE(data, nullptr);
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 2);  // "docs/deep" lies inside "docs"
  const fs::path docs = urls[0].toLocalFile().toStdString();
  EXPECT_EQ(docs.filename(), "docs");
  EXPECT_EQ(readFile(docs / "deep/x.bin"), std::string(5000, 'x'));
  EXPECT_EQ(readFile(docs / "メモ 1.txt"), "日本語のメモ\n");
  EXPECT_EQ(readFile(urls[1].toLocalFile().toStdString()), "READ ME!\n");

  writeFile(scratch / "dropped.txt", "dropped");
  QMimeData drop;
  drop.setUrls({QUrl::fromLocalFile(path("dropped.txt"))});
  // Row and column -1 with an invalid parent mean a drop on the empty area, not on an entry.
  EXPECT_TRUE(window.model->dropMimeData(&drop, Qt::CopyAction, -1, -1, {}));
  // Lets waiting events run before the rows are read, so that work the drop has put off gets done.
  QApplication::processEvents();
  EXPECT_TRUE(rowsOf(window).contains(QStringLiteral("dropped.txt")));

  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
  // A URL that is no local file is refused before any drop.
  EXPECT_FALSE(window.model->canDropMimeData(&remote, Qt::CopyAction, -1, -1, {}));

  // The extracted copies go with the window.
  window.close();
  // The path was kept from the first URL; the extracted folder behind it must be gone once the
  // window is closed.
  EXPECT_FALSE(fs::exists(docs));
}

}  // namespace
