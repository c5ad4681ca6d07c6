/*
 * Registers the TRPTGROUP script class over XRptGroup and implements a report group's header and
 * total printing. Adjust evaluates the header and footer blocks to set lHeader, lFooter and their
 * heights, and sets lTotal when any running column totals. Columns fill aTotal through their
 * DataValue, one slot per column nOrder. PrintHeader draws the header at the report's left column
 * and, in a summary report with no footer, prints the totals after it; PrintTotal writes one total
 * for each totalling column in the report's current block.
 */
#include "reports/trptgroup.h"

#include <algorithm>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/report/report_fields.h"
#include "platform/kit/report/x_report.h"
#include "platform/xbase/error.h"
#include "reports/trptcolumn.h"
#include "screen/grids/tbrwcolumn.h"

namespace {

using xbase::Value;

// A script error gives "", which Adjust takes as no header or footer.
std::string GroupText(const Value& callable, const Value& self) {
  try {
    return kit::ReportText(kit::EvalWith(callable, self));
  } catch (const xbase::Error&) {
    return {};
  }
}

// A numeric first argument is the row, clamped; otherwise the report's current row_, or 0 without
// a report.
int RowArg(std::span<const Value> args, const kit::XRptGroup& group) {
  if (!args.empty() && args[0].is_number()) return kit::ClampedInt(args[0].number());
  auto report = group.report();
  return report != nullptr ? report->row_ : 0;
}

}  // namespace

TRptGroup::TRptGroup(std::shared_ptr<const xbase::ClassInfo> info) : XRptGroup(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TRptGroup::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TRptGroup> b("TRPTGROUP", XRptGroup::Class());
    kit::BoolField(b, "lNeedStart", &TRptGroup::lNeedStart);
    kit::BoolField(b, "lTotal", &TRptGroup::lTotal);
    kit::TextField(b, "cHeaderValue", &TRptGroup::cHeaderValue);
    kit::TextField(b, "cFooterValue", &TRptGroup::cFooterValue);
    kit::IntField(b, "nFontHeader", &TRptGroup::nFontHeader);
    kit::IntField(b, "nFontFooter", &TRptGroup::nFontFooter);
    kit::IntField(b, "nHeaderHeightLine", &TRptGroup::nHeaderHeightLine);
    kit::IntField(b, "nFooterHeightLine", &TRptGroup::nFooterHeightLine);
    // Answers null unless the first argument is an XReport object.
    auto report_arg = [](std::span<const Value> args) {
      std::shared_ptr<kit::XReport> report;
      if (!args.empty() && args[0].is_object()) report = std::dynamic_pointer_cast<kit::XReport>(args[0].object_ref());
      return report;
    };
    b.Method("New", [report_arg](xbase::Object& self, std::span<const Value> args) {
      // New only binds the report and leaves every other member as it is, while Create resets
      // them.
      if (auto report = report_arg(args)) static_cast<TRptGroup&>(self).SetReport(report);
      return Value::FromObject(self.shared_from_this());
    });
    b.Method("Create", [report_arg](xbase::Object& self, std::span<const Value> args) {
      static_cast<TRptGroup&>(self).Create(report_arg(args));
      return Value::FromObject(self.shared_from_this());
    });
    b.Method("PrintHeader", [](xbase::Object& self, std::span<const Value> args) {
      auto& group = static_cast<TRptGroup&>(self);
      group.PrintHeader(RowArg(args, group));
      return Value();
    });
    b.Method("PrintTotal", [](xbase::Object& self, std::span<const Value> args) {
      auto& group = static_cast<TRptGroup&>(self);
      group.PrintTotal(RowArg(args, group));
      return Value();
    });
    b.Method("Adjust", [](xbase::Object& self, std::span<const Value> args) {
      static_cast<TRptGroup&>(self).Adjust(!args.empty() && args[0].is_number() ? kit::ClampedInt(args[0].number()) : 0);
      return Value();
    });
    return b.Build();
  }();
  return info;
}

void TRptGroup::Create(const std::shared_ptr<kit::XReport>& report) {
  if (report != nullptr) SetReport(report);
  auto owner = this->report();
  lHeader = false;
  lFooter = false;
  // lTotal starts from the report's lTotal; Adjust later sets it from the columns.
  lTotal = owner != nullptr && owner->lTotal;
  lNeedStart = true;
  ClearKeys();
  cOldValue.clear();
  nCounter = 0;
  nOrder = 0;
  nClrText = 0;
}

std::string TRptGroup::HeaderText() { return GroupText(bHeader, SelfValue()); }
std::string TRptGroup::FooterText() { return GroupText(bFooter, SelfValue()); }

void TRptGroup::Adjust(int order) {
  auto report = this->report();
  if (report == nullptr || report->surface() == nullptr) return;
  // Reset runs only when aTotal is empty, so a filled aTotal is kept across a later Adjust.
  if (aTotal.empty()) Reset();
  const std::string header = HeaderText();
  const std::string footer = FooterText();
  kit::ReportSurface& surface = *report->surface();
  // A height is one "B" height times the line count, with negative counts taken as 0: a 14-pixel
  // font with nHeaderHeightLine 2 gives 28, and an empty text gives 0.
  nHeaderHeight = header.empty() ? 0 : surface.Measure(report->FontNumber(nFontHeader), QStringLiteral("B")).height() *
                                           std::max(nHeaderHeightLine, 0);
  nFooterHeight = footer.empty() ? 0 : surface.Measure(report->FontNumber(nFontFooter), QStringLiteral("B")).height() *
                                           std::max(nFooterHeightLine, 0);
  // Replaces the lTotal set by Create: true only when some running column totals.
  lTotal = std::any_of(report->run_columns_.begin(), report->run_columns_.end(),
                       [](const kit::XRptColumn* column) { return column->lTotal; });
  lHeader = !header.empty();
  lFooter = !footer.empty();
  nOrder = order;
}

void TRptGroup::PrintHeader(int row) {
  auto report = this->report();
  if (!lHeader || report == nullptr || report->surface() == nullptr) return;
  cHeaderValue = HeaderText();
  Value args[] = {Value::Text(cHeaderValue), Value::Integer(nFontHeader), Value::Number(nClrText)};
  if (IsEventAssigned("OnPrintHeader")) RaiseEventRef("OnPrintHeader", args);
  const int font = report->FontNumber(args[1].is_number() ? kit::ClampedInt(args[1].number()) : nFontHeader);
  const QString text = kit::FromCp1252(kit::ReportText(args[0]));
  const QSize size = report->surface()->Measure(font, text);
  // The box is the measured text width plus one pixel and at least nHeaderHeight tall, drawn with
  // alignment 0.
  report->surface()->Text(font, QRect(report->left_col_, row, size.width() + 1, std::max(size.height(), nHeaderHeight)),
                          text, 0, args[2].is_number() ? args[2].number() : nClrText);
  // In a summary report a group without a footer prints its totals from the header.
  if (!lFooter && report->lSummary) PrintTotal(row);
}

void TRptGroup::PrintTotal(int row) {
  auto report = this->report();
  if (!lTotal || report == nullptr || report->surface() == nullptr) return;
  (void)row;
  for (kit::XRptColumn* column : report->run_columns_) {
    // Columns whose nOrder lies outside block_first_..block_last_ are skipped, so only the columns
    // of the block being printed get totals.
    if (!column->lTotal || column->nOrder < report->block_first_ || column->nOrder > report->block_last_) continue;
    const size_t slot = size_t(std::max(column->nOrder, 1) - 1);
    // A slot past the end of aTotal prints as 0.
    const Value total = slot < aTotal.size() ? aTotal[slot].ToValue() : Value::Integer(0);
    Value args[] = {Value::Text(ReportPictureText(total, column->cTotalPict)), Value::Integer(nFont),
                    Value::Number(nClrText)};
    if (IsEventAssigned("OnPrintTotal")) RaiseEventRef("OnPrintTotal", args);
    const int font = report->FontNumber(args[1].is_number() ? kit::ClampedInt(args[1].number()) : nFont);
    // Each total sits in its column's box at the report's row_, in the column's alignment, with
    // the group's nFont as default font.
    report->surface()->Text(font, QRect(column->nCol, report->row_, column->nWidth, column->nDataHeight),
                            kit::FromCp1252(kit::ReportText(args[0])), VALIGNMENT(column->nAlignment),
                            args[2].is_number() ? args[2].number() : nClrText);
  }
}
