#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "screen/grids/xarraybrowse.h"

class TArrayBrowse;
class TGridEdit;

// A column of the system's array grids. lTabStop: Tab stops on it and a row edit may start on
// it. nIndex: its position among the grid's columns (given by the grid when still 0), which also
// picks the row element GetValue and SetValue address. lSort is carried and not consulted.
class TArrayBrwColumn : public XArrayBrwColumn {
 public:
  explicit TArrayBrwColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  bool lTabStop = true;
  int nIndex = 0;
  bool lSort = false;

  TArrayBrowse* array_grid() const;
  // Opens the column's editor over the current row, holding the cell's value (OnEdit (value,
  // lMultiEdit) answering .F. refuses); `key`, when given, is typed into it. Outside a row edit the
  // editor takes the focus. Refused for a column that is not editable.
  bool Edit(std::optional<QString> key = {}, bool lMultiEdit = false);
};

// The system's grid over an array of rows: whole-row editing (every visible column's editor open
// at once; Tab walks the tab-stop columns, Shift+Tab any column back), values read and written by
// column, and, when lSwapRows is on, cutting, pasting and swapping rows with Ctrl+X, Ctrl+V and
// Ctrl+Up/Down.
//
// Keys (with columns displayed): F12 and the plus and minus keys go to the base map; Enter or a
// typed character starts a row edit (OnPastEof first on an empty grid): in marquee styles up to
// 4, a character typed on a closed tab-stop column after the first goes into that column's editor,
// which keeps the focus. The row as it was is kept in aRowOriginal; Esc puts it back.
class TArrayBrowse : public XArrayBrowse {
 public:
  explicit TArrayBrowse(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~TArrayBrowse() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  Rows aCutRows;
  bool lSwapRows = false;
  std::vector<xbase::Value> aRowOriginal;

  // xCol: a header text (any case), a column object, a column number, or (GetValue only) nil for
  // the selected column. nAt: a row number, the current row when absent.
  // The value: the open editor's while nAt is the current row, else the row's element; nil
  // outside the rows or for no column.
  xbase::Value GetValue(const xbase::Value& xCol = {}, std::optional<uint64_t> nAt = {});
  // Writes the element (and the open editor's text on the current row) without repainting;
  // answers the value replaced (nil when there was none, or for no column).
  xbase::Value SetValue(const xbase::Value& xCol, const xbase::Value& xValue, std::optional<uint64_t> nAt = {});

  bool Edit(bool from_user = false) override;
  bool ChangeFocus(kit::XBrwColumn* from, bool back) override;
  bool WMKeyDown(const kit::VirtualKeyPress& key) override;
  void TypedChar(const QString& text) override;
  // Ends the edit: every open editor's text goes into its element (a refused one keeps the edit,
  // with the reason); OnPostEdit (lAbort by reference, nKey) may set lAbort, which abandons; an
  // abandoned row edit puts aRowOriginal back, and an abandoned inserted row is removed.
  void CancelEdit(bool abort = false, int key = 0) override;
  bool Insert(bool from_user = false) override;
  bool Delete(bool from_user = false) override;
  void Select(int operation = 1) override;

  // Only while lSwapRows is on.
  void SwapRows(uint64_t nRow1 = 0, uint64_t nRow2 = 0);
  void SwapPrevRow();
  void SwapNextRow();
  // Puts the cut rows back above the current row, in the order they were cut.
  void PasteRow();
  // Cuts exactly the selected rows (else the current one) into aCutRows.
  void CutRow();
  // Whether every visible column's editor holds an empty value.
  bool RowEmpty();

  // The column's open editor, or null.
  TGridEdit* EditorOf(const kit::XBrwColumn* column) const;
  // The column named by xCol (see GetValue), or null.
  TArrayBrwColumn* ColumnOf(const xbase::Value& xCol);
  // The column's nIndex, given now when still 0.
  int IndexOf(TArrayBrwColumn& column);
  // Opens (or reuses) the column's editor over the current row holding `text`.
  TGridEdit* OpenColumnEditor(TArrayBrwColumn& column, const QString& text, bool focus);
  // Puts the open editors over their cells; those off screen are hidden.
  void PlaceEditors();

 protected:
  std::shared_ptr<kit::XBrwColumn> NewColumn() override;

 private:
  bool StartRowEdit(bool from_user, TArrayBrwColumn* typed_column, std::optional<QString> typed);
  bool KeyEdit(std::optional<QString> typed);
  void CloseEditors();
  TArrayBrwColumn* SelectedColumn() const;
  int DisplayPosition(const kit::XBrwColumn* column) const;
  bool OnScreen(const kit::XBrwColumn* column) const;

  std::map<const kit::XBrwColumn*, TGridEdit*> editors_;
  // The row being edited was inserted for the edit: given up, it goes again.
  bool inserted_ = false;
};
