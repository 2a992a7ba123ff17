// The browser's tree: folders implied by paths, members of one name, and the
// member paths that a command on a selection names.
#include "core/archivetree.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using core::ArchiveEntry;
using core::ArchiveTree;

ArchiveEntry file(const QString& path, uint64_t size = 1) {
  ArchiveEntry entry;
  entry.path = path;
  entry.storedName = path;
  entry.originalSize = size;
  entry.packedSize = size;
  return entry;
}

ArchiveEntry folder(const QString& path) {
  ArchiveEntry entry = file(path, 0);
  entry.folder = true;
  return entry;
}

// The tree as text: each node's name, its children in brackets; "*" marks
// a node without a member of its own.
QString shape(const ArchiveTree& tree, int index = ArchiveTree::kRoot) {
  const ArchiveTree::Node& node = tree.node(index);
  QString text = node.name + (node.entry || index == ArchiveTree::kRoot ? QString() : QStringLiteral("*"));
  if (node.children.empty()) return text;
  QStringList children;
  for (int child : node.children) children << shape(tree, child);
  return text + u'[' + children.join(u' ') + u']';
}

int find(const ArchiveTree& tree, const QString& path) {
  for (int n = 1; n < tree.nodeCount(); ++n)
    if (tree.node(n).path == path) return n;
  return -1;
}

TEST(ArchiveTree, FoldersComeFromMembersAndFromPaths) {
  struct Case {
    std::vector<ArchiveEntry> entries;
    const char* shape;
  };
  const Case cases[] = {
      {{file("a.txt"), file("docs/b.txt"), file("docs/deep/c.txt")}, "[a.txt docs*[b.txt deep*[c.txt]]]"},
      // A folder member after its contents, or before: one node either way.
      {{file("docs/b.txt"), folder("docs/")}, "[docs[b.txt]]"},
      {{folder("docs"), file("docs/b.txt"), folder("docs/empty")}, "[docs[b.txt empty]]"},
      // One name twice: both members are there to choose.
      {{file("x.txt"), file("x.txt")}, "[x.txt x.txt]"},
      // An absolute name hangs below the top, as extraction makes it relative.
      {{file("/etc/hosts"), file("メモ/日本語.txt")}, "[etc*[hosts] メモ*[日本語.txt]]"},
  };
  for (const Case& c : cases) {
    const ArchiveTree tree(c.entries);
    EXPECT_EQ(shape(tree).toStdString(), c.shape);
  }
}

TEST(ArchiveTree, ASelectionNamesEveryMemberBelowItOnce) {
  const ArchiveTree tree({file("a.txt", 10), folder("docs"), file("docs/b.txt", 20), file("docs/deep/c.txt", 30),
                          file("other/d.txt", 40), file("a.txt", 50)});
  EXPECT_EQ(tree.memberCount(), 6u);
  EXPECT_EQ(tree.originalTotal(), 150u);

  const int docs = find(tree, QStringLiteral("docs"));
  const int deep = find(tree, QStringLiteral("docs/deep"));
  const int a = find(tree, QStringLiteral("a.txt"));
  EXPECT_EQ(tree.memberPaths({docs}), QStringList({"docs", "docs/b.txt", "docs/deep/c.txt"}));
  // The implied folder names its members only; a name chosen twice is named once.
  EXPECT_EQ(tree.memberPaths({deep, a}), QStringList({"a.txt", "docs/deep/c.txt"}));
  EXPECT_EQ(tree.topmost({deep, docs, a}), std::vector<int>({docs, a}));
  EXPECT_EQ(tree.topLevel(QStringLiteral("other")), find(tree, QStringLiteral("other")));
  EXPECT_FALSE(tree.topLevel(QStringLiteral("b.txt")));
}

TEST(ArchiveTree, SortingPutsFoldersFirst) {
  ArchiveTree tree({file("b.txt"), file("z/y.txt"), file("a.txt"), folder("c")});
  tree.sortChildren([&](int x, int y) { return tree.node(x).name < tree.node(y).name; });
  EXPECT_EQ(shape(tree).toStdString(), "[c z*[y.txt] a.txt b.txt]");
}

TEST(QuotedName, DoublesTheQuotesInside) {
  EXPECT_EQ(core::quotedName(QStringLiteral("my file")), QStringLiteral("\"my file\""));
  EXPECT_EQ(core::quotedName(QStringLiteral("say \"hi\".txt")), QStringLiteral("\"say \"\"hi\"\".txt\""));
}

}  // namespace
