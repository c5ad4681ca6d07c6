/*
 * Implements the grid: XBrowse keeps the columns, the current record (nKeyNo), its screen row
 * (nRowSel) and a cache of read rows, and three Qt helpers give it a window. BrowseView passes
 * keys, clicks, focus and resizes to the grid through RunAtBoundary, and lays out the footer and
 * the vertical scroll range. BrowseDelegate adds the grid's dividers to each painted cell, and
 * BrowseFooter paints each displayed column's cFooter. Cells reach the model through RowAt, which
 * serves cached rows or calls LoadRows; LoadRows walks the data by Skip or KeyNo between BeginRead
 * and EndRead, then returns to the starting bookmark. SyncView turns nKeyNo and nRowSel into the
 * scroll position and repaints.
 */
#include "platform/kit/grid/x_browse.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/kit/grid/x_header.h"

namespace kit {

// The grid's window: keys, typed text and clicks go to the grid, never to the view's own
// navigation; the scroll bar and the wheel only scroll.
class BrowseView final : public QTableView {
 public:
  // Holds the grid weakly: each handler locks it, and once it is gone keys fall back to the table
  // while clicks and focus do nothing.
  BrowseView(std::weak_ptr<xbase::Object> owner, QWidget* parent) : QTableView(parent), owner_(std::move(owner)) {
    // No selection and no edit triggers, because the current cell and the editor belong to the
    // grid; per-item scrolling keeps the scroll bar value equal to the 0-based top row.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    auto grid = Owner();
    if (!grid) return QTableView::keyPressEvent(event);
    bool handled = false;
    // The grid sees every key first; only a key it declines reaches the Esc, Backspace and
    // typed-text cases below.
    RunAtBoundary([&] { handled = grid->KeyDown(VirtualKeyFromEvent(*event)); });
    if (handled) return event->accept();
    // An Esc the grid has no use for is the window's (a dialog closes).
    if (event->key() == Qt::Key_Escape) return event->ignore();
    const QString text = event->text();
    if (event->key() == Qt::Key_Backspace) {
      RunAtBoundary([&] { grid->Backspace(); });
    } else if (!text.isEmpty() && text[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      RunAtBoundary([&] { grid->TypedChar(text); });
    }
    // Any other key is swallowed, so the table's own cursor navigation never runs while the grid
    // is alive.
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    auto grid = Owner();
    setFocus(Qt::MouseFocusReason);
    if (!grid) return;
    const QPoint at = event->position().toPoint();
    // rowAt and columnAt give -1 outside the cells; a model row is the key position minus one, and
    // the grid's columns count from 1.
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    if (event->button() == Qt::RightButton) {
      // The row under the pointer becomes current before anything offers to act on it.
      if (row >= 0 && column >= 0) RunAtBoundary([&] { grid->RightClickedCell(uint64_t(row), column + 1); });
      RunAtBoundary([&] { grid->RightClicked(); });
      return;
    }
    // A left click on empty space below the rows or right of the columns changes nothing.
    if (row < 0 || column < 0) return;
    RunAtBoundary([&] { grid->ClickedCell(uint64_t(row), column + 1, event->modifiers()); });
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The press runs first so the double-clicked row is current when OnDblClick is raised.
    mousePressEvent(event);
    if (auto grid = Owner()) RunAtBoundary([&] { grid->DoubleClicked(); });
  }
  // Empty, so dragging with the button held never moves or selects anything.
  void mouseMoveEvent(QMouseEvent*) override {}
  void contextMenuEvent(QContextMenuEvent* event) override {
    event->accept();
    if (auto grid = Owner()) RunAtBoundary([&] { grid->ContextMenu(event->pos().x(), event->pos().y()); });
  }
  void updateGeometries() override {
    // placing_ keeps this layout from running again inside itself while it changes the margins and
    // the scroll bar.
    if (placing_) return;
    placing_ = true;
    // The view's own range would cut a top row with empty rows below the last.
    const int top = verticalScrollBar()->value();
    QTableView::updateGeometries();
    if (auto grid = Owner()) {
      // The footer takes the bottom of the data area.
      const QMargins margins = viewportMargins();
      const int footer = grid->FooterHeight();
      if (margins.bottom() != footer) setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
      if (grid->footer_ != nullptr) {
        const QRect data = viewport()->geometry();
        const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
        // The footer lies just under the data area and reaches left under the row selector column,
        // so it spans the whole width of the table.
        grid->footer_->setGeometry(data.left() - left, data.bottom() + 1, data.width() + left, footer);
        grid->footer_->setVisible(footer > 0);
      }
      // The rows below the screen, and at least the grid's top row: the current record keeps its
      // screen row even with empty rows below the last.
      const int rows = model() != nullptr ? model()->rowCount() : 0;
      const int fit = grid->RowCount();
      // Example: 100 model rows and 20 that fit give a view range of 80; with the grid's top row
      // at 90, ScrollRange widens it to 91.
      verticalScrollBar()->setRange(0, grid->ScrollRange(rows - fit));
      verticalScrollBar()->setPageStep(fit);
      // Restored after the range is set, so a layout never scrolls the grid on its own.
      verticalScrollBar()->setValue(top);
    }
    placing_ = false;
  }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    if (auto grid = Owner()) RunAtBoundary([&] { grid->Resized(); });
  }
  void focusInEvent(QFocusEvent* event) override {
    QTableView::focusInEvent(event);
    if (auto grid = Owner()) RunAtBoundary([&] { (void)grid->RaiseEvent("OnGotFocus"); });
  }
  void focusOutEvent(QFocusEvent* event) override {
    QTableView::focusOutEvent(event);
    if (auto grid = Owner()) RunAtBoundary([&] { (void)grid->RaiseEvent("OnLostFocus"); });
  }

 private:
  std::shared_ptr<XBrowse> Owner() const { return std::static_pointer_cast<XBrowse>(owner_.lock()); }
  std::weak_ptr<xbase::Object> owner_;
  bool placing_ = false;
};

// Cells paint as the styled items do, but a picture without text sits where the column's
// alignment puts it; then the grid's dividers, under the cell and at its right.
class BrowseDelegate final : public QStyledItemDelegate {
 public:
  BrowseDelegate(const XBrowse& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The styled painting comes first, so the dividers are drawn over the cell's background; save
    // and restore keep the divider pen out of later painting.
    QStyledItemDelegate::paint(painter, option, index);
    const QRect cell = option.rect;
    painter->save();
    if (grid_.row_divider_style() != 0) {
      painter->setPen(XBrowse::DividerPen(grid_.row_divider_style()));
      painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    }
    if (grid_.column_divider_style() != 0) {
      painter->setPen(XBrowse::DividerPen(grid_.column_divider_style()));
      painter->drawLine(cell.topRight(), cell.bottomRight());
    }
    painter->restore();
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell with only a picture: placed on top of its empty text, the picture takes the cell's
    // width, and the column's alignment decides where it sits.
    if (option->text.isEmpty() && (option->features & QStyleOptionViewItem::HasDecoration)) {
      option->decorationAlignment = option->displayAlignment;
      option->decorationPosition = QStyleOptionViewItem::Top;
    }
  }

 private:
  const XBrowse& grid_;
};

// The footer under the rows: each displayed column's cFooter under its section, following the
// sections as they are resized and scrolled.
class BrowseFooter final : public QWidget {
 public:
  // A child of the view; BrowseView::updateGeometries gives it its place and shows it only when
  // FooterHeight is above 0.
  BrowseFooter(XBrowse& grid, QTableView& view) : QWidget(&view), grid_(grid), view_(view) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QHeaderView* titles = view_.horizontalHeader();
    // left is the width of the strip under the row selectors; it is painted as a blank header
    // face.
    const int left = view_.viewport()->geometry().left() - geometry().left();
    QStyleOptionHeader face;
    face.initFrom(this);
    face.state |= QStyle::State_Raised;
    face.rect = QRect(0, 0, left, height());
    if (left > 0) style()->drawControl(QStyle::CE_HeaderSection, &face, &painter, this);
    const std::vector<XBrwColumn*> display = grid_.aDisplay();
    // Clipping keeps sections scrolled to the left from painting over that strip.
    painter.setClipRect(QRect(left, 0, width() - left, height()));
    int right_end = left;
    for (size_t i = 0; i < display.size() && int(i) < titles->count(); ++i) {
      // sectionViewportPosition follows the horizontal scroll, so a section scrolled partly out of
      // view starts at a negative x.
      const QRect cell(left + titles->sectionViewportPosition(int(i)), 0, titles->sectionSize(int(i)), height());
      right_end = std::max(right_end, cell.right() + 1);
      face.rect = cell;
      style()->drawControl(QStyle::CE_HeaderSection, &face, &painter, this);
      painter.drawText(cell.adjusted(4, 0, -4, 0), int(display[i]->DataAlignment()), display[i]->cFooter);
    }
    // A blank face fills the width right of the last column.
    if (right_end < width()) {
      face.rect = QRect(right_end, 0, width() - right_end, height());
      style()->drawControl(QStyle::CE_HeaderSection, &face, &painter, this);
    }
  }

 private:
  XBrowse& grid_;
  QTableView& view_;
};

XBrowse::XBrowse(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

XBrowse::~XBrowse() = default;

std::shared_ptr<const xbase::ClassInfo> XBrowse::Class() {
  // Built once, on the first call, and shared by every grid; registered as "XBROWSE", derived from
  // XControl's class.
  static const auto info = xbase::ClassBuilder<XBrowse>("XBROWSE", XControl::Class()).Build();
  return info;
}

QWidget* XBrowse::MakeWidget(QWidget* parent) {
  auto* view = new BrowseView(weak_from_this(), parent);
  header_ = NewHeader(view);
  view->setHorizontalHeader(header_);
  // The model, delegate and footer are parented to the view and are deleted with it.
  model_ = new BrowseModel(*this, view);
  view->setModel(model_);
  view->setItemDelegate(new BrowseDelegate(*this, view));
  // The dividers are the delegate's, so that rows and columns can have their own.
  view->setShowGrid(false);
  footer_ = new BrowseFooter(*this, *view);
  footer_->hide();
  // The footer follows the column titles: it repaints when a section is resized or the table
  // scrolls sideways.
  QObject::connect(header_, &QHeaderView::sectionResized, footer_, [this] { footer_->update(); });
  QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
  // Every row has the fixed height row_height_, because RowCount divides the viewport height by
  // it.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(row_height_);
  view->verticalHeader()->setMinimumSectionSize(1);
  view->verticalHeader()->setVisible(lRecordSelector);
  view->verticalHeader()->setFixedWidth(14);
  QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [view] { view->viewport()->update(); });
  UpdateColumns();
  return view;
}

void XBrowse::SetDividers(int row_style, int column_style) {
  row_divider_style_ = row_style;
  column_divider_style_ = column_style;
  if (QTableView* grid = view()) grid->viewport()->update();
}

QPen XBrowse::DividerPen(int style) {
  switch (style) {
    case 0:
      return QPen(Qt::NoPen);
    case 1:
      // Width 0 is Qt's cosmetic pen: one pixel wide, whatever the painter's transform.
      return QPen(QColor(Qt::black), 0);
    case 2:
      return QPen(QColor(128, 128, 128), 0);
    case 3:
      return QPen(QColor(128, 128, 128), 0, Qt::DotLine);
    default:
      return QPen(QColor(211, 211, 211), 0);
  }
}

QTableView* XBrowse::view() const { return qobject_cast<QTableView*>(widget()); }

std::shared_ptr<XBrwColumn> XBrowse::NewColumn() { return std::make_shared<XBrwColumn>(); }

XHeader* XBrowse::NewHeader(QWidget* parent) { return new XHeader(*this, parent); }

XGridEdit* XBrowse::NewEditor(QWidget* parent) { return new XGridEdit(*this, parent); }

bool XBrowse::OpenEditor(std::optional<QString> text) {
  QTableView* table = view();
  // Needs a window, a current record and an editable selected column.
  if (table == nullptr || nKeyNo == 0 || !ColumnEditable()) return false;
  const QModelIndex cell = model_->index(int(nKeyNo) - 1, nColSel - 1);
  if (!cell.isValid()) return false;
  // The editor is made once, as a child of the viewport, and reused until CloseEditor drops it.
  if (editor_ == nullptr) editor_ = NewEditor(table->viewport());
  XBrwColumn* shown = aDisplay()[size_t(nColSel) - 1];
  // aDisplay holds raw pointers, so the owning shared pointer is looked up in columns_ to hand to
  // the editor.
  const auto owned = std::find_if(columns_.begin(), columns_.end(), [&](const auto& each) { return each.get() == shown; });
  editor_->SetColumn(owned != columns_.end() ? *owned : nullptr);
  // Scrolled first, so that visualRect gives the cell's on-screen rectangle for the editor.
  table->scrollTo(cell);
  editor_->setGeometry(table->visualRect(cell));
  editor_->setAlignment(aDisplay()[size_t(nColSel) - 1]->DataAlignment());
  editor_->setText(text ? *text : CellText(nKeyNo - 1, nColSel).trimmed());
  editor_->SetReason(QString());
  editor_->show();
  editor_->setFocus();
  return true;
}

void XBrowse::CloseEditor() {
  if (editor_ == nullptr) return;
  XGridEdit* closing = editor_;
  // Cleared before hiding, so handlers reached through the focus change already see no open
  // editor.
  editor_ = nullptr;
  closing->hide();
  // deleteLater, so a close made from inside the editor's own event handling does not destroy the
  // editor under that handler.
  closing->deleteLater();
  if (QTableView* table = view()) table->setFocus();
}

void XBrowse::CancelEdit(bool, int) {
  CloseEditor();
  // The base ignores abort and key; resetting nEditMode also ends appending, so the extra row goes
  // away at the Refresh.
  nEditMode = 0;
  Refresh(false);
}

std::shared_ptr<XBrwColumn> XBrowse::AddCol(std::shared_ptr<XBrwColumn> column, bool refresh) {
  return InsCol(int(columns_.size()) + 1, std::move(column), refresh);
}

std::shared_ptr<XBrwColumn> XBrowse::InsCol(int index, std::shared_ptr<XBrwColumn> column, bool refresh) {
  if (!column) column = NewColumn();
  column->set_browse(this);
  // Example with 3 columns: index 0 becomes 1 (the front), and index 9 becomes 4 (the end).
  index = std::clamp(index, 1, int(columns_.size()) + 1);
  columns_.insert(columns_.begin() + (index - 1), column);
  if (refresh) UpdateColumns();
  return column;
}

void XBrowse::ResetColumns() {
  // Each column is detached from the grid before the grid lets go of it.
  for (auto& column : columns_) column->set_browse(nullptr);
  columns_.clear();
  UpdateColumns();
}

std::vector<XBrwColumn*> XBrowse::aDisplay() const {
  std::vector<XBrwColumn*> display;
  for (const auto& column : columns_) {
    if (column->lVisible) display.push_back(column.get());
  }
  return display;
}

void XBrowse::UpdateColumns() {
  // The cached texts and looks are kept per display column, so any change to the columns drops
  // them.
  DropRows();
  if (model_ != nullptr) model_->Reset();
  QTableView* table = view();
  if (table == nullptr) return;
  const std::vector<XBrwColumn*> display = aDisplay();
  // Refresh compares this snapshot with aDisplay to notice a column shown or hidden since.
  laid_out_ = display;
  for (size_t i = 0; i < display.size(); ++i) table->setColumnWidth(int(i), display[i]->nWidth);
  // With no visible columns, nColSel stays at 1.
  nColSel = std::clamp(nColSel, 1, std::max(1, int(display.size())));
  header_->setSectionResizeMode(lAllowColSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
  header_->Sync();
  SyncView();
}

void XBrowse::SetFilterBar(bool on) {
  const bool changed = lFilterBar != on;
  lFilterBar = on;
  // The rows follow the bar: switched off, the data's own filter again; switched on, the texts
  // its cells kept.
  if (changed) {
    const auto& columns = aCols();
    // Filtering again only when the bar really toggled and some column holds filter text;
    // otherwise the rows would not differ.
    if (std::any_of(columns.begin(), columns.end(), [](const auto& column) { return !column->cFilter.isEmpty(); })) {
      SetFilter(0);
    }
  }
  if (header_ == nullptr) return;
  header_->Sync();
  // The view gives the header its new height at once, and the cells take their places in it,
  // so the bar shows (or goes) now rather than at the next repaint.
  if (QTableView* table = view()) QMetaObject::invokeMethod(table, "updateGeometries", Qt::DirectConnection);
  // Synced a second time, after the view has laid itself out at the new height.
  header_->Sync();
}

void XBrowse::SetFooter(bool on) {
  lFooter = on;
  // The view lays itself out again, the footer with it.
  if (QTableView* table = view()) QMetaObject::invokeMethod(table, "updateGeometries", Qt::DirectConnection);
  RefreshFooters();
}

void XBrowse::RefreshFooters() {
  if (footer_ != nullptr) footer_->update();
}

int XBrowse::ScrollRange(int view_range) const {
  // At its maximum the view puts the last row at the bottom: a top row with empty rows below the
  // last stays short of it.
  const int top = int(std::min<uint64_t>(top_row(), INT32_MAX - 1));
  return std::max(0, view_range) < top ? top + 1 : std::max(0, view_range);
}

int XBrowse::FooterHeight() const { return lFooter ? row_height_ + 4 : 0; }

void XBrowse::ContextMenu(int x, int y) {
  const xbase::Value args[] = {xbase::Value::Integer(x), xbase::Value::Integer(y)};
  (void)RaiseEvent("OnContextMenu", args);
}

void XBrowse::SetRowHeight(int pixels) {
  // At least 1, so RowCount never divides by zero.
  row_height_ = std::max(1, pixels);
  if (QTableView* table = view()) table->verticalHeader()->setDefaultSectionSize(row_height_);
}

int XBrowse::RowCount() const {
  QTableView* table = view();
  if (table == nullptr) return 1;
  // Only whole rows count: a 205-pixel viewport with 20-pixel rows fits 10. The result is never
  // below 1, not even without a window.
  return std::max(1, table->viewport()->height() / row_height_);
}

int XBrowse::nDataRows() const {
  if (nLen <= top_row()) return 0;
  // Example: with nLen 25, top row 20 and 10 rows that fit, 5 rows hold data.
  return int(std::min<uint64_t>(uint64_t(RowCount()), nLen - top_row()));
}

// The base has no data: it never moves, stands at key 0, and holds bookmark 0.
int64_t XBrowse::Skip(int64_t) { return 0; }

uint64_t XBrowse::KeyNo(std::optional<uint64_t> position) { return position ? *position : 0; }

uint32_t XBrowse::BookMark(std::optional<uint32_t> bookmark) { return bookmark ? *bookmark : 0; }

int64_t XBrowse::GoDown(bool) { return Skip(1); }

void XBrowse::GoLeft() {
  // Column moves stop at either end; SyncView then scrolls the selected column into sight.
  if (nColSel > 1) --nColSel;
  SyncView();
}

void XBrowse::GoRight() {
  if (nColSel < int(aDisplay().size())) ++nColSel;
  SyncView();
}

void XBrowse::GoLeftMost() {
  nColSel = 1;
  SyncView();
}

void XBrowse::GoRightMost() {
  nColSel = std::max(1, int(aDisplay().size()));
  SyncView();
}

void XBrowse::RaiseChange(bool row_changed) {
  const xbase::Value argument = xbase::Value::Logical(row_changed);
  (void)RaiseEvent("OnChange", std::span<const xbase::Value>(&argument, 1));
}

void XBrowse::ClampRowSel(bool fill) {
  // Without a current record or any rows, the cursor sits on screen row 1.
  if (nKeyNo == 0 || nLen == 0) {
    nRowSel = 1;
    return;
  }
  // While appending, the key may be one past the last, on the appended row.
  nKeyNo = std::min(nKeyNo, nLen + (appending() ? 1 : 0));
  nRowSel = std::clamp(nRowSel, 1, RowCount());
  // The screen row cannot exceed the key position, so no rows are shown above key 1.
  nRowSel = int(std::min<uint64_t>(uint64_t(nRowSel), nKeyNo));
  if (!fill) return;
  // No empty rows below the last while there are rows above the screen: when every row fits,
  // the first is on top.
  const uint64_t rows = nLen + (appending() ? 1 : 0);
  const uint64_t top = nKeyNo - uint64_t(nRowSel);
  if (rows < uint64_t(RowCount())) {
    nRowSel = int(nKeyNo);
  } else if (top + uint64_t(RowCount()) > rows) {
    // Example: 25 rows, 10 that fit, nKeyNo 22 and nRowSel 2 would put the top at 20 with 5 empty
    // rows; nRowSel becomes 22 − 15 = 7, so the top row is 15.
    nRowSel = int(nKeyNo - (rows - uint64_t(RowCount())));
  }
}

void XBrowse::SyncView() {
  QTableView* table = view();
  if (table == nullptr) return;
  ClampRowSel();
  QScrollBar* bar = table->verticalScrollBar();
  // The maximum is set before the value, so the value top_row is not clamped by an old, smaller
  // range.
  bar->setMaximum(ScrollRange(ModelRows() - RowCount()));
  bar->setValue(int(top_row()));
  if (nColSel >= 1 && nKeyNo >= 1 && model_->columnCount() > 0) {
    const QModelIndex current = model_->index(int(nKeyNo) - 1, nColSel - 1);
    if (current.isValid()) table->scrollTo(current, QAbstractItemView::EnsureVisible);
    // scrollTo may move vertically as well; resetting the value keeps the top row that nRowSel
    // chose, and scrollTo only brings the column into view.
    table->verticalScrollBar()->setValue(int(top_row()));
  }
  table->viewport()->update();
  // The selector column is repainted as well, since it marks the current row.
  table->verticalHeader()->viewport()->update();
  RefreshFooters();
}

void XBrowse::DrawLine() {
  // Only the current row's cells are reported; with no current record, only the selectors repaint.
  if (model_ != nullptr && nKeyNo >= 1) model_->RowsChanged(int(nKeyNo) - 1, int(nKeyNo) - 1);
  if (QTableView* table = view()) table->verticalHeader()->viewport()->update();
}

void XBrowse::DropRows() { rows_.clear(); }

void XBrowse::Refresh(bool reset) {
  // A column shown or hidden since the columns were laid out: each keeps its own width.
  if (view() != nullptr && aDisplay() != laid_out_) UpdateColumns();
  DropRows();
  // The count comes before the model reset, because ModelRows reads nLen; at end of file the grid
  // has no current key (0).
  nLen = KeyCount();
  if (reset) nRowSel = 1;
  nKeyNo = IsEof() ? 0 : KeyNo();
  if (model_ != nullptr) model_->Reset();
  ClampRowSel(true);
  SyncView();
}

void XBrowse::RefreshCurrent() {
  // Only the current row leaves the cache; the repaint asks RowAt, which reads it again.
  if (nKeyNo >= 1) rows_.erase(nKeyNo - 1);
  DrawLine();
}

bool XBrowse::ColumnEditable() const {
  const std::vector<XBrwColumn*> display = aDisplay();
  return nColSel >= 1 && size_t(nColSel) <= display.size() && display[size_t(nColSel) - 1]->lEditable;
}

bool XBrowse::KeyDown(const VirtualKeyPress&) { return false; }

void XBrowse::TypedChar(const QString& text) {
  // Characters reach the search only when OnSeek is assigned; Seek receives the whole text so far.
  if (IsEventAssigned("OnSeek")) Seek(cSeek + text);
}

void XBrowse::Backspace() {
  // Backspace drops the last character; an empty search text is left alone.
  if (IsEventAssigned("OnSeek") && !cSeek.isEmpty()) Seek(cSeek.left(cSeek.size() - 1));
}

void XBrowse::Seek(const QString& text) {
  cSeek = text;
  if (!oSeek) return;
  // Only an XEdit or an XLabel echoes the text; any other control in oSeek leaves it unechoed.
  if (auto* edit = dynamic_cast<XEdit*>(oSeek.get())) {
    edit->SetText(text);
  } else if (auto* label = dynamic_cast<XLabel*>(oSeek.get())) {
    label->SetText(text);
  }
}

void XBrowse::HeaderClicked(int column) {
  const std::vector<XBrwColumn*> display = aDisplay();
  // Positions outside the visible columns are ignored.
  if (column >= 1 && size_t(column) <= display.size()) (void)display[size_t(column) - 1]->HeaderClick(0, 0);
}

uint64_t XBrowse::TakeClickedKey() {
  // Taken and cleared in one step, so a clicked key is used at most once.
  const uint64_t key = clicked_key_;
  clicked_key_ = 0;
  return key;
}

void XBrowse::ClickedCell(uint64_t row, int column, Qt::KeyboardModifiers) {
  if (column >= 1) nColSel = column;
  // A click on the current row only changes the selected column.
  if (row + 1 == nKeyNo) return SyncView();
  const Row* read = RowAt(row);
  if (read == nullptr) return;
  const uint64_t top = top_row();
  QTableView* table = view();
  const uint64_t shown_top = table != nullptr ? uint64_t(std::max(0, table->verticalScrollBar()->value())) : top;
  // The screen row is counted from the table's shown top; for example, a scroll value of 40 and a
  // click on row 45 give nRowSel 6.
  nRowSel = int(row >= shown_top ? row - shown_top + 1 : 1);
  // Set before the bookmark move, so the data's notification of the move can take it through
  // TakeClickedKey.
  clicked_key_ = row + 1;
  (void)BookMark(read->bookmark);
  if (clicked_key_ != 0) {
    // Nobody told the grid of the move: it follows on its own.
    nKeyNo = TakeClickedKey();
    RaiseChange(true);
  }
  SyncView();
}

void XBrowse::RightClickedCell(uint64_t row, int column) {
  if (row + 1 == nKeyNo) return;
  // A click on one of several marked rows keeps the marks: the menu acts on all of them.
  if (aSelected.size() > 1) {
    const Row* read = RowAt(row);
    // The marked rows are compared by bookmark, so the clicked row must be read first.
    if (read != nullptr && std::find(aSelected.begin(), aSelected.end(), read->bookmark) != aSelected.end()) return;
  }
  ClickedCell(row, column, Qt::NoModifier);
}

// Capped at INT32_MAX because the model counts rows in int; appending adds one row after the last.
int XBrowse::ModelRows() const { return int(std::min<uint64_t>(nLen + (appending() ? 1 : 0), uint64_t(INT32_MAX))); }

XBrowse::Look XBrowse::CellLook(uint64_t row, int column) {
  const Row* read = RowAt(row);
  // An unreadable row or a column past the row's looks gives a default Look: invalid colours and
  // picture 0.
  if (read == nullptr || column < 1 || size_t(column) > read->looks.size()) return {};
  return read->looks[size_t(column) - 1];
}

QString XBrowse::CellText(uint64_t row, int column) {
  const Row* read = RowAt(row);
  if (read == nullptr || column < 1 || size_t(column) > read->texts.size()) return QString();
  return read->texts[size_t(column) - 1];
}

const XBrowse::Row* XBrowse::RowAt(uint64_t row) {
  // The current row is read where the data stands (the edit buffer, while an edit is open).
  if (row + 1 == nKeyNo && !reading_ && (!CanRead() || appending())) {
    Row& current = rows_[row];
    ReadRow(row, current);
    return &current;
  }
  if (auto found = rows_.find(row); found != rows_.end()) return &found->second;
  // A row past the count is never read; the appended row only appears through the current-row case
  // above.
  if (reading_ || !CanRead() || row >= nLen) return nullptr;
  LoadRows(row);
  auto found = rows_.find(row);
  return found != rows_.end() ? &found->second : nullptr;
}

void XBrowse::LoadRows(uint64_t row) {
  const uint64_t screen = uint64_t(RowCount());
  QTableView* table = view();
  const uint64_t shown_top = table != nullptr ? uint64_t(std::max(0, table->verticalScrollBar()->value())) : top_row();
  // The rows on screen plus the margin; a row asked off screen brings its own window.
  uint64_t first = shown_top > kReadMargin ? shown_top - kReadMargin : 0;
  uint64_t last = shown_top + screen + kReadMargin;
  if (row < first || row > last) {
    first = row > kReadMargin ? row - kReadMargin : 0;
    last = row + screen + kReadMargin;
  }
  // RowAt asks only for rows below nLen, so nLen is at least 1 here and nLen − 1 cannot wrap.
  last = std::min(last, nLen - 1);
  // Only the window is kept.
  for (auto it = rows_.begin(); it != rows_.end();) {
    // Evicting everything outside the window keeps the cache at about one screen plus two margins.
    it = it->first < first || it->first > last ? rows_.erase(it) : std::next(it);
  }
  reading_ = true;
  BeginRead();
  // The destructor runs EndRead and clears reading_ on every way out, including an exception from
  // the data.
  struct End {
    XBrowse& grid;
    ~End() {
      grid.EndRead();
      grid.reading_ = false;
    }
  } end{*this};
  const bool at_end = IsEof();
  const uint32_t home = BookMark();
  // From the current record by steps, or with one jump when it is far.
  const uint64_t target = first + 1;
  bool placed = false;
  if (!at_end && nKeyNo >= 1) {
    const int64_t distance = int64_t(target) - int64_t(nKeyNo);
    // Example: nKeyNo 50, target 91: the distance of 41 is within 2 × (20 + 10) = 60, so the data
    // steps; a short Skip falls back to the KeyNo jump.
    if (std::abs(distance) <= int64_t(2 * (screen + kReadMargin))) placed = Skip(distance) == distance;
  }
  if (!placed) placed = KeyNo(target) == target && !IsEof();
  uint64_t read_rows = 0;
  if (placed) {
    for (uint64_t at = first; at <= last; ++at) {
      // Rows already cached are not read again, but the walk still steps past them.
      if (!rows_.count(at)) {
        Row fresh;
        ReadRow(at, fresh);
        rows_[at] = std::move(fresh);
        ++rows_read_;
      }
      ++read_rows;
      // A short Skip means the data has run out; the walk stops there.
      if (at < last && Skip(1) != 1) break;
    }
  }
  (void)BookMark(home);
  // Fewer rows than the count: records went away meanwhile (another station): count again.
  if (read_rows < last - first + 1) ScheduleRecount();
}

void XBrowse::ReadRow(uint64_t row, Row& into) {
  into.bookmark = BookMark();
  into.texts.clear();
  into.looks.clear();
  for (XBrwColumn* column : aDisplay()) {
    // Values come from wherever the data stands; the caller places it on key position row + 1
    // first.
    const xbase::Value value = column->GetValue();
    Look look;
    if (column->lImageValue) {
      // An image column keeps its value as a picture number (a value that is not a number gives 0)
      // and shows no text.
      look.image = value.is_number() ? int(value.number()) : 0;
      into.texts.push_back(QString());
    } else {
      into.texts.push_back(column->DisplayText(value));
    }
    // DrawCell gets the 1-based key position and may set the cell's text and background colours.
    column->DrawCell(row + 1, look.text, look.background);
    into.looks.push_back(look);
  }
}

void XBrowse::ScheduleRecount() {
  // One recount per count: a count that the records still do not match is left as it is.
  if (recount_pending_ || widget() == nullptr || recounted_for_ == nLen) return;
  recount_pending_ = true;
  recounted_for_ = nLen;
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  // A zero-delay timer runs the recount after the current event, outside the painting that found
  // the rows short.
  QTimer::singleShot(0, widget(), [weak] {
    auto self = std::static_pointer_cast<XBrowse>(weak.lock());
    if (!self) return;
    if (self->DataWaiting()) {
      // Counted once the wait is over, by the next read that finds the rows short.
      self->recount_pending_ = false;
      // UINT64_MAX matches no count, so the next short read after the wait schedules a recount
      // again.
      self->recounted_for_ = UINT64_MAX;
      return;
    }
    RunAtBoundary([&] { self->Refresh(false); });
    self->recount_pending_ = false;
  });
}

void XBrowse::Resized() {
  // A taller window may fit every row, or leave empty rows below the last; ClampRowSel with fill
  // recomputes the screen row first.
  ClampRowSel(true);
  SyncView();
  // OnSize (nSizeType, nClientWidth, nClientHeight): 0, a plain resize.
  if (QWidget* shown = widget(); shown != nullptr && IsEventAssigned("OnSize")) {
    const xbase::Value args[] = {xbase::Value::Integer(0), xbase::Value::Integer(shown->width()),
                                 xbase::Value::Integer(shown->height())};
    (void)RaiseEvent("OnSize", args);
  }
}

}  // namespace kit
