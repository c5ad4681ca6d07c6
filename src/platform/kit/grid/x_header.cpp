/*
 * A horizontal QHeaderView for a grid. It reads the displayed columns from the grid and, while
 * lFilterBar is on, keeps one QLineEdit filter cell per displayed column, laid in a band under the
 * titles. Sync has to be called after the columns, their filters or sorting, or the bar change: it
 * adds or deletes cells, copies cFilter, alignment and CanFilter into them, and sets the sort
 * indicator. PlaceCells moves the cells whenever section geometry changes. Title clicks, divider
 * double clicks, focus entering a cell and finished filters go to the grid through RunAtBoundary,
 * always with 1-based positions.
 */
#include "platform/kit/grid/x_header.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/grid/x_browse.h"

namespace kit {

XHeader::XHeader(XBrowse& browse, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), browse_(browse) {
  setSectionsClickable(true);
  setSortIndicatorShown(true);
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Interactive);
  connect(this, &QHeaderView::sectionResized, this, [this] { PlaceCells(); });
  // Sections are 0-based and the grid's positions 1-based; Sync afterwards lets the sort mark
  // follow whatever the grid changed.
  connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
    RunAtBoundary([&] { browse_.HeaderClicked(logical + 1); });
    Sync();
  });
}

// The base hint, without the filter band that sizeHint adds.
int XHeader::TitleHeight() const { return QHeaderView::sizeHint().height(); }

QSize XHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // The band is one line of the font plus 8 pixels: with 24-pixel titles and a 16-pixel font the
  // header is 48 high.
  if (browse_.lFilterBar) size.setHeight(size.height() + fontMetrics().height() + 8);
  return size;
}

void XHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  QRect title = rect;
  // Only the top part is painted as title; the band below it belongs to the cells.
  if (browse_.lFilterBar) title.setHeight(TitleHeight());
  QHeaderView::paintSection(painter, title, logical_index);
}

void XHeader::updateGeometries() {
  QHeaderView::updateGeometries();
  // Runs after the base has recomputed geometry, so cells follow scrolling as well as resizing.
  PlaceCells();
}

void XHeader::Sync() {
  const std::vector<XBrwColumn*> display = browse_.aDisplay();
  const size_t wanted = browse_.lFilterBar ? display.size() : 0;
  // Surplus cells are deleted from the end; with the bar off, all of them go.
  while (cells_.size() > wanted) {
    delete cells_.back();
    cells_.pop_back();
  }
  while (cells_.size() < wanted) {
    auto* cell = new QLineEdit(this);
    // A cell's column number is fixed from its position when it is made, 1-based.
    const int column = int(cells_.size()) + 1;
    // The header watches each cell so that its eventFilter sees Enter and focus arriving.
    cell->installEventFilter(this);
    connect(cell, &QLineEdit::editingFinished, this, [this, column] { CellDone(column); });
    cells_.push_back(cell);
  }
  for (size_t i = 0; i < cells_.size(); ++i) {
    // Setting only on a difference leaves the cursor and undo history of a cell that already
    // matches.
    if (cells_[i]->text() != display[i]->cFilter) cells_[i]->setText(display[i]->cFilter);
    cells_[i]->setAlignment(display[i]->DataAlignment());
    cells_[i]->setEnabled(display[i]->CanFilter());
  }
  int sorted = -1;
  Qt::SortOrder order = Qt::AscendingOrder;
  // Only the leftmost column with a nonzero nSort gets the mark; with none, the indicator index is
  // -1.
  for (size_t i = 0; i < display.size(); ++i) {
    if (display[i]->nSort != 0) {
      sorted = int(i);
      order = display[i]->nSort > 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
      break;
    }
  }
  // The view switches the indicator off when it takes the header: the marks show it again.
  setSortIndicatorShown(sorted >= 0);
  setSortIndicator(sorted, order);
  // The size hint changes with the bar, so the layout is asked to re-read it.
  updateGeometry();
  PlaceCells();
}

QLineEdit* XHeader::FilterCell(int column) const {
  return column >= 1 && size_t(column) <= cells_.size() ? cells_[size_t(column) - 1] : nullptr;
}

void XHeader::PlaceCells() {
  const int top = TitleHeight();
  // Cells fill from the bottom of the titles to the bottom of the header, never a negative height.
  const int height = std::max(0, this->height() - top);
  for (size_t i = 0; i < cells_.size(); ++i) {
    // Cell i sits over logical section i.
    const int logical = int(i);
    if (logical >= count() || isSectionHidden(logical)) {
      cells_[i]->hide();
      continue;
    }
    cells_[i]->setGeometry(sectionViewportPosition(logical), top, sectionSize(logical), height);
    cells_[i]->show();
  }
}

bool XHeader::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const auto found = std::find(cells_.begin(), cells_.end(), watched);
    // Only Enter in one of the filter cells is handled here; other keys pass on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && found != cells_.end()) {
      // Enter filters and the typing goes on in the bar: the key never reaches the grid.
      QPointer<QLineEdit> cell = *found;
      CellDone(int(found - cells_.begin()) + 1);
      if (!cell.isNull()) cell->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  // asking_ blocks re-entry: focus moved between cells while FilterEdit runs would otherwise ask
  // the grid again.
  if (event->type() == QEvent::FocusIn && !asking_) {
    for (size_t i = 0; i < cells_.size(); ++i) {
      if (cells_[i] != watched) continue;
      asking_ = true;
      bool allowed = true;
      RunAtBoundary([&] { allowed = browse_.FilterEdit(int(i) + 1); });
      asking_ = false;
      // When the grid refuses, the focus moves to the widget holding the header.
      if (!allowed && parentWidget() != nullptr) parentWidget()->setFocus();
      break;
    }
  }
  // The event is not consumed; it goes on to the base filter.
  return QHeaderView::eventFilter(watched, event);
}

void XHeader::CellDone(int column) {
  const std::vector<XBrwColumn*> display = browse_.aDisplay();
  QLineEdit* cell = FilterCell(column);
  if (cell == nullptr || size_t(column) > display.size()) return;
  XBrwColumn& target = *display[size_t(column) - 1];
  // Unchanged text does nothing, so the editingFinished that follows a focus loss after Enter does
  // not filter again.
  if (cell->text() == target.cFilter) return;
  // Stored before SetFilter, so the grid reads the new filter from the column.
  target.cFilter = cell->text();
  RunAtBoundary([&] { browse_.SetFilter(column); });
  // Sync afterwards shows in the cells whatever the grid left in cFilter.
  Sync();
}

void XHeader::mouseDoubleClickEvent(QMouseEvent* event) {
  // On a divider: the section left of it is fitted.
  const int position = event->position().toPoint().x();
  const int logical = logicalIndexAt(position);
  if (logical >= 0) {
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    // Within 4 pixels of a section's right edge that section is fitted, within 4 of its left edge
    // the one before it: with section 2 at 100..180, x = 178 fits grid column 3 and x = 102 fits
    // column 2.
    const int near = std::abs(position - right) <= 4 ? logical : (std::abs(position - left) <= 4 ? logical - 1 : -1);
    if (near >= 0) {
      RunAtBoundary([&] { browse_.AdjustColumn(near + 1); });
      return;
    }
  }
  // Away from a divider, the double click gets the base handling.
  QHeaderView::mouseDoubleClickEvent(event);
}

}  // namespace kit
