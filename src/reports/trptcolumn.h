#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/report/x_rpt_parts.h"

namespace kit {
class ReportSurface;
}

// A value formatted by a picture (VTRANSFORM), as a report prints it; "" when it fails.
std::string ReportPictureText(const xbase::Value& value, const std::string& picture);

// The system's report column: titles, data lines with their pictures, and totals that go into
// the report and into every group. Added member lMultiLine (.F., kept only). Methods Create,
// PrintTitle([nRow], [nLine]), PrintData([nRow], [nLine]), PrintTotal([nRow]), Adjust(nOrder).
class TRptColumn : public kit::XRptColumn {
 public:
  explicit TRptColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Fills what the caller left empty: one empty title and data line, one empty picture, the
  // total picture (the first picture); pads the pictures with the total picture.
  void Create(const std::shared_ptr<kit::XReport>& report = nullptr);
  void Adjust(int order);
  void PrintTitle(int row, int line);
  // Evaluates data line `line`, adds a numeric value to the totals (after OnAddToTotal) and
  // draws it, unless the report prints a summary.
  void PrintData(int row, int line);
  void PrintTotal(int row);
  // Evaluates data line `line` and adds a numeric value to the totals (after OnAddToTotal), as
  // PrintData does, without drawing; answers the value.
  xbase::Value DataValue(int line) { return DataValue(line, SelfValue()); }
  // The same with the column as a value of the language given (a caller going over many rows
  // makes it once).
  xbase::Value DataValue(int line, const xbase::Value& self);
  // The text of title line `line` ("" when it fails).
  std::string TitleText(int line);
  // A value formatted by data line `line`'s picture.
  virtual std::string Format(const xbase::Value& value, int line) const;

  bool lMultiLine = false;
  // The texts the column prints (code page 1252, as formatted; any may repeat). When given and
  // nWidth is 0, Adjust makes the column as wide as the widest of them in the data font (the
  // blanks on the side the column aligns to left out, as they take no room on the page) and of
  // its titles in the title font, in place of nCharSize letters "B".
  std::vector<std::string> fit_texts;

 private:
  // The width of the widest of fit_texts and of the titles, in the surface's pixels.
  int WidestText(kit::ReportSurface& surface, int title_font, int data_font);
};
