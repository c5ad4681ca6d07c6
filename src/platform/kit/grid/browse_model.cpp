/*
 * Presents the rows of an XBrowse to a Qt view as a flat table. Rows come from ModelRows and
 * columns from the displayed columns in aDisplay. Every role reads the browse's state when asked,
 * so nothing is cached here. nKeyNo (the current row) and nColSel are 1-based while the model is
 * 0-based, hence the +1 on each lookup. Reset and RowsChanged are how the browse tells attached
 * views that rows changed.
 */
#include "platform/kit/grid/browse_model.h"

#include <algorithm>
#include <limits>

#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/grid/x_browse.h"

namespace kit {

BrowseModel::BrowseModel(XBrowse& browse, QObject* parent) : QAbstractTableModel(parent), browse_(browse) {}

int BrowseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : browse_.ModelRows(); }

int BrowseModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(browse_.aDisplay().size());
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
  // Cells outside the table answer an empty QVariant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const std::vector<XBrwColumn*> display = browse_.aDisplay();
  const XBrwColumn& column = *display[size_t(index.column())];
  const uint64_t row = uint64_t(index.row());
  const bool current = browse_.nKeyNo == row + 1;
  // In the current row, a marquee style of 5 or more marks every cell as the cursor; below 5, only
  // the selected column's cell. Example: nKeyNo 4 and nColSel 2 make the cell at row 3, column 1
  // the cursor.
  const bool cursor_cell = current && (browse_.nMarqueeStyle >= 5 || browse_.nColSel == index.column() + 1);
  // Kept as a lambda so that RowAt and the search of aSelected run only for the style-6
  // background.
  auto marked = [&] {
    const XBrowse::Row* read = browse_.RowAt(row);
    return read != nullptr && std::find(browse_.aSelected.begin(), browse_.aSelected.end(), read->bookmark) !=
                                  browse_.aSelected.end();
  };
  switch (role) {
    case Qt::DisplayRole: {
      QString text = browse_.CellText(row, index.column() + 1);
      // A character field's trailing blanks show nothing; left in, a field wider than its
      // column would have its text cut short ("...") where it fits.
      if (!(column.DataAlignment() & Qt::AlignRight)) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
        text.truncate(end);
      }
      return text;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(column.DataAlignment());
    case Qt::DecorationRole: {
      // An image column's picture, else the column's picture before its text.
      const int image = column.lImageValue ? browse_.CellLook(row, index.column() + 1).image : column.nImage;
      if (image <= 0 || !browse_.oImageList) return {};
      const QIcon picture = browse_.oImageList->image(image);
      return picture.isNull() ? QVariant() : QVariant(picture);
    }
    // Background precedence: the cursor cell, then marked rows in style 6, then the cell's own
    // colour, then the alternate colour on odd 0-based rows (the 2nd, 4th and so on).
    case Qt::BackgroundRole: {
      if (cursor_cell) return browse_.nClrSelBack;
      if (browse_.nMarqueeStyle == 6 && marked()) return browse_.nClrMarkBack;
      const QColor own = browse_.CellLook(row, index.column() + 1).background;
      if (own.isValid()) return own;
      if (browse_.nClrAltBack.isValid() && row % 2 == 1) return browse_.nClrAltBack;
      return {};
    }
    case Qt::ForegroundRole: {
      if (cursor_cell) return browse_.nClrSelFore;
      const QColor own = browse_.CellLook(row, index.column() + 1).text;
      return own.isValid() ? QVariant(own) : QVariant();
    }
    default:
      return {};
  }
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
  if (orientation == Qt::Vertical) {
    if (role != Qt::DisplayRole || section < 0 || section >= rowCount()) return {};
    // Row numbers are 1-based and zero-padded. Example: 3 digits give 007 for section 6. Without
    // digits, only the current row shows cRecordSelector.
    if (browse_.nRowNumberDigits > 0) return QStringLiteral("%1").arg(section + 1, browse_.nRowNumberDigits, 10, QLatin1Char('0'));
    return browse_.nKeyNo == uint64_t(section) + 1 ? browse_.cRecordSelector : QString();
  }
  const std::vector<XBrwColumn*> display = browse_.aDisplay();
  if (section < 0 || size_t(section) >= display.size()) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(display[size_t(section)]->TitleAlignment());
  return display[size_t(section)]->cHeader;
}

Qt::ItemFlags BrowseModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled;
}

void BrowseModel::Reset() {
  beginResetModel();
  endResetModel();
}

// Positions are clamped into the table, so an out-of-range span still signals the nearest rows;
// with no rows or no columns nothing is emitted. Example: with 10 rows, RowsChanged(-2, 40) emits
// rows 0 to 9 across all columns.
void BrowseModel::RowsChanged(int first, int last) {
  const int rows = rowCount();
  if (rows == 0 || columnCount() == 0) return;
  first = std::clamp(first, 0, rows - 1);
  last = std::clamp(last, first, rows - 1);
  emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

}  // namespace kit
