#pragma once

#include <functional>
#include <memory>

#include "platform/kit/sheet/workbook.h"
#include "platform/xbase/object.h"

// The objects a spreadsheet's cells are driven through, by the member names and constants of
// the spreadsheet's automation model, acting on a kit::sheet workbook.
//
// XlsRange: a cell, a rectangle of cells or whole columns of one sheet. Members: Value (a text
// is stored as text, never as a formula), Formula (a text beginning "=" becomes a formula),
// MergeCells, RowHeight, ColumnWidth, HorizontalAlignment (-4131 left, -4108 centre, -4152
// right, 1 general; 2, 3 and 4 are also taken as left, centre and right), VerticalAlignment
// (-4160 top, -4108 centre, -4107 bottom), NumberFormat ("General" when none), WrapText, Row,
// Column, and the objects Interior and Font. Methods Borders(nEdge) (7 left, 8 top, 9 bottom,
// 10 right; none: the four edges), Select, AutoFit, Merge, UnMerge, ClearContents.
// Settings act on every cell of the range; readings answer the first cell.
class XlsRange : public xbase::Object {
 public:
  XlsRange(std::shared_ptr<kit::sheet::Workbook> book, kit::sheet::Sheet* sheet, kit::sheet::Area area,
           bool whole_columns = false);
  static std::shared_ptr<const xbase::ClassInfo> Class();

  kit::sheet::Sheet& sheet() const { return *sheet_; }
  const kit::sheet::Area& area() const { return area_; }
  bool whole_columns() const { return whole_columns_; }

  // The first cell's value as the run time holds it (text in code page 1252, number, logical,
  // date; nil for an empty cell or a formula).
  xbase::Value GetValue() const;
  void SetValue(const xbase::Value& value);
  xbase::Value GetFormula() const;
  void SetFormula(const xbase::Value& value);
  const kit::sheet::Format& FirstFormat() const;
  // Changes the format of every cell of the range (of the whole columns for a column range).
  void ChangeFormat(const std::function<void(kit::sheet::Format&)>& change);

 private:
  std::shared_ptr<kit::sheet::Workbook> book_;
  kit::sheet::Sheet* sheet_;
  kit::sheet::Area area_;
  bool whole_columns_;
};

// The font of a range: Name, FontStyle ("Normal", "Negrita", "Cursiva", "Negrita Cursiva";
// English names are taken too), Size, Bold, Italic, ColorIndex (1..56; -4105 automatic), Color
// (a Windows colour number), Underline (-4142 none, 2 single, -4119 double, 4 and 5 accounting).
class XlsFont : public xbase::Object {
 public:
  explicit XlsFont(std::shared_ptr<XlsRange> range);
  static std::shared_ptr<const xbase::ClassInfo> Class();
  XlsRange& range() const { return *range_; }

 private:
  std::shared_ptr<XlsRange> range_;
};

// The fill of a range: ColorIndex (1..56; -4142 none) and Color (a Windows colour number).
class XlsInterior : public xbase::Object {
 public:
  explicit XlsInterior(std::shared_ptr<XlsRange> range);
  static std::shared_ptr<const xbase::ClassInfo> Class();
  XlsRange& range() const { return *range_; }

 private:
  std::shared_ptr<XlsRange> range_;
};

// One edge (or the four) of a range: LineStyle (1 continuous, -4115 dash, -4118 dot, -4119
// double, 4 dash-dot, 5 dash-dot-dot, 13 slanted, -4142 none) and Weight (1 hairline, 2 thin,
// -4138 medium, 4 thick). An edge of a rectangle is drawn along the rectangle's outer side.
class XlsBorder : public xbase::Object {
 public:
  // edge: 7 left, 8 top, 9 bottom, 10 right; 0 the four.
  XlsBorder(std::shared_ptr<XlsRange> range, int edge);
  static std::shared_ptr<const xbase::ClassInfo> Class();
  XlsRange& range() const { return *range_; }
  int edge() const { return edge_; }

 private:
  std::shared_ptr<XlsRange> range_;
  int edge_;
};
