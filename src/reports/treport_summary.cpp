// The column report's summary page: one entry per group, printed on an extra last page.

#include "platform/xbase/error.h"
#include "reports/treport.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "reports/trptline.h"

namespace {

using xbase::Value;

}  // namespace

// Appends an empty entry bound to this report and fills it through HFSummary. Nothing is added
// while the summary page prints, and an xbase error leaves whatever was already appended.
void TReport::AddSummary(const std::string* header, const std::string* footer, int totals) {
  if (lPrintingSummary) return;
  try {
    auto entry = std::make_shared<TRptGroup>();
    entry->SetReport(std::static_pointer_cast<kit::XReport>(shared_from_this()));
    if (!aSummary.is_array()) aSummary = Value::NewArray();
    aSummary.array().push_back(Value::FromObject(entry));
    HFSummary(header, footer, totals);
  } catch (const xbase::Error&) {
  }
}

// Sets up the newest entry: labels only where a pointer is given, the summary font, and header and
// footer 1.5 lines high (nLineHeight 60 gives 90). Totals stay off unless totals is 1, which
// copies every run column's nTotal in column order.
void TReport::HFSummary(const std::string* header, const std::string* footer, int totals) {
  if (!aSummary.is_array() || aSummary.array().empty()) return;
  try {
    auto* entry = dynamic_cast<TRptGroup*>(&aSummary.array().back().object());
    if (entry == nullptr) return;
    if (header != nullptr) {
      entry->bHeader = Value::Text(*header);
      entry->cHeaderValue = *header;
    }
    if (footer != nullptr) {
      entry->bFooter = Value::Text(*footer);
      entry->cFooterValue = *footer;
    }
    entry->nFont = nFontSummary;
    entry->nFontHeader = nFontSummary;
    entry->Create();
    entry->Reset();
    entry->Adjust(0);
    const int height = nLineHeight * 3 / 2;
    entry->nHeaderHeight = height;
    entry->nFooterHeight = height;
    entry->lTotal = false;
    entry->lFooter = false;
    if (totals == 1) {
      entry->aTotal.clear();
      for (kit::XRptColumn* column : run_columns_) entry->aTotal.push_back(column->nTotal);
      entry->lTotal = true;
    }
  } catch (const xbase::Error&) {
  }
}

// Prints the entries on a page of their own, opened here rather than by StartPage, so nGenPage
// also counts it and no date header appears. Each entry takes one line of its footer height, with
// header and footer on the same row, and a rule follows each entry that has totals.
void TReport::PrintSummaryGroup() {
  if (surface_ == nullptr) return;
  // lPrintingSummary holds for the whole page; it keeps out page totals, group rules and new
  // summary entries.
  lPrintingSummary = true;
  page_open_ = surface_->StartPage();
  ++nGenPage;
  ++nPage;
  if (progress_ != nullptr) progress_->ShowPage(nPage);
  nPageLine = 1;
  if (IsEventAssigned("OnStartPage")) RaiseEvent("OnStartPage");
  PrintLineBlocks(false);
  PrintHeadings();
  if (aSummary.is_array()) {
    for (const Value& item : aSummary.array()) {
      auto* entry = item.is_object() ? dynamic_cast<TRptGroup*>(&item.object()) : nullptr;
      if (entry == nullptr) continue;
      StartLine(entry->nFooterHeight);
      entry->PrintHeader(row_);
      entry->PrintFooter(row_);
      EndLine(entry->nFooterHeight);
      if (entry->lTotal) PrintHorzLine(1, true, true);
    }
  }
  if (page_open_) surface_->EndPage();
  page_open_ = false;
  lPrintingSummary = false;
}
