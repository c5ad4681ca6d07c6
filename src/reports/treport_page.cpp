// The column report's pages: headings, rules, totals, the page end, lines and groups.

#include <algorithm>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/error.h"
#include "reports/treport.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "reports/trptline.h"

namespace {

using xbase::Value;

// Pane colour that counts as no colour: PrintHeadings paints no band for it, and EndPage paints
// the unused part of a coloured column back with it.
constexpr double kWhite = 16777215;

// Sets a flag while it lives; `entered` is false when the flag was set already (a re-entry).
class Reentry {
 public:
  // entered_ is taken before the flag is set, so only the outermost guard clears the flag when it
  // goes; an inner, refused re-entry leaves the outer call's flag standing.
  explicit Reentry(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~Reentry() {
    if (entered_) flag_ = false;
  }
  Reentry(const Reentry&) = delete;
  Reentry& operator=(const Reentry&) = delete;
  bool entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};

}  // namespace

// Tallest data row among the current block's columns. With complete, each column's height is
// multiplied by its data lines (at least one), so a column 20 high with 3 lines counts 60 rather
// than 20. The result is never less than nLineHeight.
int TReport::MaxDataHeight(bool complete) const {
  int height = 0;
  for (TRptColumn* column : BlockColumns()) {
    height = std::max(height, column->nDataHeight * (complete ? std::max(column->data_lines(), 1) : 1));
  }
  return std::max(height, nLineHeight);
}

// Works like MaxDataHeight for titles, but with no floor: a block without columns gives 0.
int TReport::MaxTitleHeight(bool complete) const {
  int height = 0;
  for (TRptColumn* column : BlockColumns()) {
    height = std::max(height, column->nTitleHeight * (complete ? std::max(column->title_lines(), 1) : 1));
  }
  return height;
}

// How far the row moves for a rule of the given style, without drawing it, in the same steps
// PrintHorzLine takes: with nLineHeight 60, pen width 1 and style 3, gaps before and after give 10
// + 10 + 2 = 22. Style 0 keeps only the gap before. Without a surface the pen counts as 1 wide.
int TReport::RuleAdvance(int style, bool add_before, bool add_after) const {
  const int sixth = nLineHeight / 6;
  const int doubling = surface_ != nullptr ? surface_->pen_width() * 2 : 2;
  int advance = add_before ? sixth : 0;
  if (style == 0) return advance;
  if (add_after) return advance + sixth + (style == 3 ? doubling : 0);
  return advance + (style == 3 ? doubling : 0);
}

void TReport::PrintHorzLine(int style, bool add_before, bool add_after) {
  if (surface_ == nullptr) return;
  if (add_before) row_ += nLineHeight / 6;
  if (style == 0) return;
  const int doubling = surface_->pen_width() * 2;
  auto rule = [&](int left, int right) {
    surface_->Rule(QPoint(left, row_), QPoint(right, row_));
    if (style == 3) surface_->Rule(QPoint(left, row_ + doubling), QPoint(right, row_ + doubling));
  };
  // With a grid, the rule spans the whole block and reaches half a separator past its outer
  // columns; without one, only total columns are underlined.
  if (nGridStyle >= 1) {
    rule(left_col_ - nSeparator / 2, right_col_ + nSeparator / 2);
  } else {
    for (TRptColumn* column : BlockColumns()) {
      if (column->lTotal) rule(column->nCol, column->nCol + column->nWidth);
    }
  }
  row_ += RuleAdvance(style, false, add_after);
}

void TReport::PrintLineBlocks(bool with_date) {
  if (with_date) {
    if (TRptLine* line = Line(oDateHeader)) line->Print(0);
  }
  if (TRptLine* line = Line(oHeader)) line->Print(0);
  if (TRptLine* line = Line(oTitle)) line->Print(0);
}

void TReport::PrintHeadings() {
  for (TRptColumn* column : BlockColumns()) {
    if (column->nTitleClrPane != kWhite) {
      surface_->Band(QRect(QPoint(column->nCol, top_title_row_), QPoint(column->nCol + column->nWidth - 1, bottom_title_row_ - 1)),
                     column->nTitleClrPane);
    }
  }
  // Titles are printed after their panes so they are drawn on top. PrintTitles also sets
  // top_data_row_, where the data panes below begin.
  PrintTitles();
  lFirstRow = true;
  for (TRptColumn* column : BlockColumns()) {
    if (column->nClrPane != kWhite) {
      surface_->Band(QRect(QPoint(column->nCol, top_data_row_), QPoint(column->nCol + column->nWidth - 1, bottom_row_ - 1)),
                     column->nClrPane);
    }
  }
}

void TReport::StartPage() {
  // The guard refuses a nested call, such as an OnStartPage handler that starts a page itself.
  Reentry guard(in_start_page_);
  if (!guard.entered() || surface_ == nullptr) return;
  page_open_ = surface_->StartPage();
  ++nPage;
  if (progress_ != nullptr) progress_->ShowPage(nPage);
  nPageLine = 1;
  if (IsEventAssigned("OnStartPage")) RaiseEvent("OnStartPage");
  PrintLineBlocks(true);
  PrintHeadings();
}

// Rebuilds the title area from top_row_: the upper rule, then as many title rows as the block's
// longest title, each MaxTitleHeight tall, then the lower rule. The row where this ends becomes
// the first data row.
void TReport::PrintTitles() {
  if (surface_ == nullptr) return;
  row_ = top_row_;
  PrintHorzLine(nTitleUpLine, false, true);
  int lines = 0;
  for (TRptColumn* column : BlockColumns()) lines = std::max(lines, column->title_lines());
  const int height = MaxTitleHeight();
  for (int line = 1; line <= lines; ++line) {
    for (TRptColumn* column : BlockColumns()) column->PrintTitle(row_, line);
    row_ += height;
  }
  PrintHorzLine(nTitleDnLine, true, true);
  top_data_row_ = row_;
}

void TReport::PrintTotals() {
  if (lPrintingSummary || lXlsReport || surface_ == nullptr) return;
  bottom_data_row_ = row_;
  const bool finished = Finished();
  // Totals print only when a column has totals and either page totals are asked for or the data is
  // finished; in the finished case the grand-total caption is used.
  if (!lTotal || !(lPageTotal || finished)) return;
  PrintHorzLine(nTotalLine, true, true);
  const QString caption = kit::FromCp1252(finished ? cGrandTotal : cPageTotal);
  if (!caption.isEmpty()) {
    const QSize size = surface_->Measure(1, caption);
    surface_->Text(1, QRect(left_col_, row_, size.width() + 1, std::max(size.height(), MaxDataHeight())), caption, 0, 0);
  }
  for (TRptColumn* column : BlockColumns()) column->PrintTotal(row_);
  row_ += nLineHeight;
}

bool TReport::EndPage(bool forced) {
  if (surface_ == nullptr) return false;
  // While OnPostEnd runs, in_post_end_ is set, so a handler that ends the page only turns to a
  // fresh one and learns whether it opened.
  if (in_post_end_) {
    // Called from an OnPostEnd handler: only a page turn.
    surface_->EndPage();
    page_open_ = surface_->StartPage();
    return page_open_;
  }
  if (!page_open_) return false;
  for (TRptColumn* column : BlockColumns()) {
    // PrintHeadings banded coloured columns down to bottom_row_; the part below the last printed
    // line is painted back to white.
    if (column->nClrPane != kWhite && row_ < bottom_row_) {
      surface_->Band(QRect(QPoint(column->nCol, row_), QPoint(column->nCol + column->nWidth - 1, bottom_row_ - 1)), kWhite);
    }
  }
  if (IsEventAssigned("OnEndPage")) RaiseEvent("OnEndPage");
  // A forced call on finished data still counts as a page turn, so the next page is started.
  const bool ending = Finished() && !forced;
  if (ending && IsEventAssigned("OnEnd")) RaiseEvent("OnEnd");
  PrintTotals();
  if (TRptLine* footer = Line(oFooter)) footer->Print(0);
  if (IsEventAssigned("OnPostPage")) RaiseEvent("OnPostPage");
  if (nGridStyle == 1 || nGridStyle == 3) {
    PrintHorzLine(nTitleUpLine, true, false);
    int top = top_row_;
    int bottom = row_;
    // With no upper title rule, the verticals cover only the data rows and reach a rule gap plus a
    // doubled pen beyond them: nLineHeight 60 and pen width 1 give 12.
    if (nTitleUpLine == 0) {
      const int reach = nLineHeight / 6 + surface_->pen_width() * 2;
      top = top_data_row_ - reach;
      bottom = bottom_data_row_ + reach;
    }
    auto vertical = [&](int x) { surface_->Rule(QPoint(x, top), QPoint(x, bottom)); };
    vertical(left_col_ - nSeparator / 2);
    vertical(right_col_ + nSeparator / 2);
    const std::vector<TRptColumn*> block = BlockColumns();
    for (size_t index = 1; index < block.size(); ++index) vertical(block[index]->nCol - nSeparator / 2);
  }
  if (ending && IsEventAssigned("OnPostEnd")) {
    Reentry post_end(in_post_end_);
    RaiseEvent("OnPostEnd");
  }
  const bool ended = surface_->EndPage();
  page_open_ = false;
  if (!ending) StartPage();
  return ended;
}

int TReport::EndLine(int height, bool data_line) {
  Reentry guard(in_end_line_);
  if (!guard.entered() || lXlsReport) return row_;
  if (data_line && IsEventAssigned("OnEndLine")) {
    const Value args[] = {Value::Integer(height)};
    RaiseEvent("OnEndLine", args);
  }
  row_ += height;
  ++nPageLine;
  lFirstRow = false;
  // When NeedNewPage finds no room for another data row (counted as at least 1 high), the page
  // ends, and EndPage opens the next one unless the data is finished.
  if (NeedNewPage(std::max(data_height_, 1))) EndPage();
  return row_;
}

void TReport::StartGroup(int number) {
  const std::vector<TRptGroup*> groups = Groups();
  if (number < 1 || number > int(groups.size())) return;
  Reentry guard(in_start_group_);
  if (!guard.entered() || lXlsReport) return;
  TRptGroup* group = groups[size_t(number - 1)];
  group->lNeedStart = false;
  if (Finished()) return;
  if (IsEventAssigned("OnStartGroup")) {
    const Value args[] = {group->SelfValue()};
    RaiseEvent("OnStartGroup", args);
  }
  if (!group->lHeader) return;
  // Each printed group header opens a new, empty summary entry, which EndGroup later labels.
  if (lPrintSummaryGroup) AddSummary(nullptr, nullptr, 0);
  StartLine(group->nHeaderHeight);
  group->PrintHeader(row_);
  EndLine(group->nHeaderHeight);
}

void TReport::EndGroup(int number) {
  const std::vector<TRptGroup*> groups = Groups();
  if (number < 1 || number > int(groups.size())) return;
  Reentry guard(in_end_group_);
  if (!guard.entered()) return;
  TRptGroup* group = groups[size_t(number - 1)];
  if (IsEventAssigned("OnEndGroup")) {
    const Value args[] = {group->SelfValue()};
    RaiseEvent("OnEndGroup", args);
  }
  if (!lPrintingSummary && !lFirstRow) PrintHorzLine(nGroupLine, false, true);
  if (group->lFooter) {
    // The footer gets half a line of extra room except on the summary page: a footer 40 high with
    // nLineHeight 60 gives 70.
    const int height = group->nFooterHeight + (lPrintingSummary ? 0 : nLineHeight / 2);
    // The newest summary entry takes the group's header label and a copy of its totals.
    if (lPrintSummaryGroup && aSummary.is_array() && !aSummary.array().empty()) {
      HFSummary(&group->cHeaderValue, &group->cHeaderValue, 0);
      auto* entry = dynamic_cast<TRptGroup*>(&aSummary.array().back().object());
      if (entry != nullptr) {
        entry->aTotal = group->aTotal;
        entry->lTotal = group->lTotal;
      }
    }
    StartLine(height);
    group->PrintFooter(row_);
    EndLine(height);
    if (!Finished() && !lFirstRow && nGridStyle > 1) PrintHorzLine(1, true, true);
  }
  if (IsEventAssigned("OnPostGroup")) {
    const Value args[] = {group->SelfValue()};
    RaiseEvent("OnPostGroup", args);
  }
  // An ejecting group ends the page unless no row has been finished on it yet or the data is done.
  if (!lFirstRow && !Finished() && group->lEject) EndPage();
  group->Reset();
  group->lNeedStart = true;
}
