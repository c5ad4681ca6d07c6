#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/app/x_component.h"
#include "platform/kit/report/report_surface.h"
#include "platform/xbase/value.h"

namespace kit {

class XRptColumn;
class XRptGroup;

// The base of column reports: the members a report is set up with (rows, columns, groups,
// fonts, rules, margins, captions), its running layout and page state, its events, and the
// operations every report shares. The printing itself is the subclass's (TReport).
//
// Rows come from `bWhile` (run condition), `bFor` (row filter) and `bSkip` (step), each a block
// or a native block called with the report; setting `oDataset` makes bWhile answer "not at the
// end" of that dataset and bSkip step it. Without bWhile (and without a dataset) there are no
// rows.
//
// xbase members, with their defaults: oParent, oDevice (the global Printer), oHeader, oTitle,
// oFooter, oPen, oDataset, aGroups, aColumns, aFonts ({}), bFor, bWhile, bSkip, cJobName
// ("Reporte"), cPageTotal, cGrandTotal (""), nTitleUpLine, nTitleDnLine, nTotalLine (3),
// nGroupLine (1), nGridStyle (0), nTopMargin, nBottomMargin (100), nLeftMargin (0), nPage (0),
// nClrLined (16777215), lSummary (.F.), lPreview, lPreviewModal (.F.; setting the modal flag
// turns preview on), lPageTotal (.T.), lTotal, lCancel (.F.), lXlsNumeric (.T.), nCounter,
// nSeparator, nLineHeight, nRow, nWidth, nGenPage (0), oForm, oLblPage, nTopRow, nBottomRow,
// nTopDataRow, nBottomDataRow, nTopTitleRow, nBottomTitleRow, nLeftCol, nRightCol (0), nPageLine
// (1), lFirstRow (.T.), lOrientChg (.F.), lXlsReport (.F.). Events: OnInit, OnEnd, OnPostEnd,
// OnStartLine, OnEndLine, OnStartPage, OnEndPage, OnPostPage, OnStartGroup, OnEndGroup,
// OnPostGroup, OnPreChange, OnChange, OnChanged. Methods: AddColumn([oCol]), AddGroup([oGroup]),
// Skip([n]), Finished, NeedNewPage(nHeight), StartLine(nHeight, lForced), MaxDataLines,
// MaxTitleLines, End.
class XReport : public XComponent {
 public:
  explicit XReport(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XReport() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Appends `column` (a new one when null) to aColumns and answers it.
  std::shared_ptr<XRptColumn> AddColumn(std::shared_ptr<XRptColumn> column = nullptr);
  std::shared_ptr<XRptGroup> AddGroup(std::shared_ptr<XRptGroup> group = nullptr);
  // Steps `count` rows through bSkip (called with the report and the count).
  void Skip(int count = 1);
  // Cancelled, or bWhile no longer holds.
  bool Finished();
  bool WhileHolds();
  bool ForHolds();
  // The same with the report's value made once by the caller (SelfValue), for a run's rows.
  void Skip(int count, const xbase::Value& self);
  bool WhileHolds(const xbase::Value& self);
  bool ForHolds(const xbase::Value& self);
  // The current y plus `height` reaches the bottom row.
  bool NeedNewPage(int height) const { return row_ + height >= bottom_row_; }
  // Starts a line of `height`: ends the page first when it would reach the bottom row (never a
  // page that holds no line yet), raises OnStartLine and bands odd lines with nClrLined.
  void StartLine(int height, bool forced = false);
  int MaxDataLines() const;
  int MaxTitleLines() const;
  // Lets go of columns, groups, lines, fonts and rows: a report is run once.
  virtual void End();
  virtual bool EndPage(bool forced = false) = 0;

  // The columns and groups of the run, in order (aColumns and aGroups as objects).
  std::vector<XRptColumn*> columns() const;
  std::vector<XRptGroup*> groups() const;

  // The surface and progress of the next run; without them the run makes the real ones.
  void SetSurface(std::unique_ptr<ReportSurface> surface) { surface_ = std::move(surface); }
  void SetProgress(std::unique_ptr<ReportProgress> progress) { progress_ = std::move(progress); }
  ReportSurface* surface() const { return surface_.get(); }
  ReportProgress* progress() const { return progress_.get(); }

  // A font number the run can use: one beyond aFonts (or below 1), or whose "B" measures
  // nothing, is font 1.
  int FontNumber(int number) const {
    return number >= 1 && number <= int(usable_fonts_.size()) && usable_fonts_[size_t(number - 1)] ? number : 1;
  }

  // Members by their xbase names (see the class comment); the parts and the subclass read and
  // write them for every row.
  xbase::Value oParent, oDevice, oHeader, oTitle, oFooter, oPen, oDataset;
  xbase::Value aGroups, aColumns, aFonts, bFor, bWhile, bSkip;
  std::string cJobName = "Reporte", cPageTotal, cGrandTotal;
  int nTitleUpLine = 3, nTitleDnLine = 3, nTotalLine = 3, nGroupLine = 1, nGridStyle = 0;
  int nTopMargin = 100, nBottomMargin = 100, nLeftMargin = 0, nPage = 0;
  double nClrLined = 16777215;
  bool lSummary = false, lPreview = false, lPreviewModal = false, lPageTotal = true, lTotal = false;
  bool lCancel = false, lXlsNumeric = true;
  int nCounter = 0, nSeparator = 0, nLineHeight = 0, nWidth = 0, nGenPage = 0;
  xbase::Value oForm, oLblPage;
  int top_row_ = 0, bottom_row_ = 0, top_data_row_ = 0, bottom_data_row_ = 0, top_title_row_ = 0,
      bottom_title_row_ = 0, left_col_ = 0, right_col_ = 0;
  int row_ = 0;
  int nPageLine = 1;
  bool lFirstRow = true, lOrientChg = false, lXlsReport = false;
  std::vector<bool> usable_fonts_;
  // The columns and groups of the run, taken when it starts.
  std::vector<XRptColumn*> run_columns_;
  std::vector<XRptGroup*> run_groups_;
  // The columns of the block being printed (1-based, inclusive).
  int block_first_ = 1, block_last_ = 0;

 protected:
  virtual std::shared_ptr<XRptColumn> NewColumn() = 0;
  virtual std::shared_ptr<XRptGroup> NewGroup() = 0;

  std::unique_ptr<ReportSurface> surface_;
  std::unique_ptr<ReportProgress> progress_;
  bool starting_line_ = false;
};

}  // namespace kit
