// The column report's run and its layout.

#include <algorithm>
#include <functional>

#include "helpers/vappdata.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/x_font.h"
#include "platform/kit/report/print_progress.h"
#include "platform/kit/report/report_fields.h"
#include "platform/xbase/error.h"
#include "reports/tprinter.h"
#include "reports/treport.h"
#include "reports/treport_steps.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "reports/trptline.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tbrwcolumn.h"

namespace {

using treport_steps::OnExit;
using treport_steps::SendQuietly;
using xbase::Value;

// Fallback font for any entry in aFonts that is not an XFont, and for a first font that measures
// empty.
QFont ArialTen() { return kit::MakeFont({QStringLiteral("Arial"), 10}); }

}  // namespace

// Reads aPages as [first, last] pairs of 1-based column numbers, one pair per block printed in
// turn. Entries that are not two numbers are skipped, and values are clamped into int range.
std::vector<std::pair<int, int>> TReport::Blocks() const {
  std::vector<std::pair<int, int>> blocks;
  if (!aPages.is_array()) return blocks;
  for (const Value& block : aPages.array()) {
    if (!block.is_array() || block.array().size() < 2 || !block.array()[0].is_number() || !block.array()[1].is_number()) {
      continue;
    }
    blocks.emplace_back(kit::ClampedInt(block.array()[0].number()), kit::ClampedInt(block.array()[1].number()));
  }
  return blocks;
}

void TReport::SetBlocks(const std::vector<std::pair<int, int>>& blocks) {
  aPages = Value::NewArray();
  for (const auto& [first, last] : blocks) {
    Value block = Value::NewArray();
    block.array().push_back(Value::Integer(first));
    block.array().push_back(Value::Integer(last));
    aPages.array().push_back(block);
  }
}

void TReport::PrepareFonts() {
  if (!aFonts.is_array()) aFonts = Value::NewArray();
  // With no fonts given, one default font is added, named by the settings only when both a name
  // and a positive size are present. fonts_added_ lets Run's cleanup remove it again.
  if (aFonts.array().empty()) {
    auto font = std::make_shared<kit::XFont>();
    const Value name = OptionalSetting("FUENTES_StdNombre");
    const Value size = OptionalSetting("FUENTES_StdAlto");
    if (name.is_text() && !name.text().empty() && size.is_number() && size.number() > 0) {
      font->Set("cFaceName", name);
      font->Set("nSize", size);
    }
    aFonts.array().push_back(Value::FromObject(font));
    fonts_added_ = true;
  }
  std::vector<QFont> fonts;
  for (const Value& item : aFonts.array()) {
    auto* font = item.is_object() ? dynamic_cast<kit::XFont*>(&item.object()) : nullptr;
    fonts.push_back(font != nullptr ? font->ToQFont() : ArialTen());
  }
  surface_->SetFonts(fonts);
  usable_fonts_.assign(fonts.size(), true);
  // Fonts are numbered from 1 on the surface; a font whose "B" measures zero in either direction
  // is marked unusable.
  for (size_t index = 0; index < fonts.size(); ++index) {
    const QSize b = surface_->Measure(int(index + 1), QStringLiteral("B"));
    usable_fonts_[index] = b.width() > 0 && b.height() > 0;
  }
  // Font 1 must work, because Adjust takes the separator and line height from it, so it falls back
  // to Arial 10.
  if (!usable_fonts_[0]) {
    fonts[0] = ArialTen();
    surface_->SetFonts(fonts);
    usable_fonts_[0] = true;
  }
}

// The page is laid out in the printable area's own coordinates (the canvas's origin is its
// corner), so the report is centred between the paper's margins, whatever they are, and starts
// at least `left_margin` inside them. Centring on the whole sheet from that corner, or adding
// the printer's offset to the left margin, would count the paper's margins twice.
int TReport::LeftEdge(const kit::ReportPaper& paper, int width, int left_margin) {
  // For example, printable width 800, a block 600 wide and margin 50 give 100; a block 780 wide
  // gives 50.
  return std::max((paper.printable_width - width) / 2, left_margin);
}

// Places the current block's columns left to right from left_edge, nSeparator apart, and splits
// the block where a column would pass the printable width: block {1,5} with column 3 overflowing
// becomes {1,2} followed by a new block {3,5}. right_col_ ends at the last placed column's right
// side.
void TReport::LayoutColumns(int left_edge, int printable_width) {
  std::vector<std::pair<int, int>> blocks = Blocks();
  const size_t current = size_t(std::clamp(nCurrBlock, 1, int(blocks.size())) - 1);
  auto [first, last] = blocks[current];
  last = std::min(last, int(run_columns_.size()));
  int x = left_edge;
  for (int index = first; index <= last; ++index) {
    kit::XRptColumn* column = run_columns_[size_t(index - 1)];
    if (x + column->nWidth > printable_width) {
      if (index == first) {
        // Alone in its block, cut to end at the printable edge.
        column->nWidth = std::max(1, printable_width - x);
        column->nCol = x;
        x += column->nWidth + nSeparator;
        // Only the cut column stays in this block; the columns after it follow as a new block.
        if (index < last) blocks.insert(blocks.begin() + long(current) + 1, {index + 1, last});
        blocks[current] = {index, index};
      } else {
        blocks.insert(blocks.begin() + long(current) + 1, {index, last});
        blocks[current] = {first, index - 1};
      }
      break;
    }
    column->nCol = x;
    x += column->nWidth + nSeparator;
  }
  SetBlocks(blocks);
  block_first_ = blocks[current].first;
  block_last_ = std::min(blocks[current].second, int(run_columns_.size()));
  right_col_ = x - nSeparator;
}

// Shrinks only the block's text columns (alignment 0, no totals) so the block fits between equal
// margins, and reports whether any column changed. The search finds the highest common width that
// gives up the excess: widths 300, 200, 100 with excess 150 give 175, since level 175 frees 125 +
// 25 = 150 and 176 frees only 148. No column is cut below six "B"s of font 1.
bool TReport::NarrowTextColumns(const kit::ReportPaper& paper, int left_margin) {
  std::vector<kit::XRptColumn*> texts;
  int total = 0;
  for (int index = block_first_; index <= block_last_; ++index) {
    kit::XRptColumn* column = run_columns_[size_t(index - 1)];
    total += column->nWidth + (index > block_first_ ? nSeparator : 0);
    if (VALIGNMENT(column->nAlignment) == 0 && !column->lTotal) texts.push_back(column);
  }
  // The centred block's left edge depends on its width: a few rounds settle it.
  // The right margin is kept as wide as the left one.
  const int narrowest = surface_->Measure(1, QStringLiteral("BBBBBB")).width();
  bool narrowed = false;
  for (int round = 0; round < 3 && !texts.empty(); ++round) {
    const int width = std::min(total, paper.printable_width);
    const int left_edge = LeftEdge(paper, width, left_margin);
    // The larger shortfall wins: the overflow past the current left edge, or the overflow past a
    // right margin as wide as the left one.
    const int excess = std::max(total - (paper.printable_width - left_edge), total - (paper.printable_width - 2 * left_margin));
    if (excess <= 0) break;
    // The highest width every text column may keep so that together they give up `excess`.
    auto given_up = [&](int level) {
      int sum = 0;
      for (const kit::XRptColumn* column : texts) sum += std::max(0, column->nWidth - std::max(level, narrowest));
      return sum;
    };
    int low = 0, high = 0;
    for (const kit::XRptColumn* column : texts) high = std::max(high, column->nWidth);
    // Binary search on the level. low stays 0 when even the narrowest width cannot free enough,
    // and the cut then stops at narrowest.
    while (low < high) {
      const int level = (low + high + 1) / 2;
      if (given_up(level) >= excess) low = level;
      else high = level - 1;
    }
    const int level = std::max(low, narrowest);
    for (kit::XRptColumn* column : texts) {
      if (column->nWidth <= level) continue;
      total -= column->nWidth - level;
      column->nWidth = level;
      narrowed = true;
    }
  }
  return narrowed;
}

void TReport::Adjust() {
  if (surface_ == nullptr || run_columns_.empty()) return;
  const QSize b = surface_->Measure(1, QStringLiteral("B"));
  // A zero separator or line height means unset: they default to the width of "B" and 1.2 times
  // its height, so a "B" 50 high gives 60.
  if (nSeparator == 0) nSeparator = b.width();
  if (nLineHeight == 0) nLineHeight = int(1.2 * b.height());
  TRptLine* date_line = Line(oDateHeader);
  TRptLine* header = Line(oHeader);
  TRptLine* title = Line(oTitle);
  TRptLine* footer = Line(oFooter);
  for (TRptLine* line : {date_line, header, title, footer}) {
    // Lines are first adjusted at the origin only so that their widths are known for the block
    // width below.
    if (line != nullptr) line->Adjust(0, 0);
  }
  std::vector<TRptGroup*> groups = Groups();
  for (size_t index = 0; index < groups.size(); ++index) groups[index]->Adjust(int(index + 1));

  std::vector<std::pair<int, int>> blocks = Blocks();
  // With no blocks set, all columns form one block.
  if (blocks.empty()) blocks.emplace_back(1, int(run_columns_.size()));
  SetBlocks(blocks);
  const auto [first, last] = blocks[size_t(std::clamp(nCurrBlock, 1, int(blocks.size())) - 1)];
  block_first_ = first;
  block_last_ = std::min(last, int(run_columns_.size()));
  int lines_width = 0;
  for (TRptLine* line : {date_line, header, title, footer}) {
    if (line != nullptr) lines_width = std::max(lines_width, line->nWidth);
  }
  // lTotal follows only the current block's columns, so each block decides whether it gets a
  // totals row.
  lTotal = false;
  for (int index = block_first_; index <= block_last_; ++index) {
    auto* column = static_cast<TRptColumn*>(run_columns_[size_t(index - 1)]);
    column->Adjust(index);
    lTotal = lTotal || column->lTotal;
  }
  kit::ReportPaper paper = surface_->Paper();
  // Margins are given in tenths; top and left are at least 10 tenths.
  const int top_margin = surface_->TenthsToPixels(std::max(nTopMargin, 10));
  const int left_margin = surface_->TenthsToPixels(std::max(nLeftMargin, 10));
  const int bottom_margin = surface_->TenthsToPixels(nBottomMargin);
  int left_edge = 0;
  // A block that splits is laid out again with the columns it kept, so that it is centred on
  // its own width; the second pass fits (a column cut alone is cut again to its new left edge).
  auto block_width = [&] {
    int width = 0;
    for (int index = block_first_; index <= block_last_; ++index) {
      width += run_columns_[size_t(index - 1)]->nWidth + (index > block_first_ ? nSeparator : 0);
    }
    return std::max(width, lines_width);
  };
  for (int pass = 0; pass < 2; ++pass) {
    int width = block_width();
    // Turns the page to landscape only for an over-wide block, when lAutoLand is set, the page is
    // portrait and no document has started; the paper is then read again.
    if (width > paper.printable_width && lAutoLand && !surface_->landscape() && !document_started_) {
      surface_->SetLandscape(true);
      lOrientChg = true;
      paper = surface_->Paper();
    }
    if (fit_text_columns && NarrowTextColumns(paper, left_margin)) width = block_width();
    width = std::min(width, paper.printable_width);
    left_edge = LeftEdge(paper, width, left_margin);
    left_col_ = left_edge;
    const int last_before = block_last_;
    const int width_before = run_columns_[size_t(block_first_ - 1)]->nWidth;
    LayoutColumns(left_edge, paper.printable_width);
    // The passes stop once a layout neither moves the block's end nor cuts its first column.
    if (block_last_ == last_before && run_columns_[size_t(block_first_ - 1)]->nWidth == width_before) break;
  }
  nWidth = paper.printable_width - nSeparator;

  int footer_height = 0;
  if (footer != nullptr) footer_height = footer->nHeight;
  if (date_line != nullptr) date_line->Adjust(nLeftMargin, top_margin);
  int title_row = top_margin;
  if (header != nullptr) {
    header->Adjust(nLeftMargin, top_margin);
    title_row += header->nHeight;
  }
  int title_height = 0;
  if (title != nullptr) {
    title->Adjust(left_edge, title_row);
    title_height = title->nHeight;
  }
  const int footer_row = paper.printable_height - bottom_margin - footer_height;
  if (footer != nullptr) footer->Adjust(left_edge, footer_row);

  // top_row_ lies one blank line below the title line; top_title_row_ adds the upper rule's gap,
  // and bottom_title_row_ follows all the title rows.
  top_row_ = title_row + title_height + nLineHeight;
  top_title_row_ = top_row_ + nLineHeight / 6 + (nTitleUpLine == 3 ? surface_->pen_width() * 2 : 0);
  int title_lines = 0;
  for (TRptColumn* column : BlockColumns()) title_lines = std::max(title_lines, column->title_lines());
  bottom_title_row_ = top_title_row_ + title_lines * MaxTitleHeight();
  bottom_row_ = footer_row;
  // When the block has totals, room for one row as tall as the data plus one line is kept above
  // the footer.
  if (lTotal) bottom_row_ -= MaxDataHeight() + nLineHeight;
}

// Replays PrintTitles' row steps through RuleAdvance, drawing nothing, and checks that at least
// one full data row fits above bottom_row_. A paper with no printable area or a zero line height
// fails the check.
bool TReport::FixedAreasLeaveRoom() const {
  const kit::ReportPaper paper = surface_->Paper();
  if (paper.printable_width <= 0 || paper.printable_height <= 0 || nLineHeight <= 0) return false;
  int title_lines = 0;
  for (TRptColumn* column : BlockColumns()) title_lines = std::max(title_lines, column->title_lines());
  const int top_data = top_row_ + RuleAdvance(nTitleUpLine, false, true) + title_lines * MaxTitleHeight() +
                       RuleAdvance(nTitleDnLine, true, true);
  return top_data + MaxDataHeight() <= bottom_row_;
}

bool TReport::Run() {
  // A run in progress refuses a second one; not_running clears the flag on every return.
  if (running_) return false;
  running_ = true;
  OnExit not_running([this] { running_ = false; });
  run_columns_ = columns();
  run_groups_ = groups();
  if (run_columns_.empty()) {
    End();
    return false;
  }
  if (Blocks().empty()) SetBlocks({{1, int(run_columns_.size())}});

  std::shared_ptr<kit::XControl> parent;
  if (oParent.is_object()) parent = std::dynamic_pointer_cast<kit::XControl>(oParent.object_ref());
  if (parent == nullptr) parent = kit::XForm::MainForm();
  const Value device_value = Get("oDevice");
  std::shared_ptr<kit::XPrinter> device;
  if (device_value.is_object()) device = std::dynamic_pointer_cast<kit::XPrinter>(device_value.object_ref());
  // A surface is built from oDevice only when none was given; real_surface records this for the
  // preview and PDF steps below.
  const bool real_surface = surface_ == nullptr;
  if (real_surface) {
    if (device == nullptr) {
      End();
      return false;
    }
    int pen_width = 1;
    if (oPen.is_object() && oPen.object().HasMember("nWidth")) pen_width = std::max(1, kit::ClampedInt(oPen.object().Get("nWidth").number()));
    surface_ = kit::MakeCanvasSurface(device, pen_width);
  }
  if (progress_ == nullptr) {
    // The cancel callback holds the report weakly and only sets lCancel, which RunRows reads
    // between records.
    std::weak_ptr<xbase::Object> weak = shared_from_this();
    progress_ = kit::MakeWindowProgress(parent, QStringLiteral("XA_BMP_PRINTER"), [weak] {
      if (auto report = weak.lock()) static_cast<TReport&>(*report).lCancel = true;
    });
  }
  const bool was_landscape = surface_->landscape();
  const bool xls_report = lXlsReport;
  lXlsReport = false;
  document_started_ = false;
  // Whatever happens below: the device's orientation, the dataset, the progress window and the
  // fonts come back, and the report ends.
  OnExit restore([this, was_landscape, xls_report] {
    if (progress_ != nullptr) progress_->Close();
    SendQuietly(oDataset, "RestoreState");
    if (surface_ != nullptr) surface_->SetLandscape(was_landscape);
    lXlsReport = xls_report;
    if (fonts_added_ && aFonts.is_array()) aFonts.array().clear();
    fonts_added_ = false;
    End();
  });

  PrepareFonts();
  SendQuietly(oDataset, "SaveState");
  SendQuietly(oDataset, "GoTop");
  nCurrBlock = 1;
  Adjust();
  // A page with no room for one data row stops the run with a message, before any document is
  // opened.
  if (!FixedAreasLeaveRoom()) {
    VMSGSTOP(kit::FromCp1252(NoRoomText()));
    return false;
  }
  if (device != nullptr && real_surface) device->Set("lPreview", Value::Logical(lPreview));
  // A PDF file asked for through the printer (lToPDF) is written without a preview on screen, so
  // its pages go into the file as they end: none is held, however long the report.
  auto printer = std::dynamic_pointer_cast<TPrinter>(device);
  // Only a report that previews through a TPrinter with lToPDF writes the file; pdf_done unsets
  // the file on every way out.
  const bool to_pdf = real_surface && lPreview && printer != nullptr && printer->Get("lToPDF").logical();
  if (to_pdf) printer->SetPdfFile(kit::PdfFileName(printer->Get("cPDFFile").text()));
  OnExit pdf_done([printer, to_pdf] {
    if (to_pdf) printer->SetPdfFile(QString());
  });
  if (!surface_->StartDoc(kit::FromCp1252(cJobName))) return false;
  // From here on, document_started_ keeps Adjust from turning the page to landscape in the middle
  // of the document.
  document_started_ = true;
  // With groups, records for which ForHolds is false are skipped while WhileHolds holds, before
  // the first group starts.
  if (!run_groups_.empty()) {
    while (WhileHolds() && !ForHolds()) Skip(1);
  }
  progress_->Open(kit::FromCp1252(cJobName));
  if (IsEventAssigned("OnPreInit")) RaiseEvent("OnPreInit");
  RunBlocks();
  // The summary page comes after every block, with nCurrBlock set back to 1.
  if (lPrintSummaryGroup) {
    nCurrBlock = 1;
    PrintSummaryGroup();
  }
  const bool ended = surface_->EndDoc();
  SendQuietly(oDataset, "RestoreState");
  // Clearing oDataset makes the cleanup's RestoreState do nothing, so the dataset is restored only
  // once.
  oDataset = Value();
  progress_->Close();
  // Preview follows only a document that ended well on a real device, and not one written to PDF.
  if (real_surface && lPreview && printer != nullptr && ended && !to_pdf) printer->Preview(Value::Integer(3));
  return ended;
}

// Prints the blocks in turn from nCurrBlock, each on its own pages: layout, first page, rows, last
// page. Blocks() is read again on each round, since Adjust may split the current block and add
// another.
void TReport::RunBlocks() {
  for (;;) {
    row_ = 0;
    if (IsEventAssigned("OnInit")) RaiseEvent("OnInit");
    Adjust();
    data_lines_ = 1;
    for (TRptColumn* column : BlockColumns()) data_lines_ = std::max(data_lines_, column->data_lines());
    data_height_ = MaxDataHeight();
    StartPage();
    for (;;) {
      RunRows();
      if (!lCancel && IsEventAssigned("OnBeforeEnd")) {
        const Value args[] = {Value::Integer(nCurrBlock)};
        const Value answer = RaiseEvent("OnBeforeEnd", args);
        // An OnBeforeEnd handler that answers false makes the rows run again on the same page
        // before the page ends.
        if (answer.is_logical() && !answer.logical()) continue;
      }
      break;
    }
    EndPage();
    if (nCurrBlock >= int(Blocks().size())) break;
    BlockChanging(nCurrBlock);
    if (IsEventAssigned("OnChangeBlock")) {
      const Value args[] = {Value::Integer(nCurrBlock)};
      RaiseEvent("OnChangeBlock", args);
    }
    ++nCurrBlock;
  }
}

// Prints one block's records. Groups start outermost first; each record that passes ForHolds
// prints data_lines_ lines; after each record, groups end innermost first and restart outermost
// first, so footers nest from the inside out.
void TReport::RunRows() {
  const std::vector<TRptGroup*> groups = Groups();
  const std::vector<TRptColumn*> block = BlockColumns();
  auto skip_filtered = [&] {
    if (groups.empty()) return;
    while (WhileHolds() && !ForHolds()) Skip(1);
  };
  skip_filtered();
  for (TRptGroup* group : groups) {
    group->Reset();
    group->Reset();
  }
  for (size_t index = 0; index < groups.size(); ++index) StartGroup(int(index + 1));
  while (!lCancel && WhileHolds()) {
    // Keeps the progress window responsive; a cancel made there sets lCancel, which is checked
    // straight away.
    progress_->Pump();
    if (lCancel) break;
    if (!ForHolds()) {
      Skip(1);
      continue;
    }
    for (TRptGroup* group : groups) group->Evaluate();
    for (int line = 1; line <= data_lines_; ++line) {
      // With lSummary the columns still receive each record, but no line starts or ends, so the
      // row never advances.
      if (!lSummary) StartLine(data_height_);
      for (TRptColumn* column : block) column->PrintData(row_, line);
      if (!lSummary) EndLine(data_height_, true);
    }
    if (IsEventAssigned("OnChange")) RaiseEvent("OnChange");
    if (!lSummary && nGridStyle > 1 && !lFirstRow) PrintHorzLine(1, true, true);
    Skip(1);
    ++nCounter;
    if (IsEventAssigned("OnChanged")) RaiseEvent("OnChanged");
    if (!groups.empty()) {
      skip_filtered();
      for (size_t index = groups.size(); index-- > 0;) {
        if (groups[index]->Check()) EndGroup(int(index + 1));
      }
      for (size_t index = 0; index < groups.size(); ++index) {
        if (groups[index]->lNeedStart) StartGroup(int(index + 1));
      }
    }
  }
  // At the end, a group that still holds counted records, or one whose Check reports true, prints
  // its footer.
  for (size_t index = groups.size(); index-- > 0;) {
    if (groups[index]->Check() || groups[index]->nCounter > 0) EndGroup(int(index + 1));
  }
}
