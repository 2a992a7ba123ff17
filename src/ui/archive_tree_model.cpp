/*
 * Presents an archive's tree to Qt views as an item model and carries files in and out by drag and
 * drop. Each index holds its node number in the ArchiveTree as internal id, and rowInParent_ maps
 * a node back to its row, which lets parent() and sort() rebuild an index. That map has to match
 * the order of the children, so setTree() and sort() renumber it before they tell the views that
 * the change is complete.
 */
#include "ui/archive_tree_model.h"

#include <QApplication>
#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

namespace ui {

namespace {

// The packed size as a percentage of the original: 250 of 1000 bytes gives 25.0. An original size
// of 0 gives -1 instead of a division by zero; display() shows that as blank, and sort() places it
// below the real ratios.
double ratioOf(const core::ArchiveEntry& entry) {
  return entry.originalSize == 0
             ? -1.0
             : 100.0 * static_cast<double>(entry.packedSize) / static_cast<double>(entry.originalSize);
}

bool numericColumn(int column) {
  return column == ArchiveTreeModel::Original || column == ArchiveTreeModel::Packed ||
         column == ArchiveTreeModel::Ratio || column == ArchiveTreeModel::Level;
}

// The origin system by the OS ID of the header, as the listing gives it.
QString osName(const QString& id) {
  // Keys are case-sensitive: "w" and "W", or "m" and "M", are different systems.
  static const QHash<QString, QString> kNames = {
      {QStringLiteral("U"), QStringLiteral("Unix")},     {QStringLiteral("M"), QStringLiteral("MS-DOS")},
      {QStringLiteral("w"), QStringLiteral("Windows")},  {QStringLiteral("W"), QStringLiteral("Windows NT")},
      {QStringLiteral("2"), QStringLiteral("OS/2")},     {QStringLiteral("9"), QStringLiteral("OS-9")},
      {QStringLiteral("K"), QStringLiteral("OS-9/68K")}, {QStringLiteral("A"), QStringLiteral("Amiga")},
      {QStringLiteral("a"), QStringLiteral("Atari")},    {QStringLiteral("m"), QStringLiteral("Macintosh")},
      {QStringLiteral("H"), QStringLiteral("Human68K")}, {QStringLiteral("J"), QStringLiteral("Java")},
      {QStringLiteral("3"), QStringLiteral("OS/386")},   {QStringLiteral("C"), QStringLiteral("CP/M")},
      {QStringLiteral("F"), QStringLiteral("FLEX")},     {QStringLiteral("R"), QStringLiteral("Runser")},
      {QStringLiteral("T"), QStringLiteral("TownsOS")},  {QStringLiteral("X"), QStringLiteral("XOSK")},
  };
  // An ID not in the table is shown as it stands.
  return kNames.value(id, id);
}

}  // namespace

QString groupedNumber(uint64_t value) {
  QString digits = QString::number(value);
  // Works from the right, so an inserted comma does not shift the places still to come: 1234567
  // takes one at 4 (1234,567), then at 1 (1,234,567). Stopping at 0 keeps 100 from becoming
  // ",100".
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
  return digits;
}

ArchiveTreeModel::ArchiveTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Takes ownership of the tree; null leaves the model empty. The reset makes views drop their old
// indexes, whose node numbers belong to the previous tree.
void ArchiveTreeModel::setTree(std::unique_ptr<core::ArchiveTree> tree) {
  beginResetModel();
  tree_ = std::move(tree);
  numberRows();
  endResetModel();
}

void ArchiveTreeModel::numberRows() {
  // The root is nobody's child, so its entry keeps the initial 0.
  rowInParent_.assign(tree_ ? static_cast<size_t>(tree_->nodeCount()) : 0, 0);
  if (!tree_) return;
  for (int n = 0; n < tree_->nodeCount(); ++n) {
    const auto& children = tree_->node(n).children;
    for (size_t row = 0; row < children.size(); ++row)
      rowInParent_[static_cast<size_t>(children[row])] = static_cast<int>(row);
  }
}

// An invalid index stands for the invisible root, as is usual in Qt models.
int ArchiveTreeModel::nodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<int>(index.internalId()) : core::ArchiveTree::kRoot;
}

QModelIndex ArchiveTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (!tree_ || row < 0 || column < 0 || column >= ColumnCount) return {};
  const auto& children = tree_->node(nodeOf(parent)).children;
  if (static_cast<size_t>(row) >= children.size()) return {};
  return createIndex(row, column, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex ArchiveTreeModel::parent(const QModelIndex& child) const {
  if (!tree_ || !child.isValid()) return {};
  const int parentNode = tree_->node(nodeOf(child)).parent;
  // The root has no index of its own, so top-level nodes report an invalid parent.
  if (parentNode <= core::ArchiveTree::kRoot) return {};
  // A parent is given in column 0, the one column under which rowCount() reports children.
  return createIndex(rowInParent_[static_cast<size_t>(parentNode)], 0, static_cast<quintptr>(parentNode));
}

int ArchiveTreeModel::rowCount(const QModelIndex& parent) const {
  // An invalid parent has column -1 and passes this test, so the root's children are counted.
  if (!tree_ || parent.column() > 0) return 0;
  return static_cast<int>(tree_->node(nodeOf(parent)).children.size());
}

int ArchiveTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

Qt::ItemFlags ArchiveTreeModel::flags(const QModelIndex& index) const {
  // The invalid index is the empty area of a view; accepting drops there lets files land beside
  // the rows as well as on them.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  if (!tree_->node(nodeOf(index)).folder) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

QVariant ArchiveTreeModel::display(int node, int column) const {
  const core::ArchiveTree::Node& n = tree_->node(node);
  const core::ArchiveEntry* entry = tree_->entryOf(node);
  if (column == Name)
    return entry && !entry->linkTarget.isEmpty() ? n.name + QStringLiteral(" -> ") + entry->linkTarget : n.name;
  // A node without an entry shows its name alone. A folder's entry adds time, system, level and
  // comment, but no sizes, ratio, method or CRC.
  if (entry == nullptr || (entry->folder && column != Time && column != Os && column != Level && column != Comment))
    return {};
  switch (column) {
    case Original: return groupedNumber(entry->originalSize);
    case Packed: return groupedNumber(entry->packedSize);
    case Ratio: {
      const double ratio = ratioOf(*entry);
      return ratio < 0 ? QString() : QString::number(ratio, 'f', 1) + u'%';
    }
    case Time: return entry->time.isValid() ? entry->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    case Method: return entry->method;
    case Os: return osName(entry->os);
    case Level: return entry->headerLevel;
    case Crc: return entry->crc;
    // Line breaks become spaces to keep the row one line high; the tooltip in data() shows the
    // comment unchanged.
    case Comment: return QString(entry->comment).replace(u'\n', u' ');
    default: return {};
  }
}

QVariant ArchiveTreeModel::data(const QModelIndex& index, int role) const {
  if (!tree_ || !index.isValid()) return {};
  const int node = nodeOf(index);
  switch (role) {
    case Qt::DisplayRole: return display(node, index.column());
    case Qt::DecorationRole: {
      if (index.column() != Name) return {};
      const core::ArchiveEntry* entry = tree_->entryOf(node);
      QStyle* style = QApplication::style();
      if (tree_->node(node).folder) return style->standardIcon(QStyle::SP_DirIcon);
      return style->standardIcon(entry && !entry->linkTarget.isEmpty() ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon);
    }
    case Qt::ToolTipRole: {
      const core::ArchiveEntry* entry = tree_->entryOf(node);
      if (index.column() == Comment && entry) return entry->comment;
      return index.column() == Name ? tree_->node(node).path : QVariant();
    }
    case Qt::TextAlignmentRole:
      return numericColumn(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
  }
}

QVariant ArchiveTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[ColumnCount] = {"名前", "原サイズ", "圧縮サイズ", "圧縮率", "日時",
                                                   "方式", "OS",       "レベル",     "CRC",    "コメント"};
  return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

void ArchiveTreeModel::sort(int column, Qt::SortOrder order) {
  if (!tree_) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Views keep persistent indexes for such things as the selection. Their nodes are noted before
  // sorting, because node numbers stay the same while rows change; each index is later rebuilt
  // from its node.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> nodes;
  nodes.reserve(static_cast<size_t>(before.size()));
  for (const QModelIndex& index : before) nodes.push_back(nodeOf(index));

  QCollator collator;
  // Digits compare as numbers, so "file2" comes before "file10".
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const core::ArchiveTree& tree = *tree_;
  const auto compare = [&](int a, int b) -> int {
    const core::ArchiveEntry* ea = tree.entryOf(a);
    const core::ArchiveEntry* eb = tree.entryOf(b);
    const auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (column != Name && column != Comment && column != Method && column != Os && column != Crc) {
      // Nodes without an entry come first in ascending order, since false < true, and count as
      // equal among themselves.
      if (!ea || !eb) return three(ea != nullptr, eb != nullptr);
      switch (column) {
        case Original: return three(ea->originalSize, eb->originalSize);
        case Packed: return three(ea->packedSize, eb->packedSize);
        case Ratio: return three(ratioOf(*ea), ratioOf(*eb));
        case Time: return three(ea->time, eb->time);
        case Level: return three(ea->headerLevel, eb->headerLevel);
        default: return 0;
      }
    }
    // Names equal but for letter case still have one order: capitals first.
    const auto texts = [&](const QString& x, const QString& y) {
      const int c = collator.compare(x, y);
      return c != 0 ? c : x.compare(y);
    };
    if (column == Name) return texts(tree.node(a).name, tree.node(b).name);
    // The other text columns compare what the view shows: systems sort by name rather than by ID,
    // and cells left blank for folders sort together.
    return texts(display(a, column).toString(), display(b, column).toString());
  };
  tree_->sortChildren([&](int a, int b) {
    const int c = compare(a, b);
    // Descending order tests c > 0 rather than negating c < 0: equal nodes must answer false both
    // ways, or the comparison is no valid sort order.
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  // Has to run after the children are sorted and before the new indexes are built, which read
  // their rows from rowInParent_.
  numberRows();
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i)
    after << createIndex(rowInParent_[static_cast<size_t>(nodes[static_cast<size_t>(i)])], before[i].column(),
                         static_cast<quintptr>(nodes[static_cast<size_t>(i)]));
  // Both lists run in parallel: the index at position i of `before` is replaced by the one at i of
  // `after`, with the same node and column.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace ui

namespace ui {

QStringList ArchiveTreeModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

// Returning null keeps a view from starting a drag; this happens without a dragOut_ callback or
// when it yields no URLs. Otherwise the caller owns the new object.
QMimeData* ArchiveTreeModel::mimeData(const QModelIndexList& indexes) const {
  if (!dragOut_) return nullptr;
  std::vector<int> nodes;
  // A selected row arrives as one index per column; taking the name column alone passes each row's
  // node once.
  for (const QModelIndex& index : indexes)
    if (index.column() == Name) nodes.push_back(nodeOf(index));
  const QList<QUrl> urls = dragOut_(nodes);
  if (urls.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

bool ArchiveTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const {
  return data != nullptr && !localFiles(*data).isEmpty();
}

bool ArchiveTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
  // Row, column and parent do not affect the result: a drop on a folder is handled like one on the
  // empty area.
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  // The archive work runs after the drop has ended, not inside the drag's
  // own event loop.
  const QStringList files = localFiles(*data);
  // The lambda carries its own copy of the paths, as the drag's data may be gone by then. With the
  // model as context object, the call is dropped if the model is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, files] { emit filesDropped(files); }, Qt::QueuedConnection);
  return true;
}

// All or nothing: a single URL that is not a local file empties the result, so canDropMimeData()
// refuses a mixed drop as a whole instead of taking part of it.
QStringList localFiles(const QMimeData& data) {
  QStringList files;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

}  // namespace ui
