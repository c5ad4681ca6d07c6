#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QPen>
#include <QString>

#include "platform/kit/app/key_map.h"
#include "platform/kit/app/x_component.h"
#include "platform/kit/grid/x_brwcolumn.h"

class QHeaderView;
class QTableView;

namespace kit {

class BrowseModel;
class XGridEdit;
class XHeader;
class XImageList;

// The kit's grid: a scrolling table of columns (XBrwColumn) over rows it reaches only through
// its navigation primitives (MoveTop, MoveBottom, Skip, IsBof, IsEof, KeyNo, KeyCount, BookMark),
// which subclasses give a data source. The window is a QTableView over a table model
// (BrowseModel) that reads lazily by position; the header (XHeader) carries the sort marks and,
// with lFilterBar, one filter cell per column.
//
// State, named as the grids have always named it: nRowSel (screen row of the current record,
// from 1), nKeyNo (its key position, from 1; 0 for none), nLen (the keys of the order), RowCount
// (rows that fit), nDataRows (rows on screen holding data), aSelected (bookmarks of the marked
// records), cSeek (the incremental search text), nMarqueeStyle (0-6; up to 4 the cursor marks a
// cell, 5 and 6 the row, 6 also keeps a multiple selection), nEditMode (0 none, 1 editing, 2
// appending, 3 inserting).
//
// Reading rows: the model asks for the rows on screen; the grid reads them, plus a margin of
// kReadMargin rows on each side, by stepping from the current record (a far scroll makes one
// key-position jump) inside BeginRead/EndRead, and goes back to the current record's bookmark.
// Only those rows are kept; Refresh and RefreshCurrent drop them. While the data cannot be read
// (CanRead false: an edit is open) the grid serves what it holds and moves nothing.
//
// Keys go to KeyDown (the virtual-key map of the subclasses), typed characters to TypedChar; the
// scroll bar and the wheel scroll the view only; a click moves to the clicked row's record.
//
// Painting: the cursor cell (or row, from marquee style 5) in nClrSelBack/nClrSelFore, rows
// marked in aSelected in nClrMarkBack, alternate rows in nClrAltBack; a column's OnDrawCell
// colours the cells it answers for (asked when the row is read); a column with lImageValue shows
// the picture of oImageList its value numbers, and nImage a picture before the text. With
// lFooter a footer under the rows shows each column's cFooter.
//
// Events (raised with the grid as sender): OnChange (lRowChanged), OnPastEof, OnFilterChange
// (nTrigger), OnSeek (cText), OnAppend, OnInsert, OnEdit, OnDelete, OnPostEdit (lAbort by
// reference, nKey), OnDblClick, OnRClick, OnContextMenu (nX, nY), OnGotFocus, OnLostFocus,
// OnSize (nSizeType, nClientWidth, nClientHeight) after each resize.
class XBrowse : public XControl {
 public:
  static constexpr int kReadMargin = 10;

  explicit XBrowse(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XBrowse() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Columns ---
  // Adds (or inserts before position `index`, 1-based) a column; a null one is made by
  // NewColumn. Answers the column.
  std::shared_ptr<XBrwColumn> AddCol(std::shared_ptr<XBrwColumn> column = nullptr, bool refresh = true);
  std::shared_ptr<XBrwColumn> InsCol(int index, std::shared_ptr<XBrwColumn> column = nullptr, bool refresh = true);
  void ResetColumns();
  const std::vector<std::shared_ptr<XBrwColumn>>& aCols() const { return columns_; }
  // The visible columns, in display order.
  std::vector<XBrwColumn*> aDisplay() const;
  // Display position (1-based) of the selected column.
  int nColSel = 1;
  // Recomputes what the header and the view show for the columns.
  void UpdateColumns();

  // --- Settings ---
  int nMarqueeStyle = 5;
  bool lFilterBar = false;
  QString cMsgNoFilter;
  bool lAllowEdit = false;
  bool lAllowAppend = false;
  bool lAllowDelete = false;
  bool lAllowColSizing = true;
  bool lRecordSelector = true;
  QString cRecordSelector = QStringLiteral("\u25BA");  // shown on the current row's selector
  // Above 0: every row's selector shows its position, zero-filled to this many digits, instead.
  int nRowNumberDigits = 0;
  QColor nClrSelBack = QColor(0, 120, 215), nClrSelFore = Qt::white;
  QColor nClrMarkBack = QColor(204, 232, 255), nClrAltBack;  // marked rows; alternate rows (none)
  std::shared_ptr<XImageList> oImageList;  // pictures of image columns
  bool lFooter = false;
  // Shows or hides the filter bar; when its cells hold texts the rows follow (SetFilter (0)).
  void SetFilterBar(bool on);
  // Row and column dividers: 0 none, 1 a black line, 2 a dark-grey line, 3 a dotted grey line,
  // 4 (and any other number) a light-grey line. Column dividers run only beside rows that exist.
  void SetDividers(int row_style, int column_style);
  int row_divider_style() const { return row_divider_style_; }
  int column_divider_style() const { return column_divider_style_; }
  // The pen of a divider style; Qt::NoPen for 0.
  static QPen DividerPen(int style);
  // Shows or hides the footer; RefreshFooters repaints it after a column's cFooter changed.
  void SetFooter(bool on);
  void RefreshFooters();
  void SetRowHeight(int pixels);
  int row_height() const { return row_height_; }

  // --- State ---
  int nRowSel = 1;
  uint64_t nKeyNo = 0;
  uint64_t nLen = 0;
  std::vector<uint32_t> aSelected;
  QString cSeek;
  std::shared_ptr<XControl> oSeek;  // echoes cSeek: an edit's text or a label's
  int nEditMode = 0;
  int RowCount() const;
  int nDataRows() const;
  // First key position (0-based row) on screen.
  uint64_t top_row() const { return nKeyNo >= uint64_t(nRowSel) ? nKeyNo - uint64_t(nRowSel) : 0; }

  // --- Navigation primitives (the base has no data: nothing moves, no keys) ---
  virtual void MoveTop() {}
  virtual void MoveBottom() {}
  virtual int64_t Skip(int64_t count = 1);
  virtual bool IsBof() { return true; }
  virtual bool IsEof() { return true; }
  // With a position the data goes there (answers it); without, the current key position.
  virtual uint64_t KeyNo(std::optional<uint64_t> position = {});
  virtual uint64_t KeyCount() { return 0; }
  // The current bookmark; with one, the data goes there first.
  virtual uint32_t BookMark(std::optional<uint32_t> bookmark = {});

  // --- Navigation as the user moves ---
  virtual void GoTop() { MoveTop(); }
  virtual void GoBottom() { MoveBottom(); }
  virtual int64_t GoUp() { return Skip(-1); }
  virtual int64_t GoDown(bool keyboard = false);
  virtual int64_t GoPageUp(int lines = 0) { return Skip(-int64_t(lines > 0 ? lines : RowCount())); }
  virtual int64_t GoPageDown(int lines = 0) { return Skip(lines > 0 ? lines : RowCount()); }
  void GoLeft();
  void GoRight();
  void GoLeftMost();
  void GoRightMost();

  // Recounts the keys (KeyCount) and repaints; with `reset` the current row goes to row 1.
  virtual void Refresh(bool reset = false);
  // Reads the current record's row again.
  void RefreshCurrent();
  // Repaints the current row.
  void DrawLine();
  // Puts the view where nKeyNo and nRowSel say and repaints.
  void SyncView();
  // Whether the selected column may be edited.
  bool ColumnEditable() const;

  // --- What the window tells the grid ---
  // A key; answers whether it was handled (the base handles none).
  virtual bool KeyDown(const VirtualKeyPress& key);
  // Printable text typed (no Ctrl, no Alt): the incremental search when OnSeek is assigned.
  virtual void TypedChar(const QString& text);
  virtual void Backspace();
  // The user clicked a cell (row 0-based in key order, display column 1-based).
  virtual void ClickedCell(uint64_t row, int column, Qt::KeyboardModifiers modifiers);
  virtual void DoubleClicked() { (void)RaiseEvent("OnDblClick"); }
  virtual void RightClicked() { (void)RaiseEvent("OnRClick"); }
  // A right click on a cell, before RightClicked: makes its row current as a plain click would,
  // unless it is one of several marked rows (the marks stay for the menu to act on).
  virtual void RightClickedCell(uint64_t row, int column);
  // The context menu was asked for at (x, y) of the data area (mouse or menu key).
  virtual void ContextMenu(int x, int y);
  // The header asks before its filter cell `column` (display position) is typed into; false
  // refuses. Then the cell's text changed: the grid filters.
  virtual bool FilterEdit(int column) { (void)column; return true; }
  virtual void SetFilter(int trigger) { (void)trigger; }
  // A click on the title of display column `column`.
  virtual void HeaderClicked(int column);
  // A double click on the divider right of display column `column`: fit its width.
  virtual void AdjustColumn(int column) { (void)column; }
  // The incremental search; the base only keeps and echoes the text.
  virtual void Seek(const QString& text);

  // --- Editing ---
  // Opens the cell editor over the selected column of the current row, holding `text` (the
  // cell's text when absent). False when the column may not be edited.
  bool OpenEditor(std::optional<QString> text = {});
  XGridEdit* editor() const { return editor_; }
  // Ends an edit (the editor's Enter and Tab keep, Esc abandons: `abort`); the base closes the
  // editor and repaints.
  virtual void CancelEdit(bool abort = false, int key = 0);
  // Closes the editor without asking anything.
  void CloseEditor();

  // --- Reading ---
  // How a cell is painted beyond its text: OnDrawCell's colours (invalid: the grid's), the
  // picture number of an image column.
  struct Look {
    QColor text, background;
    int image = 0;
  };
  struct Row {
    uint32_t bookmark = 0;
    std::vector<QString> texts;  // one per display column
    std::vector<Look> looks;     // one per display column
  };
  // The row at key position row + 1, read when needed; null when it cannot be read.
  const Row* RowAt(uint64_t row);
  // Rows read from the data since the grid was made (for tests and benchmarks).
  uint64_t rows_read() const { return rows_read_; }
  int ModelRows() const;
  QString CellText(uint64_t row, int column);
  // How display column `column` of the row is painted (defaults when it cannot be read).
  Look CellLook(uint64_t row, int column);

  // The window and its parts (null before Create).
  QTableView* view() const;
  XHeader* header() const { return header_; }
  BrowseModel* model() const { return model_; }

  // Raises OnChange (lRowChanged).
  void RaiseChange(bool row_changed = true);

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
  // Factories of the parts, for the grids built on this one.
  virtual std::shared_ptr<XBrwColumn> NewColumn();
  virtual XHeader* NewHeader(QWidget* parent);
  virtual XGridEdit* NewEditor(QWidget* parent);
  // Around a walk that reads rows: the data's linked controls must not follow. The base does
  // nothing.
  virtual void BeginRead() {}
  virtual void EndRead() {}
  // Whether rows may be read by moving (false while an edit is open, and while the data waits).
  virtual bool CanRead() { return true; }
  // Whether the data is waiting for a lock (the wait runs the event loop): rows are neither read
  // by moving nor counted again meanwhile; the grid paints what it has read.
  virtual bool DataWaiting() { return false; }
  // The row being appended shows below the last one (nEditMode 2).
  bool appending() const { return nEditMode == 2; }
  // The key position a click asked for, taken by the data's notification of the move.
  uint64_t TakeClickedKey();
  // Drops the rows read.
  void DropRows();
  // Rows read when a read found fewer rows than the count: recount once.
  void ScheduleRecount();
  // Keeps nRowSel within the rows and the screen. With `fill`, also no empty rows below the
  // last while there are rows above the screen.
  void ClampRowSel(bool fill = false);

 private:
  void LoadRows(uint64_t row);
  // Reads the row the data stands on (key position row + 1) into `into`.
  void ReadRow(uint64_t row, Row& into);
  void Resized();
  // The bottom of the data area the footer takes (0 without one).
  int FooterHeight() const;
  // The vertical scroll range: the view's, widened to reach the grid's top row.
  int ScrollRange(int view_range) const;
  friend class BrowseModel;
  friend class BrowseView;
  friend class BrowseFooter;

  std::vector<std::shared_ptr<XBrwColumn>> columns_;
  std::vector<XBrwColumn*> laid_out_;  // the visible columns as UpdateColumns last laid them out
  BrowseModel* model_ = nullptr;
  XHeader* header_ = nullptr;
  XGridEdit* editor_ = nullptr;
  QWidget* footer_ = nullptr;
  std::map<uint64_t, Row> rows_;
  uint64_t rows_read_ = 0;
  uint64_t clicked_key_ = 0;
  int row_height_ = 20;
  int row_divider_style_ = 4;
  int column_divider_style_ = 4;
  bool reading_ = false;
  bool recount_pending_ = false;
  uint64_t recounted_for_ = UINT64_MAX;
};

}  // namespace kit
