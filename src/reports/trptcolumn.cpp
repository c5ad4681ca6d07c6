/*
 * Registers the TRPTCOLUMN script class over XRptColumn and implements how a report column sizes,
 * evaluates and draws its title, data and total lines on the report's surface. Create fills empty
 * title, data and picture lists so later code can read their first item. Adjust measures the fonts
 * and fixes nWidth; PrintTitle, PrintData and PrintTotal all draw into a box nWidth wide at nCol.
 * PrintData goes through DataValue, which adds numeric values into the column's Value and nTotal
 * and into each running group's aTotal slot chosen by nOrder. Each print step passes its text,
 * font and colour through an optional event that may replace them before drawing.
 */
#include "reports/trptcolumn.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "helpers/vtoolsstring.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/report/report_fields.h"
#include "platform/kit/report/report_surface.h"
#include "platform/kit/report/x_report.h"
#include "platform/xbase/error.h"
#include "reports/treport.h"
#include "screen/grids/tbrwcolumn.h"

namespace {

using xbase::Value;

// Turns a non-array into an empty array and gives an empty array one item, so code after Create
// may read array().front(); an array that already has items stays as it is.
void EnsureOne(Value& list, const Value& item) {
  if (!list.is_array()) list = Value::NewArray();
  if (list.array().empty()) list.array().push_back(item);
}

Value Element(const Value& list, int line) {
  if (!list.is_array() || line < 1 || size_t(line) > list.array().size()) return Value();
  return list.array()[size_t(line - 1)];
}

// A picture under which a text shows as it is: none, or functions alone (no template) that
// touch numbers only.
bool KeepsText(std::string_view picture) {
  if (picture.empty()) return true;
  // Only a leading '@' followed entirely by letters from this set qualifies, so "@Z" or a bare "@"
  // keeps the text, while "@!" or "999" sends it through the picture.
  return picture.front() == '@' && picture.find_first_not_of("XxEeCcBbRrZ(", 1) == std::string_view::npos;
}

// Empty values print as blanks with lBlankWhenZero.
bool IsEmptyValue(const Value& value) {
  // Nil, zero, a text of only blanks (including ""), an empty date and .F. count as empty; any
  // other kind of value never does.
  if (value.is_nil()) return true;
  if (value.is_number()) return value.number() == 0;
  if (value.is_text()) return value.text().find_first_not_of(' ') == std::string::npos;
  if (value.is_date()) return value.date().empty();
  if (value.is_logical()) return !value.logical();
  return false;
}

// A script error raised while evaluating a title or data item becomes a nil value instead of
// propagating out of the print step.
Value EvalGuarded(const Value& callable, const Value& self) {
  try {
    return kit::EvalWith(callable, self);
  } catch (const xbase::Error&) {
    return Value();
  }
}

}  // namespace

// Only xbase::Error is caught and turned into ""; other exception types still propagate.
std::string ReportPictureText(const Value& value, const std::string& picture) {
  try {
    return kit::ReportText(VTRANSFORM(value, picture));
  } catch (const xbase::Error&) {
    return {};
  }
}

TRptColumn::TRptColumn(std::shared_ptr<const xbase::ClassInfo> info) : XRptColumn(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TRptColumn::Class() {
  // The class info is built once, on the first call, and every later call answers the same object.
  static const auto info = [] {
    xbase::ClassBuilder<TRptColumn> b("TRPTCOLUMN", XRptColumn::Class());
    kit::BoolField(b, "lMultiLine", &TRptColumn::lMultiLine);
    auto int_arg = [](std::span<const xbase::Value> args, size_t index, int fallback) {
      return index < args.size() && args[index].is_number() ? kit::ClampedInt(args[index].number()) : fallback;
    };
    // The default row when a caller omits nRow: the report's current row_, or 0 when the column
    // has no report.
    auto self_row = [](xbase::Object& self) {
      auto report = static_cast<TRptColumn&>(self).report();
      return report != nullptr ? report->row_ : 0;
    };
    b.Method("Create", [](xbase::Object& self, std::span<const xbase::Value> args) {
      std::shared_ptr<kit::XReport> report;
      // A first argument that is not an XReport object leaves report null, and Create then keeps
      // the column's existing report.
      if (!args.empty() && args[0].is_object()) report = std::dynamic_pointer_cast<kit::XReport>(args[0].object_ref());
      static_cast<TRptColumn&>(self).Create(report);
      return xbase::Value::FromObject(self.shared_from_this());
    });
    b.Method("Adjust", [int_arg](xbase::Object& self, std::span<const xbase::Value> args) {
      static_cast<TRptColumn&>(self).Adjust(int_arg(args, 0, 0));
      return xbase::Value();
    });
    b.Method("PrintTitle", [int_arg, self_row](xbase::Object& self, std::span<const xbase::Value> args) {
      static_cast<TRptColumn&>(self).PrintTitle(int_arg(args, 0, self_row(self)), int_arg(args, 1, 1));
      return xbase::Value();
    });
    b.Method("PrintData", [int_arg, self_row](xbase::Object& self, std::span<const xbase::Value> args) {
      static_cast<TRptColumn&>(self).PrintData(int_arg(args, 0, self_row(self)), int_arg(args, 1, 1));
      return xbase::Value();
    });
    b.Method("PrintTotal", [int_arg, self_row](xbase::Object& self, std::span<const xbase::Value> args) {
      static_cast<TRptColumn&>(self).PrintTotal(int_arg(args, 0, self_row(self)));
      return xbase::Value();
    });
    return b.Build();
  }();
  return info;
}

void TRptColumn::Create(const std::shared_ptr<kit::XReport>& report) {
  if (report != nullptr) SetReport(report);
  EnsureOne(aTitle, xbase::Value::Text(""));
  EnsureOne(aData, xbase::Value::Text(""));
  EnsureOne(aPicture, xbase::Value::Text(""));
  // An empty cTotalPict takes the first picture's text, e.g. aPicture {"999.99"} gives "999.99";
  // aPicture is then padded with that picture until it has as many items as aData, so two data
  // lines with one picture share it.
  if (cTotalPict.empty() && aPicture.array().front().is_text()) cTotalPict = aPicture.array().front().text();
  while (aPicture.array().size() < aData.array().size()) aPicture.array().push_back(xbase::Value::Text(cTotalPict));
  // Totals, the per-record Value, the column position and the order are reset; Adjust sets nOrder
  // again.
  nTotal.Clear();
  Value.Clear();
  nCol = 0;
  nOrder = 0;
}

namespace {

// A left-aligned text wider than its box ends in "…" at the box's edge, so that a reader sees
// that it goes on (the trailing blanks take no room).
QString CutToWidth(kit::ReportSurface& surface, int font, QString text, int width) {
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  // A text that fits once its trailing blanks are dropped comes back unchanged.
  if (surface.Measure(font, text).width() <= width) return text;
  // Otherwise characters drop from the end until the text plus the ellipsis fits, and blanks left
  // at the cut go too, so "New York" can end as "New…" and not "New …".
  const QString ellipsis(QChar(0x2026));
  while (!text.isEmpty() && surface.Measure(font, text + ellipsis).width() > width) text.chop(1);
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  // When no character fits, the result is the ellipsis alone.
  return text + ellipsis;
}

}  // namespace

// Uses the line's picture when aPicture holds a text at that 1-based position, else an empty
// picture; kNone gives a lasting reference for that case. Text under a text-keeping picture comes
// back unchanged, and anything else goes through ReportPictureText, so a failing transform gives
// "".
std::string TRptColumn::Format(const xbase::Value& value, int line) const {
  static const std::string kNone;
  const bool given = aPicture.is_array() && line >= 1 && size_t(line) <= aPicture.array().size() &&
                     aPicture.array()[size_t(line - 1)].is_text();
  const std::string& picture = given ? aPicture.array()[size_t(line - 1)].text() : kNone;
  if (value.is_text() && KeepsText(picture)) return value.text();
  return ReportPictureText(value, picture);
}

void TRptColumn::Adjust(int order) {
  auto report = this->report();
  // Without a report or surface nothing changes, not even nOrder.
  if (report == nullptr || report->surface() == nullptr) return;
  kit::ReportSurface& surface = *report->surface();
  const int title_font = report->FontNumber(nTitleFont);
  const int data_font = report->FontNumber(nDataFont);
  // Row heights are the measured height of one "B" in each font.
  nTitleHeight = surface.Measure(title_font, QStringLiteral("B")).height();
  nDataHeight = surface.Measure(data_font, QStringLiteral("B")).height();
  // An nCharSize of 0 is derived: the longest title text or formatted data text in characters,
  // evaluated now against this column and capped at 1000; titles "Qty" and data "1,234.50" give 8.
  if (nCharSize == 0) {
    size_t longest = 0;
    const xbase::Value self = SelfValue();
    for (int line = 1; line <= title_lines(); ++line) {
      longest = std::max(longest, kit::ReportText(EvalGuarded(Element(aTitle, line), self)).size());
    }
    for (int line = 1; line <= data_lines(); ++line) {
      longest = std::max(longest, Format(EvalGuarded(Element(aData, line), self), line).size());
    }
    nCharSize = int(std::min<size_t>(longest, 1000));
  }
  // An nWidth already set wins; otherwise fit_texts decide, and only without them does the width
  // come from nCharSize letters "B" in the data font.
  if (nWidth == 0 && !fit_texts.empty()) nWidth = WidestText(surface, title_font, data_font);
  if (nWidth == 0) nWidth = surface.Measure(data_font, QString(nCharSize, QLatin1Char('B'))).width();
  // nOrder is the 1-based slot that this column's totals use in each group's aTotal.
  nOrder = order;
}

int TRptColumn::WidestText(kit::ReportSurface& surface, int title_font, int data_font) {
  // Titles are trimmed on both ends before measuring; fit texts only on the side chosen below,
  // VALIGNMENT 2 dropping leading blanks, 6 both ends and any other value trailing blanks.
  const int alignment = VALIGNMENT(nAlignment);
  int widest = 0;
  for (int line = 1; line <= title_lines(); ++line) {
    widest = std::max(widest, surface.Measure(title_font, kit::FromCp1252(TitleText(line)).trimmed()).width());
  }
  for (const std::string& text : fit_texts) {
    QString shown = kit::FromCp1252(text);
    // What a box cuts is the side away from the alignment; blanks on the aligned side stay.
    if (alignment == 2) {
      while (shown.startsWith(QLatin1Char(' '))) shown.remove(0, 1);
    } else if (alignment == 6) {
      shown = shown.trimmed();
    } else {
      while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
    }
    widest = std::max(widest, surface.Measure(data_font, shown).width());
  }
  // A few pixels more than measured: drawn widths add up the characters' own advances, which a
  // rounding can put a pixel past the whole text's measure.
  return widest + 4;
}

void TRptColumn::PrintTitle(int row, int line) {
  auto report = this->report();
  // A line past title_lines() prints nothing, so a column with fewer title lines leaves that row
  // blank.
  if (line > title_lines() || report == nullptr || report->surface() == nullptr) return;
  nCurLine = line;
  // args goes by reference to OnPrintTitle, which may rewrite the text (index 1), font (2) or
  // colour (3); a non-numeric font or colour falls back to the column's own.
  xbase::Value args[] = {xbase::Value::Integer(line),
                         xbase::Value::Text(kit::ReportText(EvalGuarded(Element(aTitle, line), SelfValue()))),
                         xbase::Value::Integer(nTitleFont), xbase::Value::Number(nTitleClrText)};
  if (IsEventAssigned("OnPrintTitle")) RaiseEventRef("OnPrintTitle", args);
  const int font = report->FontNumber(args[2].is_number() ? kit::ClampedInt(args[2].number()) : nTitleFont);
  // The title uses VHEADALIGNMENT and the title height, while data and totals use VALIGNMENT and
  // the data height.
  report->surface()->Text(font, QRect(nCol, row, nWidth, nTitleHeight), kit::FromCp1252(kit::ReportText(args[1])),
                          VHEADALIGNMENT(nAlignment), args[3].is_number() ? args[3].number() : nTitleClrText);
}

xbase::Value TRptColumn::DataValue(int line, const xbase::Value& self) {
  xbase::Value value;
  auto report = this->report();
  if (line > data_lines() || report == nullptr) return value;
  if (line == 1) Value.Clear();
  value = EvalGuarded(Element(aData, line), self);
  if (!lTotal) return value;
  // Non-numeric additions are skipped. Value grows only when the evaluated value was itself a
  // number, while nTotal and every running group's slot nOrder-1 (slot 0 when nOrder is 0) grow in
  // any case; a group whose aTotal is too short is skipped.
  auto add = [&](const xbase::Value& added) {
    if (!added.is_number()) return;
    if (value.is_number()) Value.Add(added);
    nTotal.Add(added);
    const size_t slot = size_t(std::max(nOrder, 1) - 1);
    for (kit::XRptGroup* group : report->run_groups_) {
      if (slot < group->aTotal.size()) group->aTotal[slot].Add(added);
    }
  };
  if (IsEventAssigned("OnAddToTotal")) {
    const xbase::Value args[] = {xbase::Value::Integer(line), value};
    const xbase::Value answer = RaiseEvent("OnAddToTotal", args);
    // A non-nil answer replaces the value in the sums, and a nil answer keeps a numeric value:
    // value 5 with answer nil adds 5. Value "x" with answer 3 adds 3 to nTotal and the groups but
    // not to Value.
    add(!answer.is_nil() || !value.is_number() ? answer : value);
  } else {
    add(value);
  }
  // Answers the evaluated value, not the event's answer.
  return value;
}

std::string TRptColumn::TitleText(int line) {
  return kit::ReportText(EvalGuarded(Element(aTitle, line), SelfValue()));
}

void TRptColumn::PrintData(int row, int line) {
  auto report = this->report();
  if (line > data_lines() || report == nullptr) return;
  // Summing runs before the summary and surface checks, so a summary report still builds its
  // totals without drawing.
  const xbase::Value value = DataValue(line);
  if (report->lSummary || report->surface() == nullptr) return;
  nCurLine = line;
  std::string text = Format(value, line);
  const auto* owner = dynamic_cast<const TReport*>(report.get());
  // With the owning TReport's lBlankWhenZero, an empty value prints as as many blanks as the
  // formatted text has characters, so the text keeps its length.
  if (owner != nullptr && owner->lBlankWhenZero && IsEmptyValue(value)) text.assign(text.size(), ' ');
  xbase::Value args[] = {xbase::Value::Integer(line), xbase::Value::Text(text), xbase::Value::Integer(nDataFont),
                         xbase::Value::Number(nClrText), value};
  // OnPrintData also receives the raw value as args[4], besides the text, font and colour it may
  // rewrite.
  if (IsEventAssigned("OnPrintData")) RaiseEventRef("OnPrintData", args);
  const int font = report->FontNumber(args[2].is_number() ? kit::ClampedInt(args[2].number()) : nDataFont);
  QString shown = kit::FromCp1252(kit::ReportText(args[1]));
  // Only columns with alignment 0, in a TReport with fit_text_columns, are cut to nWidth with an
  // ellipsis.
  if (owner != nullptr && owner->fit_text_columns && VALIGNMENT(nAlignment) == 0) {
    shown = CutToWidth(*report->surface(), font, shown, nWidth);
  }
  report->surface()->Text(font, QRect(nCol, row, nWidth, nDataHeight), shown, VALIGNMENT(nAlignment),
                          args[3].is_number() ? args[3].number() : nClrText);
}

void TRptColumn::PrintTotal(int row) {
  auto report = this->report();
  // Prints nothing unless the column totals.
  if (!lTotal || report == nullptr || report->surface() == nullptr) return;
  // OnPrintTotal may rewrite the text, font or colour; the colour defaults to 0 rather than
  // nClrText.
  xbase::Value args[] = {xbase::Value::Text(ReportPictureText(nTotal.ToValue(), cTotalPict)),
                         xbase::Value::Integer(nDataFont), xbase::Value::Integer(0)};
  if (IsEventAssigned("OnPrintTotal")) RaiseEventRef("OnPrintTotal", args);
  const int font = report->FontNumber(args[1].is_number() ? kit::ClampedInt(args[1].number()) : nDataFont);
  report->surface()->Text(font, QRect(nCol, row, nWidth, nDataHeight), kit::FromCp1252(kit::ReportText(args[0])),
                          VALIGNMENT(nAlignment), args[2].is_number() ? args[2].number() : 0);
}
