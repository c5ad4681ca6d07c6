#include "reports/browse_print_report.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QStringList>

#include "helpers/vtoolsstring_utils.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/grid/x_browse.h"
#include "platform/kit/grid/x_brwcolumn.h"
#include "platform/kit/report/x_rpt_parts.h"
#include "reports/tarrayreport.h"

namespace {

using xbase::Value;

constexpr const char* kDefaultPrintJob = "Impresi\xF3n de Vista";

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The lines of a multi-line value, split at carriage returns and line feeds (CR LF is one break).
QStringList ValueLines(const Value& value) {
  QString text = kit::FromCp1252(kit::ReportText(value));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text.split(QLatin1Char('\n'));
}

Value ReportBlock(std::function<Value()> answer) {
  return Value::FromBlock(
      xbase::MakeNativeBlock([answer = std::move(answer)](std::span<const Value>) { return answer(); }));
}

// What the report's element reader takes for the column: an array grid's element, a dataset
// grid's column position.
int ElementOf(const BrowseSource& source, const BrowseColumn& column) {
  return source.array_grid() != nullptr ? column.element : column.position;
}

// A multi-line column: data line `line` answers that line of the row's value.
void SplitIntoLines(kit::XRptColumn& column, TArrayReport& report, int element, int lines) {
  std::weak_ptr<xbase::Object> weak = report.weak_from_this();
  const Value picture = column.aPicture.is_array() && !column.aPicture.array().empty() ? column.aPicture.array().front()
                                                                                      : Value::Text("");
  column.aData = Value::NewArray();
  column.aPicture = Value::NewArray();
  for (int line = 0; line < lines; ++line) {
    column.aData.array().push_back(ReportBlock([weak, element, line] {
      auto self = weak.lock();
      if (self == nullptr) return Value();
      const QStringList parts = ValueLines(static_cast<TArrayReport&>(*self).Element(element));
      return line < parts.size() ? kit::TextValue(parts[line]) : Value::Text("");
    }));
    column.aPicture.array().push_back(picture);
  }
}

// The character size of a text column of an array grid: its longest trimmed value.
int LongestText(const BrowseSource& source, const BrowseColumn& column) {
  size_t longest = 0;
  const uint64_t rows = BrowseRowCount(source);
  for (uint64_t key = 1; key <= rows; ++key) {
    longest = std::max(longest, TrimBlanks(kit::ReportText(BrowseValue(source, column, key))).size());
  }
  return int(std::min<size_t>(longest, 1000));
}

void SizeColumn(kit::XRptColumn& column, TArrayReport& report, const BrowseSource& source, const BrowseColumn& read) {
  const int grid_width = read.column->nWidth * 6;
  column.nWidth = 0;
  switch (read.type) {
    case 'G': {
      const QStringList lines = ValueLines(BrowseValue(source, read, 1));
      SplitIntoLines(column, report, ElementOf(source, read), int(lines.size()));
      column.nCharSize = int(kit::ToCp1252(lines.front()).size());
      column.nWidth = grid_width;
      break;
    }
    case 'C':
      column.nCharSize = source.array_grid() != nullptr
                             ? LongestText(source, read)
                             : int(kit::ReportText(BrowseValue(source, read, 1)).size());
      column.nWidth = grid_width;
      break;
    case 'N':
      column.nCharSize = int(read.column->cPicture.size());
      column.nAlignment = 2;
      break;
    case 'D': column.nCharSize = 10; break;
    case 'L': column.nCharSize = 2; break;
    default: column.nCharSize = 0; break;
  }
  column.nCharSize = std::max(column.nCharSize, int(kit::ToCp1252(read.column->cHeader).size()));
}

}  // namespace

std::shared_ptr<TArrayReport> BrowsePrintReport(const BrowseSource& source, const BrowsePrintOptions& options,
                                                const Value& parent) {
  auto report = std::make_shared<TArrayReport>();
  report->New(parent);
  report->aHeader = Value::NewArray();
  report->aHeader.array().push_back(Value::Text(TrimBlanks(options.title)));
  if (options.title_font.is_object() && options.data_font.is_object()) {
    report->aFonts = Value::NewArray();
    report->aFonts.array().push_back(options.title_font);
    report->aFonts.array().push_back(options.data_font);
  }
  report->lPreview = options.preview;
  report->lAutoLand = options.auto_landscape;
  const std::string alias = source.alias();
  report->cJobName = alias.empty() ? kDefaultPrintJob : alias;
  report->nTitleDnLine = 3;
  if (source.grid != nullptr) report->oDBBrowse = Value::FromObject(source.grid);
  report->SetDataSet(source.walked_dataset());

  // The first row's values size the columns: the walk stands on the first record meanwhile.
  BrowseWalk walk(source);
  report->Create();
  const std::vector<BrowseColumn> visible = VisibleBrowseColumns(source);
  const std::vector<kit::XRptColumn*> columns = report->columns();
  std::vector<std::pair<kit::XRptColumn*, std::weak_ptr<kit::XBrwColumn>>> footed;
  for (size_t index = 0; index < visible.size() && index < columns.size(); ++index) {
    SizeColumn(*columns[index], *report, source, visible[index]);
    columns[index]->lTotal = !visible[index].column->cFooter.isEmpty();
    if (columns[index]->lTotal) footed.emplace_back(columns[index], visible[index].column);
  }
  if (!footed.empty()) {
    report->SetEvent("OnEndPage", kit::NativeHandler([footed](std::span<const Value>) {
                       for (const auto& [column, grid_column] : footed) {
                         auto shown = grid_column.lock();
                         column->nTotal.Clear();
                         if (shown != nullptr) column->nTotal.Add(VVAL(kit::ToCp1252(shown->cFooter)));
                       }
                       return Value();
                     }));
  }
  return report;
}

bool RunBrowsePrintReport(TArrayReport& report, const BrowseSource& source) {
  BrowseWalk walk(source);
  return report.Run();
}
