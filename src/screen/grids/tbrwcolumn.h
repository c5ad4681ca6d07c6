#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/grid/x_brwcolumn.h"

class XDBBrowse;
class QPoint;

// The data alignment coded in an alignment value: the value with bits 16-128 cleared.
int VALIGNMENT(int nAlign);
// The title alignment coded in an alignment value: no title bits, the value itself; 16 left (0),
// 32 right (2), 64 centre (6); any other combination of title bits, those bits as they are.
int VHEADALIGNMENT(int nValue);
// Registers VALIGNMENT, VHEADALIGNMENT and the grids' SAMEDATASETS (safe functions).
void RegisterColumnFunctions();

// The system's grid column: how it follows the grid's width (TBrowse::ReSize): nResizeStyle 2
// is elastic (shares the width left), 5 takes nPorcentW of the grid's width, anything else keeps
// its width; grid style 4 gives every column nPorcentW of the width.
class TBrwColumn : public kit::XBrwColumn {
 public:
  explicit TBrwColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  double nPorcentW = 0;
  int nResizeStyle = 0;

  // The column chooser: a pop-up at the mouse with a check box per column under "Todos"; on OK
  // every column's visibility becomes its check (when at most one column is left visible, the
  // first three are shown). Nothing unless the grid allows hiding columns. Answers 1.
  int SetColumns();
  // Stores the alignment value (see VALIGNMENT, VHEADALIGNMENT) and repaints when asked and the
  // grid's window exists. Answers the value stored.
  int SetAlignment(int nValue, bool lRefresh = true);
  // Binds the column to a field (a name of the grid's dataset); a column without header takes
  // the field's name. With lAdjust: right alignment for numbers, left otherwise, and the width
  // fitted. False when the grid's dataset has no such field (the name is kept, to bind later).
  virtual bool SetFieldObject(const xbase::Value& xField, std::optional<bool> lRefresh = {}, bool lAdjust = false);
  // Screen position of the column's right edge at the top of the selected row.
  QPoint GetPos() const;
};

// A column of a dataset grid, bound to a field of the grid's dataset (by name; empty for a
// column that shows something else through OnGetData). cSortEval orders it on a header click
// instead of the field's sort key; FilterEval is its own filter pattern, whose placeholder '%'
// takes the typed text as a value.
class TDBBrwColumn : public TBrwColumn {
 public:
  explicit TDBBrwColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  std::string cField;  // the field's name, code page 1252
  std::string cSortEval;
  std::string FilterEval;
  // For a column that shows a value of another field as a text of its own making (a date in
  // words): that field, whose typed value workbooks take in place of the text. Empty: they take
  // what the column shows.
  std::string cSheetField;
  // The index tags a header click orders by: one, or a list that successive clicks cycle through
  // (TDBBrowse::OrdSetFocus). Empty: the click sorts.
  std::vector<std::string> cTagName;

  XDBBrowse* grid() const;
  // Whether the grid's dataset has the column's field.
  bool HasField() const;
  // The field's type letter (0 without one).
  char FieldType() const;

  // The field's value (OnGetData's answer for a column without one).
  xbase::Value GetValue() override;
  // The typed text read through the column's picture (by the field's type) and put into the
  // field (FieldPut): a value, never code. Refused with the reason when it does not parse or
  // the field does not take it.
  bool PutValue(const QString& text, QString* reason) override;
  bool CanFilter() const override;
  bool SetFieldObject(const xbase::Value& xField, std::optional<bool> lRefresh = {}, bool lAdjust = false) override;
  // Raises OnHeaderClick (nil, x, y); unless it answers .F., a grid with lAutoOrder orders by
  // the column's tag (a TDBBrowse, when cTagName is given) or sorts on the column. Answers the
  // event's answer.
  xbase::Value HeaderClick(int x, int y) override;
};
