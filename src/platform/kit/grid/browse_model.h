#pragma once

#include <QAbstractTableModel>

namespace kit {

class XBrowse;

// The table model of a grid: one row per key of the grid's order (the grid's nLen; one more
// while a row is appended), one column per displayed column. Cells come from the grid's rows,
// which the grid reads lazily (XBrowse::RowAt); the current row and the marked rows get the
// grid's colours. The model never moves the data itself and changes nothing.
class BrowseModel final : public QAbstractTableModel {
 public:
  explicit BrowseModel(XBrowse& browse, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The grid's rows or columns changed in number, or every cell may have.
  void Reset();
  // The cells of these rows may have changed.
  void RowsChanged(int first, int last);

 private:
  XBrowse& browse_;
};

}  // namespace kit
