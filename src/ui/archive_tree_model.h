// The browser window's view of an ArchiveTree: one row per node, the columns
// of the listing, sorting by any of them. Rows are the tree's own nodes, so
// opening an archive of 100,000 members builds no item per member.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "core/archivetree.h"

namespace ui {

class ArchiveTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column { Name, Original, Packed, Ratio, Time, Method, Os, Level, Crc, Comment, ColumnCount };

  explicit ArchiveTreeModel(QObject* parent = nullptr);

  // Replaces the tree; the view starts afresh.
  void setTree(std::unique_ptr<core::ArchiveTree> tree);
  const core::ArchiveTree* tree() const { return tree_.get(); }
  // The node behind an index; ArchiveTree::kRoot for the invalid index.
  int nodeOf(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Dragging out and dropping in: the window does the archive work.
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
  QStringList mimeTypes() const override;
  // File URLs of the dragged nodes, as `setDragOut`'s function made them.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // Only local files are taken; they are handed on by filesDropped().
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // Makes the files behind a drag out: extracts the nodes and answers the
  // URLs of what they became, or nothing to refuse the drag.
  using DragOut = std::function<QList<QUrl>(const std::vector<int>& nodes)>;
  void setDragOut(DragOut dragOut) { dragOut_ = std::move(dragOut); }

 signals:
  // Local files dropped on the view, after the drop has ended.
  void filesDropped(const QStringList& files);

 private:
  void numberRows();
  QVariant display(int node, int column) const;
  QVariant sortKey(int node, int column) const;

  std::unique_ptr<core::ArchiveTree> tree_;
  std::vector<int> rowInParent_;  // by node
  DragOut dragOut_;
};

// The local paths of the URLs in `data`; nothing when one of them is not a
// local file.
QStringList localFiles(const QMimeData& data);

// "1,234,567": sizes as the listing's readers count them.
QString groupedNumber(uint64_t value);

}  // namespace ui
