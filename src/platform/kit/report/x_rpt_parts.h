#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kit/app/x_component.h"
#include "platform/kit/report/exact_total.h"
#include "platform/xbase/value.h"

namespace kit {

class XReport;

// Calls a block (or native block) of a report part with the part as its one argument; a value
// that is not a block answers itself.
xbase::Value EvalWith(const xbase::Value& callable, const xbase::Value& self);
// The text form of a report value (a number by its own decimals, a date as the run time shows
// it); nil is "".
std::string ReportText(const xbase::Value& value);

// A column of a report. xbase members: oReport; aData, aTitle (arrays of blocks called with the
// column, answering a data value or a title text), aPicture (one picture per data line);
// nAlignment (low bits the data alignment 0, 2, 6; high bits 16, 32, 64 the title's);
// nDataFont, nTitleFont, nTotalFont (1); nClrText (0); nCharSize (0: measured); nClrPane,
// nTitleClrPane (16777215: no fill); nTitleClrText (0); cTotalPict (""); lTotal (.F.); Cargo;
// running nTotal, nWidth, nDataHeight, nTitleHeight, Value, nCol, nOrder, nCurLine. Events
// OnPrintData (line, text, font, colour, value), OnPrintTitle (line, text, font, colour),
// OnPrintTotal (text, font, colour), OnAddToTotal (line, value).
class XRptColumn : public XComponent {
 public:
  explicit XRptColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  std::shared_ptr<XReport> report() const { return report_.lock(); }
  void SetReport(const std::shared_ptr<XReport>& report) { report_ = report; }
  int data_lines() const { return aData.is_array() ? int(aData.array().size()) : 0; }
  int title_lines() const { return aTitle.is_array() ? int(aTitle.array().size()) : 0; }

  std::weak_ptr<XReport> report_;
  xbase::Value aData, aTitle, aPicture;
  int nAlignment = 0, nDataFont = 1, nTitleFont = 1, nTotalFont = 1, nCharSize = 0;
  double nClrText = 0, nClrPane = 16777215, nTitleClrPane = 16777215, nTitleClrText = 0;
  std::string cTotalPict;
  bool lTotal = false;
  ExactTotal nTotal, Value;
  int nWidth = 0, nDataHeight = 0, nTitleHeight = 0, nCol = 0, nOrder = 0, nCurLine = 0;
};

// A group of a report. xbase members: oReport; bGroup (key, default ""), bHeader (""), bFooter
// ("Total"); nFont (1), nClrText (0), lEject (.F.), Cargo; running nCounter, aTotal (one total
// per report column), cValue, cOldValue, nHeaderHeight, nFooterHeight, nOrder, lHeader, lFooter.
// Events OnPrintTotal, OnPrintHeader, OnPrintFooter (text, font, colour). Methods Reset, Check,
// Evaluate, PrintFooter(nRow).
class XRptGroup : public XComponent {
 public:
  explicit XRptGroup(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  std::shared_ptr<XReport> report() const { return report_.lock(); }
  void SetReport(const std::shared_ptr<XReport>& report) { report_ = report; }

  // The keys of every group before this one and of this group, in order; a key that fails
  // counts as empty.
  std::vector<std::string> KeyParts();
  // The keys become the current ones (cValue holds them joined), the totals 0 (one per report
  // column), the counter 0.
  void Reset();
  // The current keys become empty.
  void ClearKeys();
  // A key of this group or of a group before it changed. The keys are compared one by one, so
  // ("A", "BC") and ("AB", "C") differ, and a group ends whenever a group around it ends.
  bool Check();
  void Evaluate() { ++nCounter; }
  // The footer text at the report's left column (after OnPrintFooter), then the totals; without
  // a footer the totals only, unless the report prints a summary.
  void PrintFooter(int row);
  virtual void PrintTotal(int row) = 0;

  std::weak_ptr<XReport> report_;
  xbase::Value bGroup, bHeader, bFooter;
  int nFont = 1;
  double nClrText = 0;
  bool lEject = false;
  int nCounter = 0, nHeaderHeight = 0, nFooterHeight = 0, nOrder = 0;
  std::vector<ExactTotal> aTotal;
  std::string cValue, cOldValue;
  bool lHeader = false, lFooter = false;

 private:
  // Evaluates the keys that make this group's, in order up to its own (the run's groups, or
  // aGroups outside a run), and hands `visit` each key, or nullptr when its block fails.
  template <typename Visit>
  void VisitKeys(Visit visit);

  std::vector<std::string> key_parts_;
};

// A block of text lines of a report (date line, header, title, footer). xbase members: oReport,
// aLine (blocks answering text), aAlignment, aFonts (one per line), nColor (0), Cargo; running
// nHeight, nWidth, aRow, aWidth, nCol. Event OnPrintLine (line, text, font, colour).
class XRptLine : public XComponent {
 public:
  explicit XRptLine(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  std::shared_ptr<XReport> report() const { return report_.lock(); }
  void SetReport(const std::shared_ptr<XReport>& report) { report_ = report; }
  int line_count() const { return aLine.is_array() ? int(aLine.array().size()) : 0; }

  std::weak_ptr<XReport> report_;
  xbase::Value aLine, aAlignment, aFonts;
  double nColor = 0;
  int nHeight = 0, nWidth = 0, nCol = 0;
  std::vector<int> aRow, aWidth;
};

}  // namespace kit
