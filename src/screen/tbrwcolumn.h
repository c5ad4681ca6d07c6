#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kit/x_brwcolumn.h"

class XDBBrowse;

// The system's grid column: how it follows the grid's width (TBrowse::ReSize): nResizeStyle 2
// is elastic (shares the width left), 5 takes nPorcentW of the grid's width, anything else keeps
// its width; grid style 4 gives every column nPorcentW of the width.
class TBrwColumn : public kit::XBrwColumn {
 public:
  explicit TBrwColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  double nPorcentW = 0;
  int nResizeStyle = 0;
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
  // Raises OnHeaderClick (nil, x, y); unless it answers .F., a grid with lAutoOrder orders by
  // the column's tag (a TDBBrowse, when cTagName is given) or sorts on the column. Answers the
  // event's answer.
  xbase::Value HeaderClick(int x, int y) override;
};
