// The column report sent to a workbook.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/report/print_progress.h"
#include "platform/kit/report/report_fields.h"
#include "platform/kit/sheet/desktop_opener.h"
#include "platform/kit/sheet/workbook_files.h"
#include "platform/kit/sheet/xlsx_writer.h"
#include "platform/os/codepage.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "reports/treport.h"
#include "reports/treport_steps.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "reports/trptline.h"
#include "reports/xlsstr.h"
#include "screen/data/vexcel.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tbrwcolumn.h"

using xbase::Value;
using kit::sheet::Format;
using kit::sheet::HAlign;

// What an export writes into: the sheet, streamed row by row, the next free row, the last sheet
// column, and the formats the cells of each sheet column take (index 0 is column A): that of its
// texts and numbers, and that of its dates.
struct ExcelExport {
  kit::sheet::XlsxStream* sheet = nullptr;
  int row = 1;
  int last_col = 2;
  std::vector<uint32_t> column_formats;
  std::vector<uint32_t> date_formats;

  uint32_t ColumnFormat(int col) const {
    return col >= 1 && size_t(col) <= column_formats.size() ? column_formats[size_t(col - 1)] : 0;
  }
  uint32_t DateFormat(int col) const {
    return col >= 1 && size_t(col) <= date_formats.size() ? date_formats[size_t(col - 1)] : 0;
  }
  uint32_t Intern(const Format& format) const { return sheet->formats().Intern(format); }
};

namespace {

// A report text as UTF-8; plain ASCII is the same in both and goes through untouched.
std::string Utf8(std::string cp1252) {
  const bool ascii =
      std::all_of(cp1252.begin(), cp1252.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
  return ascii ? cp1252 : os::Cp1252ToUtf8(cp1252);
}

// A report alignment (2 right, 6 centre) as the cell's.
HAlign CellAlignment(int alignment) {
  if (alignment == 2) return HAlign::kRight;
  if (alignment == 6) return HAlign::kCenter;
  return HAlign::kGeneral;
}

int LineAlignment(const TRptLine& line, int index) {
  if (!line.aAlignment.is_array() || index < 1 || size_t(index) > line.aAlignment.array().size()) return 0;
  const Value& value = line.aAlignment.array()[size_t(index - 1)];
  return value.is_number() ? kit::ClampedInt(value.number()) : 0;
}

std::string FirstPicture(const kit::XRptColumn& column) {
  if (!column.aPicture.is_array() || column.aPicture.array().empty()) return {};
  const Value& picture = column.aPicture.array().front();
  return picture.is_text() ? picture.text() : std::string();
}

std::string PictureOf(const kit::XRptColumn& column, int line) {
  if (!column.aPicture.is_array() || line < 1 || size_t(line) > column.aPicture.array().size()) return {};
  const Value& picture = column.aPicture.array()[size_t(line - 1)];
  return picture.is_text() ? picture.text() : std::string();
}

// The decimals a picture shows its numbers with; nullopt when it shows no digits (the number
// goes as it is).
std::optional<int> ShownDecimals(const std::string& picture) {
  if (picture.find('9') == std::string::npos) return std::nullopt;
  return PictureDecimals(picture);
}

double Rounded(double number, std::optional<int> decimals) {
  return decimals ? xbase::RoundNumber(number, *decimals) : number;
}

// A line's amount after the "||" mark as a number: "   1,000.00" is 1000 shown with 2 decimals.
std::optional<std::pair<double, int>> MarkedAmount(const std::string& text) {
  std::string digits;
  int decimals = 0;
  bool point = false;
  for (const char c : text) {
    if (c == ' ' || c == ',') continue;
    if (c == '-' && digits.empty()) {
      digits += c;
    } else if (c == '.' && !point) {
      point = true;
      digits += c;
    } else if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty() || digits == "-" || digits == "." || digits == "-.") return std::nullopt;
  return std::make_pair(std::strtod(digits.c_str(), nullptr), decimals);
}

// Lines of a header, title or footer block in column B, each merged across to the last column.
// A line that answers a date is that date, in a date cell. A line marked "label||amount" (printed
// with the amount at the right edge) puts the label in B, merged up to the column before the
// last, and the amount in the last column, a number when it reads as one, right-aligned.
void PutLines(ExcelExport& out, TRptLine* line, bool first_bold) {
  if (line == nullptr) return;
  for (int index = 1; index <= line->line_count(); ++index) {
    const int row = out.row++;
    Format format;
    format.horizontal = CellAlignment(LineAlignment(*line, index));
    format.font.bold = first_bold && index == 1;
    const Value value = line->LineValue(index);
    if (value.is_date()) {
      format.number_format = kit::sheet::kDateFormat;
      const kit::sheet::Area area{row, 2, row, out.last_col};
      if (const auto serial = kit::sheet::DateSerial(value.date())) {
        out.sheet->MergeDate(area, *serial, out.Intern(format));
      } else {
        out.sheet->Merge(area, std::string(), out.Intern(format));
      }
      continue;
    }
    const std::string text = line->LineText(index);
    const size_t mark = text.find("||");
    if (mark == std::string::npos) {
      out.sheet->Merge({row, 2, row, out.last_col}, Utf8(text), out.Intern(format));
      continue;
    }
    const int amount_col = std::max(out.last_col, 3);
    format.horizontal = HAlign::kGeneral;
    out.sheet->Merge({row, 2, row, amount_col - 1}, Utf8(std::string(xbase::TrimRightBlanks(std::string_view(text).substr(0, mark)))), out.Intern(format));
    format.horizontal = HAlign::kRight;
    const std::string amount = text.substr(mark + 2);
    if (const auto number = MarkedAmount(amount)) {
      format.number_format = kit::sheet::ThousandsFormat(number->second);
      out.sheet->SetNumber(row, amount_col, number->first, out.Intern(format));
    } else {
      const size_t first = amount.find_first_not_of(' ');
      if (first != std::string::npos) out.sheet->SetText(row, amount_col, Utf8(amount.substr(first)), out.Intern(format));
    }
  }
}

// A total of a column: a number rounded by the total picture, or the picture's text.
void PutTotal(ExcelExport& out, int col, const kit::XRptColumn& column, const Value& total, bool numeric) {
  if (numeric && total.is_number()) {
    out.sheet->SetNumber(out.row, col, Rounded(total.number(), ShownDecimals(column.cTotalPict)), out.ColumnFormat(col));
    return;
  }
  const std::string text(xbase::TrimRightBlanks(ReportPictureText(total, column.cTotalPict)));
  const size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) out.sheet->SetText(out.row, col, Utf8(text.substr(first)), out.ColumnFormat(col));
}

}  // namespace

bool TReport::ExportRows(ExcelExport& out) {
  const std::vector<TRptGroup*> groups = Groups();
  const std::vector<TRptColumn*> block = BlockColumns();
  // Each column as a value of the language, made once: its data blocks take it on every row.
  std::vector<Value> selves;
  for (TRptColumn* column : block) selves.push_back(column->SelfValue());
  const Value self = SelfValue();
  // The decimals of each column's data lines, looked up once: entry (line - 1) * columns + column.
  std::vector<std::optional<int>> decimals;
  for (int line = 1; line <= data_lines_; ++line) {
    for (const TRptColumn* column : block) decimals.push_back(ShownDecimals(PictureOf(*column, line)));
  }
  auto skip_filtered = [&] {
    if (groups.empty()) return;
    while (WhileHolds(self) && !ForHolds(self)) Skip(1, self);
  };
  auto start_group = [&](TRptGroup* group) {
    group->lNeedStart = false;
    if (!group->lHeader || Finished()) return;
    group->cHeaderValue = group->HeaderText();
    out.sheet->SetText(out.row++, 1, Utf8(group->cHeaderValue), out.ColumnFormat(1));
  };
  auto end_group = [&](TRptGroup* group) {
    if (IsEventAssigned("OnEndGroup")) {
      const Value args[] = {group->SelfValue()};
      RaiseEvent("OnEndGroup", args);
    }
    if (group->lFooter || lTotal) {
      group->cFooterValue = group->FooterText();
      if (!group->cFooterValue.empty()) out.sheet->SetText(out.row, 1, Utf8(group->cFooterValue), out.ColumnFormat(1));
      for (size_t index = 0; index < block.size(); ++index) {
        const TRptColumn* column = block[index];
        const size_t slot = size_t(std::max(column->nOrder, 1) - 1);
        if (column->lTotal && slot < group->aTotal.size()) {
          PutTotal(out, int(index) + 2, *column, group->aTotal[slot].ToValue(), lXlsNumeric);
        }
      }
      ++out.row;
    }
    if (IsEventAssigned("OnPostGroup")) {
      const Value args[] = {group->SelfValue()};
      RaiseEvent("OnPostGroup", args);
    }
    group->Reset();
    group->lNeedStart = true;
  };

  for (size_t index = 0; index < groups.size(); ++index) {
    TRptGroup* group = groups[index];
    group->nOrder = int(index) + 1;
    group->lHeader = !group->HeaderText().empty();
    group->lFooter = !group->FooterText().empty();
    group->lTotal = lTotal;
    group->Reset();
    start_group(group);
  }
  while (!lCancel && WhileHolds(self)) {
    progress_->Pump();
    if (lCancel) break;
    if (!ForHolds(self)) {
      Skip(1, self);
      continue;
    }
    for (TRptGroup* group : groups) group->Evaluate();
    if (IsEventAssigned("OnPreChange")) RaiseEvent("OnPreChange");
    for (int line = 1; line <= data_lines_; ++line) {
      for (size_t index = 0; index < block.size(); ++index) {
        TRptColumn* column = block[index];
        const Value value = column->DataValue(line, selves[index]);
        if (lSummary || line > column->data_lines()) continue;
        const int col = int(index) + 2;
        // A date is a date cell (an empty one leaves the cell empty), whatever the picture.
        if (value.is_date()) {
          if (const auto serial = kit::sheet::DateSerial(value.date())) {
            out.sheet->SetDate(out.row, col, *serial, out.DateFormat(col));
          }
          continue;
        }
        if (lXlsNumeric && value.is_number()) {
          const std::optional<int> shown = decimals[size_t(line - 1) * block.size() + index];
          out.sheet->SetNumber(out.row, col, Rounded(value.number(), shown), out.ColumnFormat(col));
          continue;
        }
        std::string text = column->Format(value, line);
        text.resize(xbase::TrimRightBlanks(text).size());
        if (!text.empty()) out.sheet->SetText(out.row, col, Utf8(std::move(text)), out.ColumnFormat(col));
      }
      if (!lSummary) ++out.row;
    }
    if (IsEventAssigned("OnChange")) RaiseEvent("OnChange");
    Skip(1, self);
    ++nCounter;
    if (IsEventAssigned("OnChanged")) RaiseEvent("OnChanged");
    if (!groups.empty()) {
      skip_filtered();
      for (size_t index = groups.size(); index-- > 0;) {
        if (groups[index]->Check()) end_group(groups[index]);
      }
      for (TRptGroup* group : groups) {
        if (group->lNeedStart) start_group(group);
      }
    }
  }
  for (size_t index = groups.size(); index-- > 0;) {
    if (groups[index]->Check() || groups[index]->nCounter > 0) end_group(groups[index]);
  }
  return !lCancel;
}

bool TReport::ToExcel(const std::string& cFile, bool xls_numeric) {
  if (running_) return false;
  running_ = true;
  treport_steps::OnExit not_running([this] { running_ = false; });
  lXlsNumeric = xls_numeric;
  excel_file_.clear();
  run_columns_ = columns();
  run_groups_ = groups();
  if (run_columns_.empty()) {
    End();
    return false;
  }
  std::shared_ptr<kit::XControl> parent;
  if (oParent.is_object()) parent = std::dynamic_pointer_cast<kit::XControl>(oParent.object_ref());
  if (parent == nullptr) parent = kit::XForm::MainForm();
  if (progress_ == nullptr) {
    std::weak_ptr<xbase::Object> weak = shared_from_this();
    progress_ = kit::MakeWindowProgress(parent, QStringLiteral("XA_BMP_EXCEL"), [weak] {
      if (auto report = weak.lock()) static_cast<TReport&>(*report).lCancel = true;
    }, false);
  }
  treport_steps::SendQuietly(oDataset, "SaveState");
  treport_steps::SendQuietly(oDataset, "GoTop");
  treport_steps::OnExit restore([this] {
    if (progress_ != nullptr) progress_->Close();
    treport_steps::SendQuietly(oDataset, "RestoreState");
    lXlsReport = false;
    End();
  });
  if (cFile.empty()) {
    QString reason;
    if (!kit::sheet::Opener().Available(&reason)) {
      VMSGWARNING(QStringLiteral("ERROR! Excel not available. [") + reason + QStringLiteral("]"));
      return false;
    }
  }
  lXlsReport = true;
  progress_->Open(kit::FromCp1252(cJobName));

  // The sheet is written as it is made, row after row, straight into the file: no copy of it is
  // held, however many rows the report has.
  QString reason;
  auto write = [this](const std::string& path, std::string* why) {
    kit::sheet::XlsxStream sheet;
    if (!sheet.Open(path, why)) return false;
    ExportSheet(sheet);
    return sheet.Close(why);
  };
  if (!cFile.empty()) {
    const QString path = kit::sheet::XlsxFileName(kit::NativeFileName(cFile));
    if (!kit::sheet::SaveWorkbook(write, path, &reason)) {
      progress_->Close();
      VMSGSTOP(kit::sheet::WriteFailureText(path, reason));
      return false;
    }
    excel_file_ = path.toStdString();
    return true;
  }
  const QString folder = WorkbookTempFolder();
  QString shown;
  if (!kit::sheet::ShowWorkbook(write, folder, &shown, &reason)) {
    progress_->Close();
    VMSGSTOP(kit::sheet::WriteFailureText(folder, reason));
    return false;
  }
  excel_file_ = shown.toStdString();
  return true;
}

void TReport::ExportSheet(kit::sheet::XlsxStream& sheet) {
  ExcelExport out;
  out.sheet = &sheet;
  out.last_col = int(run_columns_.size()) + 1;
  block_first_ = 1;
  block_last_ = int(run_columns_.size());

  // Column A is narrow and bold (it carries the group texts); a right-aligned column of numbers
  // is right-aligned with its picture's decimals. Every cell of a column takes its format; its
  // dates take the date format, aligned as the column's data.
  out.column_formats.assign(size_t(out.last_col), 0);
  out.date_formats.assign(size_t(out.last_col), 0);
  Format bold;
  bold.font.bold = true;
  out.column_formats[0] = out.Intern(bold);
  sheet.SetColumn(1, 0.5, out.column_formats[0]);
  int title_lines = 1;
  lTotal = false;
  for (size_t index = 0; index < run_columns_.size(); ++index) {
    auto* column = static_cast<TRptColumn*>(run_columns_[index]);
    column->nOrder = int(index) + 1;
    lTotal = lTotal || column->lTotal;
    title_lines = std::max(title_lines, column->title_lines());
    const int col = int(index) + 2;
    sheet.FitToContents(col);
    if (lXlsNumeric && VALIGNMENT(column->nAlignment) == 2) {
      const std::string picture = FirstPicture(*column);
      Format format;
      format.horizontal = HAlign::kRight;
      if (picture.find('.') != std::string::npos) {
        format.number_format = kit::sheet::ThousandsFormat(int(picture.size() - picture.find('.') - 1));
      }
      out.column_formats[size_t(col - 1)] = out.Intern(format);
      sheet.SetColumn(col, std::nullopt, out.column_formats[size_t(col - 1)]);
    }
    Format date = sheet.formats().format(out.ColumnFormat(col));
    date.number_format = kit::sheet::kDateFormat;
    if (const HAlign align = CellAlignment(VALIGNMENT(column->nAlignment)); align != HAlign::kGeneral) {
      date.horizontal = align;
    }
    out.date_formats[size_t(col - 1)] = out.Intern(date);
  }
  PutLines(out, Line(oHeader), false);
  PutLines(out, Line(oTitle), true);

  // The column titles on their grey band, one free row below the lines.
  const int band_first = ++out.row;
  for (int line = 1; line <= title_lines; ++line) {
    for (size_t index = 0; index < run_columns_.size(); ++index) {
      auto* column = static_cast<TRptColumn*>(run_columns_[index]);
      const int col = int(index) + 2;
      Format format = sheet.formats().format(out.ColumnFormat(col));
      format.font.bold = true;
      format.font.size = 8;
      format.fill = kit::sheet::RgbFromWindows(12632256);
      if (line > column->title_lines()) {
        sheet.SetBlank(band_first + line - 1, col, out.Intern(format));
        continue;
      }
      const HAlign align = CellAlignment(VHEADALIGNMENT(column->nAlignment));
      if (align != HAlign::kGeneral) format.horizontal = align;
      sheet.SetText(band_first + line - 1, col, Utf8(column->TitleText(line)), out.Intern(format));
    }
  }
  out.row = band_first + title_lines + 1;

  data_lines_ = 1;
  for (TRptColumn* column : BlockColumns()) data_lines_ = std::max(data_lines_, column->data_lines());
  if (!run_groups_.empty()) {
    while (WhileHolds() && !ForHolds()) Skip(1);
  }
  ExportRows(out);
  if (IsEventAssigned("OnEnd")) RaiseEvent("OnEnd");

  if (lTotal) {
    ++out.row;
    if (!cGrandTotal.empty()) sheet.SetText(out.row++, 1, Utf8(cGrandTotal), out.ColumnFormat(1));
    for (size_t index = 0; index < run_columns_.size(); ++index) {
      const kit::XRptColumn& column = *run_columns_[index];
      if (column.lTotal) PutTotal(out, int(index) + 2, column, column.nTotal.ToValue(), lXlsNumeric);
    }
    out.row += 2;
  }
  TRptLine* footer = Line(oFooter);
  if (footer != nullptr && oFooter.object_ref() != page_footer_.lock()) PutLines(out, footer, false);
  if (IsEventAssigned("OnPostEnd")) RaiseEvent("OnPostEnd");
  treport_steps::SendQuietly(oDataset, "RestoreState");
  oDataset = Value();
}
