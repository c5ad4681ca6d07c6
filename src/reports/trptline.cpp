/*
 * Registers the TRPTLINE script class over XRptLine and lays out and prints a block of text lines,
 * each an item of aLine evaluated against the line object. Create fills aLine, aAlignment and
 * aFonts when they are empty. Adjust records each line's row offset in aRow and the block's width
 * and height. Print then draws each line at its recorded row plus a start row, after an optional
 * OnPrintLine event.
 */
#include "reports/trptline.h"

#include <algorithm>

#include "helpers/vtoolsdate.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/report/report_fields.h"
#include "platform/kit/report/x_report.h"
#include "platform/xbase/error.h"

namespace {

using xbase::Value;

// A 1-based numeric lookup: a missing, out-of-range or non-numeric item answers the fallback.
int IntAt(const Value& list, int line, int fallback) {
  if (!list.is_array() || line < 1 || size_t(line) > list.array().size()) return fallback;
  const Value& item = list.array()[size_t(line - 1)];
  return item.is_number() ? kit::ClampedInt(item.number()) : fallback;
}

int IntArgAt(std::span<const Value> args, size_t index, int fallback) {
  return index < args.size() && args[index].is_number() ? kit::ClampedInt(args[index].number()) : fallback;
}

}  // namespace

TRptLine::TRptLine(std::shared_ptr<const xbase::ClassInfo> info) : XRptLine(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TRptLine::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TRptLine> b("TRPTLINE", XRptLine::Class());
    kit::BoolField(b, "lSkipLine", &TRptLine::lSkipLine);
    kit::BoolField(b, "lMaxWidth", &TRptLine::lMaxWidth);
    kit::IntField(b, "nTitleFont", &TRptLine::nTitleFont);
    b.Method("Create", [](xbase::Object& self, std::span<const Value> args) {
      auto arg = [&](size_t index) { return index < args.size() ? args[index] : Value(); };
      std::shared_ptr<kit::XReport> report;
      if (arg(0).is_object()) report = std::dynamic_pointer_cast<kit::XReport>(arg(0).object_ref());
      // Arguments are report, lines, alignment, kind, font (default 1) and width (default 0); a
      // non-text kind becomes "".
      static_cast<TRptLine&>(self).Create(report, arg(1), arg(2), arg(3).is_text() ? arg(3).text() : std::string(),
                                          IntArgAt(args, 4, 1), IntArgAt(args, 5, 0));
      return Value::FromObject(self.shared_from_this());
    });
    b.Method("Adjust", [](xbase::Object& self, std::span<const Value> args) {
      static_cast<TRptLine&>(self).Adjust(IntArgAt(args, 0, 0), IntArgAt(args, 1, 0));
      return Value();
    });
    b.Method("Print", [](xbase::Object& self, std::span<const Value> args) {
      static_cast<TRptLine&>(self).Print(IntArgAt(args, 0, 0));
      return Value();
    });
    return b.Build();
  }();
  return info;
}

void TRptLine::Create(const std::shared_ptr<kit::XReport>& report, const Value& lines, const Value& alignment,
                      const std::string& kind, int font, int width) {
  if (report != nullptr) SetReport(report);
  // Lines already present are kept; a non-array or empty lines argument leaves one empty line.
  if (line_count() == 0) {
    aLine = lines.is_array() && !lines.array().empty() ? lines : Value::NewArray();
    if (aLine.array().empty()) aLine.array().push_back(Value::Text(""));
  }
  // A numeric alignment wins; otherwise kind "h" gives 6 and any other kind 0.
  const int align = alignment.is_number() ? kit::ClampedInt(alignment.number()) : kind == "h" ? 6 : 0;
  // lMaxWidth is set again on every Create, false only for kind "t".
  lMaxWidth = kind != "t";
  // Alignment and font lists are built only when empty, one entry per line, all with the same
  // value.
  if (!aAlignment.is_array() || aAlignment.array().empty()) {
    aAlignment = Value::NewArray();
    for (int line = 0; line < line_count(); ++line) aAlignment.array().push_back(Value::Integer(align));
  }
  if (!aFonts.is_array() || aFonts.array().empty()) {
    aFonts = Value::NewArray();
    for (int line = 0; line < line_count(); ++line) aFonts.array().push_back(Value::Integer(font));
  }
  if (width > 0) nWidth = width;
}

Value TRptLine::LineValue(int line) {
  if (line < 1 || line > line_count()) return {};
  try {
    return kit::EvalWith(aLine.array()[size_t(line - 1)], SelfValue());
  } catch (const xbase::Error&) {
    return {};
  }
}

std::string TRptLine::LineText(int line) {
  const Value value = LineValue(line);
  // Dates go through VDTOSTR and every other value through ReportText.
  return value.is_date() ? VDTOSTR(value) : kit::ReportText(value);
}

void TRptLine::Adjust(int first_col, int first_row) {
  auto report = this->report();
  const int lines = line_count();
  // aRow and aWidth are sized to the line count first, so Print can index them even when the
  // return below leaves the block with height 0.
  aRow.assign(size_t(lines), first_row);
  aWidth.assign(size_t(lines), 0);
  nCol = first_col;
  nHeight = 0;
  // An empty first line leaves the block empty: every row at first_row, width 0 and height 0.
  if (report == nullptr || report->surface() == nullptr || lines == 0 || LineText(1).empty()) return;
  kit::ReportSurface& surface = *report->surface();
  int running = first_row;
  int font = 1;
  // With lSkipLine each line gets its own row, advancing by its font's "B" height; without it all
  // lines share first_row and only the last font's height counts. Three 12-pixel lines give height
  // 36 with lSkipLine and 12 without.
  for (int line = 1; line <= lines; ++line) {
    font = report->FontNumber(IntAt(aFonts, line, 1));
    aRow[size_t(line - 1)] = running;
    aWidth[size_t(line - 1)] = surface.Measure(font, kit::FromCp1252(LineText(line))).width();
    // nWidth only grows, keeping any width Create set.
    nWidth = std::max(nWidth, aWidth[size_t(line - 1)]);
    if (lSkipLine) running += surface.Measure(font, QStringLiteral("B")).height();
  }
  if (!lSkipLine) running += surface.Measure(font, QStringLiteral("B")).height();
  nHeight = running - first_row;
}

void TRptLine::Print(int start_row) {
  auto report = this->report();
  const int lines = line_count();
  if (report == nullptr || report->surface() == nullptr || lines == 0) return;
  // A block of one empty line prints nothing.
  if (lines == 1 && LineText(1).empty()) return;
  kit::ReportSurface& surface = *report->surface();
  for (int line = 1; line <= lines; ++line) {
    // OnPrintLine may rewrite the text, font or colour; a non-numeric font falls back to 1.
    Value args[] = {Value::Integer(line), Value::Text(LineText(line)), Value::Integer(IntAt(aFonts, line, 1)),
                    Value::Number(nColor)};
    if (IsEventAssigned("OnPrintLine")) RaiseEventRef("OnPrintLine", args);
    const int font = report->FontNumber(args[2].is_number() ? kit::ClampedInt(args[2].number()) : 1);
    const double color = args[3].is_number() ? args[3].number() : nColor;
    // With lMaxWidth the box spans at least the report's nWidth.
    const int width = lMaxWidth ? std::max(nWidth, report->nWidth) : nWidth;
    // The row is the offset from Adjust plus start_row, with offset 0 for a line Adjust did not
    // cover.
    const int row = (size_t(line - 1) < aRow.size() ? aRow[size_t(line - 1)] : 0) + start_row;
    const QRect box(nCol, row, width, surface.Measure(font, QStringLiteral("B")).height());
    const QString text = kit::FromCp1252(kit::ReportText(args[1]));
    // A "||" splits the text: the left part is drawn with alignment 0 and the rest with 2 in the
    // same box, and the line's own alignment is ignored.
    const qsizetype split = text.indexOf(QStringLiteral("||"));
    if (split >= 0) {
      surface.Text(font, box, text.left(split), 0, color);
      surface.Text(font, box, text.mid(split + 2), 2, color);
    } else {
      surface.Text(font, box, text, IntAt(aAlignment, line, 0), color);
    }
  }
}
