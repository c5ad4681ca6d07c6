#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/report/x_report.h"

class TRptColumn;
class TRptGroup;
struct ExcelExport;
class TRptLine;
namespace kit::sheet {
class XlsxStream;
}

// The column report: rows printed as columns with titles, group headers and footers with
// totals, page totals and a grand total, a date line, header, title and footer lines, grid lines
// and bands, the switch to landscape, column blocks for reports wider than the paper (each block
// its own run of pages), a summary page of the groups, a progress window with a stop button, and
// the preview. Positions are layout pixels (map mode 0); margins tenths of a millimetre.
//
// Totals are exact (kit::ExactTotal). Every loop ends: a page never ends without a line on it, a
// fixed area that leaves no room for one data line refuses the run ("El reporte no cabe en la
// hoja: ..."), and a column wider than the paper is cut to the printable edge, alone in its block.
//
// xbase members (besides XReport's): lAutoLand (.F.), lAdjust (.T., kept only), aHeader (the
// company name after New), aTitle, aSummary ({}), nFontSummary (1), lPrintSummaryGroup (.F.),
// lPrintingSummary (.F.), oDateHeader, aPages ({} until laid out: blocks {first, last}),
// nCurrBlock (1), lDoubleSpace (.F., kept only), lBlankWhenZero (.F.). Events OnChangeBlock
// (report, block), OnPreInit (report), OnBeforeEnd (report, block: .F. runs the rows again).
// Methods New([oParent]), Create, Run, StartPage, PrintTitles, PrintTotals, EndPage([lForced]),
// EndLine([nHeight], [lEndLineData]), Adjust, PrintHorzLine(nStyle, [lAddBefore], [lAddAfter]),
// StartGroup(n), EndGroup(n), MaxDataHeight([lComplete]), MaxTitleHeight([lComplete]),
// AddSummary, HFSummary, PrintSummaryGroup.
class TReport : public kit::XReport {
 public:
  explicit TReport(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~TReport() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The header lines become the company name (EMPRESA_Nombre, trimmed); the titles empty.
  void New(const xbase::Value& parent = {});
  // Builds the date line, header, title and footer from aHeader and aTitle.
  void Create();
  // Prints the report. False without columns, when the fixed areas leave no room for data (after
  // a message), when a run is already under way, or when the device fails. With lPreview and the
  // printer's lToPDF no preview shows: each page goes into the printer's cPDFFile as it ends,
  // and the answer is whether the file was written.
  bool Run();

  void StartPage();
  void PrintTitles();
  void PrintTotals();
  bool EndPage(bool forced = false) override;
  int EndLine(int height, bool data_line = false);
  // Lays out the current block: fonts measured, margins, column positions, blocks, rows.
  void Adjust();
  void PrintHorzLine(int style, bool add_before = false, bool add_after = true);
  void StartGroup(int group);
  void EndGroup(int group);
  int MaxDataHeight(bool complete = false) const;
  int MaxTitleHeight(bool complete = false) const;
  void AddSummary(const std::string* header, const std::string* footer, int totals);
  void HFSummary(const std::string* header, const std::string* footer, int totals);
  void PrintSummaryGroup();
  // Sends the report to a new workbook instead of the printer: header and title lines, the
  // column titles on a grey band, the rows as typed cells (numbers as numbers with lXlsNumeric),
  // group headers and footers with their totals, the grand total and the footer lines. With
  // cFile the workbook is written there (no extension or ".xls" becomes ".xlsx"), else it is
  // shown in the desktop's spreadsheet program from a new file of DIR_Temp. True only when the
  // workbook was written (and, when shown, handed to the program); false without columns, with
  // "ERROR! Excel not available. [...]" when nothing can show it, or with "No se pudo escribir
  // el libro ..." when the file cannot be written (no file is left then). A cancel finishes the
  // sheet with the rows exported so far.
  bool ToExcel(const std::string& cFile = {}, bool xls_numeric = true);
  // The path of the workbook the last ToExcel wrote or showed.
  const std::string& excel_file() const { return excel_file_; }

  // The message of a report whose fixed areas leave no room for data.
  static const char* NoRoomText();

  bool lAutoLand = false, lAdjust = true, lPrintSummaryGroup = false, lPrintingSummary = false;
  bool lDoubleSpace = false, lBlankWhenZero = false;
  xbase::Value aHeader, aTitle, aSummary, oDateHeader, aPages;
  int nFontSummary = 1, nCurrBlock = 1;
  // Every column of a row on one page: when the columns are wider than the page, the widest
  // left-aligned text columns without a total are narrowed (their texts cut with "…") before
  // any column goes to a further block. Amounts keep their width.
  bool fit_text_columns = false;

 protected:
  std::shared_ptr<kit::XRptColumn> NewColumn() override;
  std::shared_ptr<kit::XRptGroup> NewGroup() override;
  // Called when a block is done and the next one starts, before OnChangeBlock: a report that
  // walks its own rows returns to the first one here.
  virtual void BlockChanging(int /*block*/) {}

 private:
  struct RunScope;
  void RunBlocks();
  bool FixedAreasLeaveRoom() const;
  void PrepareFonts();
  // Where a block `width` wide starts on `paper`: centred in the printable area, at least
  // `left_margin` into it.
  static int LeftEdge(const kit::ReportPaper& paper, int width, int left_margin);
  void LayoutColumns(int left_edge, int printable_width);
  // Narrows the block's text columns (fit_text_columns) so that they fit from a left edge the
  // page gives them; answers whether any was narrowed.
  bool NarrowTextColumns(const kit::ReportPaper& paper, int left_margin);
  int RuleAdvance(int style, bool add_before, bool add_after) const;
  std::vector<std::pair<int, int>> Blocks() const;
  void SetBlocks(const std::vector<std::pair<int, int>>& blocks);
  TRptLine* Line(const xbase::Value& line) const;
  std::vector<TRptColumn*> BlockColumns() const;
  void PrintLineBlocks(bool with_date);
  void PrintHeadings();
  std::vector<TRptGroup*> Groups() const;
  void RunRows();
  void ExportSheet(kit::sheet::XlsxStream& sheet);
  bool ExportRows(ExcelExport& out);

  bool running_ = false;
  bool in_start_page_ = false, in_end_line_ = false, in_start_group_ = false, in_end_group_ = false;
  bool in_post_end_ = false;
  int data_lines_ = 1;
  int data_height_ = 0;
  bool fonts_added_ = false;
  bool document_started_ = false;
  bool page_open_ = false;
  std::string fault_text_;
  // The page-number footer Create made, which a workbook leaves out.
  std::weak_ptr<xbase::Object> page_footer_;
  std::string excel_file_;
};

// A function of the report module kept for the scripts that call it: it answers nothing.
void REPORTHEADER(const xbase::Value& bHeader);

// Registers REPORTHEADER and the functions that make the report classes by name (TREPORT,
// TRPTCOLUMN, TRPTGROUP, TRPTLINE), in the full registry only.
void RegisterColumnReport();
