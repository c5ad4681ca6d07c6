#pragma once

#include <memory>

#include "platform/kit/grid/x_browse.h"

// The base of every grid of the system: the keyboard map (WMKeyDown) and column widths that
// follow the grid's width (ReSize).
//
// Keys (only while columns are displayed): Ctrl+T selects all, Ctrl+N none; Ctrl+F12 the grid
// font (BrowseConfig), Ctrl+F11 the column views (BrowseViews); Up and Down move a row (with Shift
// in marquee style 6 extending or shrinking the selection); Left and Right a column (Ctrl: the
// first or last); Home and End the first and last record; Page Up and Page Down a page (Ctrl:
// the first or last record); Enter edits when editing is allowed; Insert inserts; Delete deletes.
class TBrowse : public kit::XBrowse {
 public:
  explicit TBrowse(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // 1 (the default) and 3 are what the designer offers; 4 is understood too.
  int nResizeStyle = 1;
  // The column chooser (TBrwColumn::SetColumns) may hide columns.
  bool lAllowColHiding = true;
  // A row edit runs: the editors of the current row's columns are open together.
  bool lMultiEdit = false;
  // Moves the focus from the editor of `from` to the next (with `back`, the previous) editor of a
  // row edit; false when it did not move. The base grid has no row edits.
  virtual bool ChangeFocus(kit::XBrwColumn* from, bool back) { (void)from; (void)back; return false; }

  // Answers whether the key was handled.
  virtual bool WMKeyDown(const kit::VirtualKeyPress& key);
  // A key first goes to OnKeyDown (nKey, nFlags), when assigned: an answer of 0 means handled.
  // nKey is the virtual key, nFlags the modifiers held (1 Shift, 2 Ctrl, 4 Alt). Otherwise, and
  // for any other answer, WMKeyDown.
  bool KeyDown(const kit::VirtualKeyPress& key) override;
  // The grid-font dialog (TBrwConfig), modal over the grid's form: on result 1 the grid takes
  // the font chosen. A failure leaves the grid as it was (a debug line says why).
  virtual void BrowseConfig();
  // The column-view dialog (TBrwViews), modal over the grid's form, given the grid's mask and the
  // module of the form's caption: on result 1 an applied view shows and hides the columns, and
  // the grid is drawn again.
  virtual void BrowseViews();
  // Scrolls to the last column and selects it; OnChange (.F.).
  void GoRightMost_();
  // Recomputes the column widths from the grid's width.
  void ReSize();

  // The multiple selection (marquee style 6): 0 none, 1 add the current record, 2 toggle it,
  // 3 the range from the most recently selected one, 4 all. The base grid has no records.
  virtual void Select(int operation = 1) { (void)operation; }
  // Editing, appending, inserting and deleting, from the user when `from_user`; the base grid
  // has no records to change.
  virtual bool Edit(bool from_user = false) { (void)from_user; return false; }
  virtual bool Insert(bool from_user = false) { return Append(from_user); }
  virtual bool Append(bool from_user = false) { (void)from_user; return false; }
  virtual bool Delete(bool from_user = false) { (void)from_user; return false; }
  // A click in marquee style 6 marks as the base grid does: a plain click on an unmarked record
  // clears the marks first and marks it, Ctrl toggles it, Shift marks the range (Select (3)).
  void ClickedCell(uint64_t row, int column, Qt::KeyboardModifiers modifiers) override;

 protected:
  // The screen row after the current record moved `moved` keys of the `asked`: a single step
  // moves the row with it; a page that stopped short lands on the first or the last data row.
  void FollowRowSel(int64_t asked, int64_t moved);
  // Every grid of the system gets the system's columns, cell editor and header.
  std::shared_ptr<kit::XBrwColumn> NewColumn() override;
  kit::XHeader* NewHeader(QWidget* parent) override;
  kit::XGridEdit* NewEditor(QWidget* parent) override;
};
