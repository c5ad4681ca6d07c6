#pragma once

#include <vector>

#include <QHeaderView>

class QLineEdit;

namespace kit {

class XBrowse;

// The header of a grid: column titles with the sort marks of the columns (the indicator), and,
// while the filter bar is on, a row of filter cells under the titles, one per displayed column,
// following the sections as they are resized and scrolled.
//
// Focusing a filter cell asks the grid (FilterEdit) whether it may be typed into; Enter, or
// leaving a cell whose text changed, stores the text in the column (cFilter) and asks the grid
// to filter (SetFilter with the column's display position). Enter stays in the bar: the cell
// keeps the focus and the grid never sees the key. A click on a title goes to the grid
// (HeaderClicked); a double click on a divider fits that column (AdjustColumn).
class XHeader : public QHeaderView {
 public:
  XHeader(XBrowse& browse, QWidget* parent);

  // Rebuilds the filter cells from the columns and shows each column's sort mark.
  void Sync();
  // The filter cell of display position `column` (1-based), or null.
  QLineEdit* FilterCell(int column) const;
  // The height of the titles alone.
  int TitleHeight() const;

  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
  void updateGeometries() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void PlaceCells();
  void CellDone(int column);

  XBrowse& browse_;
  std::vector<QLineEdit*> cells_;
  bool asking_ = false;
};

}  // namespace kit
