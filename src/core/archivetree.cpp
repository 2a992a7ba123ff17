/*
 * Builds a folder tree from the flat member list and turns selected nodes back into the names a
 * command needs. Nodes refer to each other by index into nodes_ and to their members by index into
 * entries_, so links stay valid while the vectors grow. The constructor creates missing parent
 * folders before each member, and a folder's own record may fill in such a node later.
 */
#include "core/archivetree.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace core {

ArchiveTree::ArchiveTree(std::vector<ArchiveEntry> entries) : entries_(std::move(entries)) {
  nodes_.reserve(entries_.size() + 1);
  // The root has to be the first node because kRoot is 0; the empty path registered for it below
  // is what ends the recursion of folderAt.
  nodes_.push_back(Node{{}, {}, -1, {}, std::nullopt, true});
  QHash<QString, int> folders;
  folders.reserve(static_cast<qsizetype>(entries_.size() / 4 + 1));
  folders.insert(QString(), kRoot);
  // Returns the folder node of a path, creating missing ancestors first: for an unknown "a/b" it
  // makes "a" under the root, then "b" under "a". The lambda gets itself as an argument in order
  // to recurse.
  const auto folderAt = [&](const QString& path, auto& self) -> int {
    if (const auto found = folders.constFind(path); found != folders.constEnd()) return *found;
    const qsizetype slash = path.lastIndexOf(u'/');
    const int parent = self(slash < 0 ? QString() : path.left(slash), self);
    // Taken only after the recursion, which may append nodes; an index read earlier could belong
    // to an ancestor.
    const int index = nodeCount();
    nodes_.push_back(Node{slash < 0 ? path : path.mid(slash + 1), path, parent, {}, std::nullopt, true});
    nodes_[static_cast<size_t>(parent)].children.push_back(index);
    folders.insert(path, index);
    return index;
  };

  for (size_t i = 0; i < entries_.size(); ++i) {
    const ArchiveEntry& entry = entries_[i];
    originalTotal_ += entry.originalSize;
    packedTotal_ += entry.packedSize;
    QString path = entry.path;
    while (path.endsWith(u'/')) path.chop(1);
    if (entry.folder) {
      // The first member of a folder's path describes the implied node; a
      // second one stands beside it.
      const int existing = folders.value(path, -1);
      // The comparison rules out both -1 for an unknown path and the root, which never receives a
      // member.
      if (existing > kRoot && !nodes_[static_cast<size_t>(existing)].entry) {
        nodes_[static_cast<size_t>(existing)].entry = i;
        continue;
      }
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    const int parent = folderAt(slash < 0 ? QString() : path.left(slash), folderAt);
    const int index = nodeCount();
    nodes_.push_back(Node{slash < 0 ? path : path.mid(slash + 1), path, parent, {}, i, entry.folder});
    nodes_[static_cast<size_t>(parent)].children.push_back(index);
    // The first folder node of a path keeps the map entry, so later members below that path gather
    // there and not under a duplicate.
    if (entry.folder && !folders.contains(path)) folders.insert(path, index);
  }
}

const ArchiveEntry* ArchiveTree::entryOf(int index) const {
  const Node& n = node(index);
  return n.entry ? &entries_[*n.entry] : nullptr;
}

void ArchiveTree::collect(int index, std::vector<bool>& chosen) const {
  const Node& n = node(index);
  // Marking by member index lets overlapping selections, such as a folder and a file inside it,
  // count once, and lets memberPaths walk the marks in archive order.
  if (n.entry) chosen[*n.entry] = true;
  for (int child : n.children) collect(child, chosen);
}

QStringList ArchiveTree::memberPaths(const std::vector<int>& nodes) const {
  std::vector<bool> chosen(entries_.size(), false);
  for (int index : nodes) collect(index, chosen);
  QStringList paths;
  QHash<QString, bool> named;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Members sharing a stored name cannot be told apart in a command, so the name is given once.
    if (!chosen[i] || named.contains(entries_[i].storedName)) continue;
    named.insert(entries_[i].storedName, true);
    paths << entries_[i].storedName;
  }
  return paths;
}

std::vector<int> ArchiveTree::topmost(const std::vector<int>& nodes) const {
  const QSet<int> chosen(nodes.begin(), nodes.end());
  std::vector<int> top;
  for (int index : nodes) {
    bool under = false;
    // With 1 the parent of 2 and 2 the parent of 3, the selection {3, 1} gives {1}: climbing from
    // 3 passes 2 and meets 1. The climb stops before the root, so a selected root hides nothing.
    for (int up = node(index).parent; up > kRoot && !under; up = node(up).parent) under = chosen.contains(up);
    if (!under) top.push_back(index);
  }
  return top;
}

std::optional<int> ArchiveTree::topLevel(const QString& name) const {
  for (int child : node(kRoot).children)
    if (node(child).name == name) return child;
  return std::nullopt;
}

QString quotedName(const QString& name) {
  QString quoted = name;
  // The name a"b comes out as "a""b".
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

}  // namespace core
