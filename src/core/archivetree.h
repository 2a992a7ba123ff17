// An archive's members as a tree of folders, for the browser window. The
// members come from the library's machine-readable listing; folders that
// only the members' paths imply ("docs/a.txt" without a "docs/" member)
// become nodes of their own. The tree is built once per listing and never
// changed, so its nodes are plain indexes that a view can hold on to.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace core {

// One member as the listing describes it.
struct ArchiveEntry {
  QString path;        // as stored, "/" between folders, no final "/"
  QString storedName;  // the path as the listing writes it (escaped): how a command names it exactly
  bool folder = false;
  QString linkTarget;  // not empty for a symbolic link
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
  QDateTime time;  // the modification time, local
  QString method;  // "-lh5-", "-lhd-", …
  QString os;      // the origin system as the listing names it
  int headerLevel = 0;
  QString crc;  // four hex digits, empty for folders and links
  QString comment;
};

class ArchiveTree {
 public:
  static constexpr int kRoot = 0;

  struct Node {
    QString name;                 // the last component; empty for the root
    QString path;                 // the whole path below the archive's top
    int parent = -1;              // kRoot's parent is -1
    std::vector<int> children;    // in listing order until sorted
    std::optional<size_t> entry;  // the member; none for an implied folder and the root
    bool folder = false;
  };

  // Builds the tree of `entries`. A later member of a path that is already
  // there (an archive may hold one name twice) gets a node of its own beside
  // the first, so that every member can be chosen.
  explicit ArchiveTree(std::vector<ArchiveEntry> entries);

  const std::vector<ArchiveEntry>& entries() const { return entries_; }
  const Node& node(int index) const { return nodes_[static_cast<size_t>(index)]; }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  const ArchiveEntry* entryOf(int index) const;

  // The stored names (ArchiveEntry::storedName) of the members at and below
  // the given nodes, each once, in archive order: what a command on that
  // selection names.
  QStringList memberPaths(const std::vector<int>& nodes) const;

  // The nodes of `nodes` that lie below no other of them, in their order.
  std::vector<int> topmost(const std::vector<int>& nodes) const;

  // The nodes right below the root, by name: what a drop of files of those
  // names would replace.
  std::optional<int> topLevel(const QString& name) const;

  // Orders every node's children: folders first, then by `less` on the
  // nodes; the sort is stable.
  template <typename Less>
  void sortChildren(Less less) {
    for (Node& node : nodes_)
      std::stable_sort(node.children.begin(), node.children.end(), [&](int a, int b) {
        const bool folderA = nodes_[static_cast<size_t>(a)].folder, folderB = nodes_[static_cast<size_t>(b)].folder;
        if (folderA != folderB) return folderA;
        return less(a, b);
      });
  }

  // Sizes of all the members: how many, original and packed bytes.
  uint64_t memberCount() const { return entries_.size(); }
  uint64_t originalTotal() const { return originalTotal_; }
  uint64_t packedTotal() const { return packedTotal_; }

 private:
  int folderNode(const QString& path);
  void collect(int index, std::vector<bool>& chosen) const;

  std::vector<ArchiveEntry> entries_;
  std::vector<Node> nodes_;
  uint64_t originalTotal_ = 0;
  uint64_t packedTotal_ = 0;
};

// A name as one word of the command language: in double quotes, a double
// quote inside doubled.
QString quotedName(const QString& name);

}  // namespace core
