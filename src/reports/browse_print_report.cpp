#include "reports/browse_print_report.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QStringList>

#include "helpers/vtoolsstring_utils.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/grid/x_browse.h"
#include "platform/kit/grid/x_brwcolumn.h"
#include "platform/kit/report/x_rpt_parts.h"
#include "platform/xbase/blanks.h"
#include "reports/tarrayreport.h"
#include "reports/trptcolumn.h"

namespace {

using xbase::Value;

constexpr const char* kDefaultPrintJob = "Impresi\xF3n de Vista";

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
    longest = std::max(longest, xbase::TrimBlanks(kit::ReportText(BrowseValue(source, column, key))).size());
  }
  return int(std::min<size_t>(longest, 1000));
}

// The column's kind: lines, alignment and its size in characters (kept for scripts that read
// nCharSize); its width comes from what it prints (CollectPrintedTexts).
void SizeColumn(kit::XRptColumn& column, TArrayReport& report, const BrowseSource& source, const BrowseColumn& read) {
  column.nWidth = 0;
  switch (read.type) {
    case 'G': {
      const QStringList lines = ValueLines(BrowseValue(source, read, 1));
      SplitIntoLines(column, report, ElementOf(source, read), int(lines.size()));
      column.nCharSize = int(kit::ToCp1252(lines.front()).size());
      break;
    }
    case 'C':
      column.nCharSize = source.array_grid() != nullptr
                             ? LongestText(source, read)
                             : int(kit::ReportText(BrowseValue(source, read, 1)).size());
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

// Every text each column prints, once each: the rows' values as the column formats them (each
// line of a multi-line value) and the total it prints from the grid's footer. The report makes
// each column as wide as the widest of them and of its title (TRptColumn::fit_texts).
void CollectPrintedTexts(const std::vector<kit::XRptColumn*>& columns, const BrowseSource& source,
                         const std::vector<BrowseColumn>& visible) {
  const size_t count = std::min(columns.size(), visible.size());
  std::vector<std::unordered_set<std::string>> texts(count);
  ForEachBrowseRow(source, [&](uint64_t key) {
    for (size_t index = 0; index < count; ++index) {
      auto* column = static_cast<TRptColumn*>(columns[index]);
      const Value value = BrowseValue(source, visible[index], key);
      if (visible[index].type == 'G') {
        int line = 0;
        for (const QString& part : ValueLines(value)) texts[index].insert(column->Format(kit::TextValue(part), ++line));
      } else {
        texts[index].insert(column->Format(value, 1));
      }
    }
  });
  for (size_t index = 0; index < count; ++index) {
    auto* column = static_cast<TRptColumn*>(columns[index]);
    if (column->lTotal) {
      texts[index].insert(ReportPictureText(VVAL(kit::ToCp1252(visible[index].column->cFooter)), column->cTotalPict));
    }
    column->fit_texts.assign(texts[index].begin(), texts[index].end());
    // A column without any row still fits its title.
    if (column->fit_texts.empty()) column->fit_texts.emplace_back();
  }
}

}  // namespace

std::shared_ptr<TArrayReport> BrowsePrintReport(const BrowseSource& source, const BrowsePrintOptions& options,
                                                const Value& parent) {
  auto report = std::make_shared<TArrayReport>();
  report->New(parent);
  report->aHeader = Value::NewArray();
  report->aHeader.array().push_back(Value::Text(xbase::TrimBlanks(options.title)));
  if (options.title_font.is_object() && options.data_font.is_object()) {
    report->aFonts = Value::NewArray();
    report->aFonts.array().push_back(options.title_font);
    report->aFonts.array().push_back(options.data_font);
  }
  report->lPreview = options.preview;
  report->lAutoLand = options.auto_landscape;
  report->fit_text_columns = true;
  const std::string name = source.name();
  report->cJobName = name.empty() ? kDefaultPrintJob : name;
  report->nTitleDnLine = 3;
  if (source.grid != nullptr) report->oDBBrowse = Value::FromObject(source.grid);
  report->SetDataSet(source.walked_dataset());

  // The first row's values give the columns their kinds: the walk stands on the first record
  // meanwhile.
  std::vector<BrowseColumn> visible;
  std::vector<kit::XRptColumn*> columns;
  std::vector<std::pair<kit::XRptColumn*, std::weak_ptr<kit::XBrwColumn>>> footed;
  {
    BrowseWalk walk(source);
    report->Create();
    visible = VisibleBrowseColumns(source);
    columns = report->columns();
    for (size_t index = 0; index < visible.size() && index < columns.size(); ++index) {
      SizeColumn(*columns[index], *report, source, visible[index]);
      columns[index]->lTotal = !visible[index].column->cFooter.isEmpty();
      if (columns[index]->lTotal) footed.emplace_back(columns[index], visible[index].column);
    }
  }
  CollectPrintedTexts(columns, source, visible);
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
