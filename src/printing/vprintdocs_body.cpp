// The rows of a structure: their columns, memos, pictures, special fields, totals and page breaks.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/verrormanager.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/windows_color.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "printing/script_ui.h"
#include "printing/vprintdocs.h"
#include "printing/vprintdocs_output.h"
#include "printing/vtranscommand.h"
#include "reports/tcanvas.h"

namespace {

using xbase::Value;

bool Blank(const Value& value) {
  // Numbers are never blank, so a zero still prints unless the column asks for blank zeros.
  return value.is_nil() || (value.is_text() && value.text().find_first_not_of(' ') == std::string::npos);
}

bool Is(const Value& value, std::string_view text) { return value.is_text() && value.text() == text; }

double Num(const Value& value) { return value.is_number() ? value.number() : 0; }

// The sub-code of the refusal to print a structure inside its own printing.
constexpr int kReentrySubCode = 1133;

// The line-item font of the script: font, style and size when set.
void SelectItemFont(VPrintDocs& document) {
  // One try covers all four settings: the first one that raises skips the rest, and the failure
  // only goes to the debug output.
  try {
    document.SelectFont(document.Get("oFontBody"));
    const Value font = document.Get("cFontPartidas");
    if (font.is_object() || (font.is_text() && !font.text().empty())) document.SelectFont(font);
    const Value style = document.Get("cStylePartidas");
    if (style.is_text() && !style.text().empty()) document.SetStyle(style);
    const Value size = document.Get("nSizePartidas");
    if (size.is_number() && size.number() > 0) document.SetFontSize(size);
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("VPrintDocs:PrintBody: ") + error.what());
  }
}

}  // namespace

// Each row prints its columns in order, each kind of column choosing how its value is drawn; page
// breaks come from rows_per_page, and the totals print after the last row and also after a
// reported error.
void VPrintDocs::PrintBody(Structure& structure, bool taxes) {
  const size_t number = structure.number;
  // The refusal raises before this structure is pushed, so the stack of structures being printed
  // is left as the outer call had it.
  if (std::find(printing_.begin(), printing_.end(), &structure) != printing_.end()) {
    os::DebugOutput("PrintBody: la estructura " + std::to_string(number) + " ya se est\xE1 imprimiendo");
    xbase::Raise(xbase::ErrorCode::kArgument, "Structure is being printed", "PRINTTAXS",
                 {Value::Number(double(number))}, kReentrySubCode);
  }
  printing_.push_back(&structure);
  // Pops on every way out, a raise from a nested tax structure included, so printing_ always
  // matches the calls still running.
  struct Leave {
    std::vector<const Structure*>& printing;
    ~Leave() { printing.pop_back(); }
  } leave{printing_};
  // An empty structure prints no headers, titles or totals.
  if (structure.rows.empty() || structure.columns.empty()) {
    os::DebugOutput("PrintBody: la estructura " + std::to_string(number) + " no tiene partidas o columnas");
    return;
  }
  os::DebugOutput("PrintBody: estructura " + std::to_string(number) + ", " + std::to_string(structure.rows.size()) +
                  " partidas");
  PrintHeaders(structure);
  PrintTitles(structure);
  Value first_row = structure.title(kFirstDataRow);
  // A first data row below the page would start a page for every row.
  if (first_row.is_number() && Get("nPageHeight").is_number() && first_row.number() > Number("nPageHeight")) {
    first_row = Value::Integer(100);
  }
  if (first_row.is_number()) Set("nYPos", first_row);
  // Set even when it is not a number, unlike nYPos above.
  Set("nInitDataRow", first_row);
  // Tickets never break pages here: the check below needs a positive count.
  const double per_page = ticket() ? 0 : structure.rows_per_page;
  // Only structure 1 gets the script's line-item font; the others print in whatever font is
  // current.
  if (number == 1) SelectItemFont(*this);
  TCanvas* text = text_canvas();
  // Without a text canvas, headers and titles are already out but no rows or totals print.
  if (text == nullptr) return;

  std::string field_name;
  try {
    // Statements run between the columns (conditions, templates of a new page) may add or clear
    // rows and columns: the columns are the ones laid out, and each row is held while it prints.
    const std::vector<Record> columns = structure.columns;
    // Totals restart at zero on every print of the structure.
    for (const Record& column : columns) column->record().Set("nTotal", Value::Integer(0));
    // Each column's condition is compiled once, against the safe functions.
    std::vector<xbase::Expression> conditions;
    for (const Record& column : columns) {
      const Value& when = column->record().Get("bWhen");
      // A column with no condition, or an empty one, is always shown.
      const std::string source = when.is_text() && !when.text().empty() ? when.text() : ".t.";
      conditions.push_back(printing::CompileFormatText(source));
    }
    const xbase::EvalContext context = printing::FormatContext(Value::FromObject(shared_from_this()), StatementVariables());
    // page_row counts printed lines on the page from 1; advance is how far the current row moves
    // down when it ends.
    double page_row = 1;
    double advance = 1;
    // The row count is read again on each pass, so rows added by statements are printed and rows
    // cleared by them end the loop.
    for (size_t r = 0; r < structure.rows.size(); ++r) {
      const Record row_record = structure.rows[r];
      const kit::XStruct& row = row_record->record();
      double offset = 0;
      for (size_t c = 0; c < columns.size(); ++c) {
        kit::XStruct& column = columns[c]->record();
        const Value field = column.Get("cField");
        const Value type = column.Get("cType");
        field_name = field.is_text() ? field.text() : std::string();
        // Only these markers print without reading the row; LN and OffSet read a row member of
        // that name like any field, and a missing member raises the "no Existe" box below.
        const bool marker = field_name == "CR" || field_name == "FN" || field_name == "ST" || field_name == "SZ";
        Value value;
        if (Is(type, "T")) {
          value = field;
        } else if (Is(type, "TX")) {
          value = row.Get("nImpuestos");
        } else if (!marker) {
          value = row.Get(field_name);
        }
        if (!marker && Blank(value)) continue;
        // Fixed columns never print from the body, whatever their value.
        if (column.Get("lFix").logical()) continue;
        kit::XFont& font = *canvas().font_object();
        // A row with lBold true prints its columns bold; the font's previous setting is put back
        // when the column ends or its condition hides it.
        const Value bold_before = font.Get("lBold");
        const Value& row_bold = row.Position("lBold") != 0 ? row.Get("lBold") : Value();
        const bool bold = row_bold.is_logical() && row_bold.logical();
        if (bold) font.Set("lBold", Value::Logical(true));
        // The condition reads the current row through this variable.
        context.variables->Set("VPRINTDOCS_ROW", Value::FromObject(row_record));
        const Value shown = conditions[c].Evaluate(context);
        // Only a logical false hides the column; any other result shows it.
        if (shown.is_logical() && !shown.logical()) {
          if (bold) font.Set("lBold", bold_before);
          continue;
        }
        // An OffSet column earlier in the same row shifts every later column; the offset starts at
        // 0 on each row.
        const double x = Num(column.Get("nLeft")) + offset;
        const double width = Num(column.Get("nWidth"));
        const Value picture = column.Get("cPicture");
        const std::string pic = picture.is_text() ? picture.text() : std::string();
        const bool blank_zero = column.Get("lBlankZero").logical();
        if (Is(type, "TX")) {
          Structure& taxes_structure = StructureFor(value, "PrintTaxs");
          // Printed recursively; a structure already on the printing stack raises the refusal, so
          // a tax column cannot print its own structure or one that contains it.
          PrintBody(taxes_structure, true);
          Set("nInitDataRow", taxes_structure.title(kFirstDataRow));
        } else if (field_name == "FN") {
          // For these markers the picture holds the font, the style or the size; a size that is
          // not numeric reads as 0.
          SelectFont(picture);
        } else if (field_name == "ST") {
          SetStyle(picture);
        } else if (field_name == "SZ") {
          SetFontSize(Value::Number(std::atof(pic.c_str())));
        } else if (Is(type, "M") && !Blank(value)) {
          // A memo needs an "@s" or "@S" count; the pending advance is skipped first and the lines
          // MemoOut answers become the new advance.
          int chars = VPICSCRLLNUM(pic, "@s");
          if (chars == 0) chars = VPICSCRLLNUM(pic, "@S");
          if (chars == 0) xbase::Raise(xbase::ErrorCode::kArgument, "Memo column without width", field_name);
          Skip(advance);
          page_row += 1;
          const std::string memo = value.is_text() ? value.text() : xbase::TextForm(value);
          advance = MemoOut(Value::Number(x), memo, {}, {}, chars, Value::Logical(true), true, false, true);
        } else if (Is(type, "I")) {
          Skip(1);
          const Value folder = OptionalSetting("DIR_Imagenes");
          printing::ImgPaint(*this, (folder.is_text() ? folder.text() : std::string()) + xbase::TextForm(value),
                             Value::Number(x), Get("nYPos"), column.Get("nAlign"), column.Get("nSize"), false, true);
          SetNumber("nYPos", Number("nYPos") - Number("nHeightRow"));
        } else if (Is(type, "R")) {
          const double top = Number("nYPos");
          const QRectF box(QPointF(x, top), QPointF(x + Num(column.Get("nSize")),
                                                    top + Num(column.Get("nRows")) * Number("nHeightRow")));
          canvas().DrawRichEdit(box, xbase::TextForm(value), kit::ColorFromWindows(Number("nColorDefault")));
        } else if (field_name == "CR") {
          Skip(advance);
          page_row += advance;
          advance = 1;
        } else if (field_name == "LN") {
          printing::Rule(*this, Number("nYPos"), 1);
        } else if (field_name == "OffSet") {
          offset = Num(value);
        } else if (value.is_number()) {
          // Numbers are always right aligned, and the column keeps that alignment for later rows.
          column.Set("nAlign", Value::Integer(2));
          if (column.Get("lTotal").logical()) {
            column.Set("nTotal", Value::Number(column.Get("nTotal").number() + value.number(), 2));
          }
          // With lBlankZero a zero prints as empty text but is still added to the total.
          const Value out = blank_zero && value.number() == 0 ? Value::Text("") : FormatColumnValue(value, picture);
          printing::TextIn(*this, x, out, width, 2);
          SetNumber("nCurrCol", x + width);
          advance = std::max(advance, 1.0);
        } else if (!pic.empty()) {
          int memo_chars = VPICSCRLLNUM(pic, "@s");
          std::string format = pic;
          // The wrap count is cut out of the format, digits included, before formatting, and used
          // as the memo width instead.
          if (memo_chars > 0) {
            const size_t at = format.find("@s");
            size_t end = at + 2;
            while (end < format.size() && std::isdigit(static_cast<unsigned char>(format[end]))) ++end;
            format.erase(at, end - at);
          }
          Value out = FormatColumnValue(value, Value::Text(format));
          if (out.is_text() && type.is_text() && type.text() == "M") out = Value::Text(xbase::TextForm(out));
          if (memo_chars > 0 && value.is_text()) {
            const double rows = MemoOut(Value::Number(x), out.text(), {}, {}, memo_chars, Value::Logical(true), true,
                                        false, true);
            // Wrapped text takes 12% more than its line count: 3 lines advance 3.36.
            advance = rows * 1.12;
          } else {
            printing::TextIn(*this, x, out, width, int(Num(column.Get("nAlign"))));
            SetNumber("nCurrCol", x + width);
          }
        } else {
          // Without a picture the value fills a box nRows rows high in the column's alignment; the
          // canvas alignment is restored and the row moves down at least 1.3 lines.
          const double top = Number("nYPos");
          const int alignment = canvas().text_alignment();
          canvas().SetTextAlignment(int(Num(column.Get("nAlign"))));
          Value rect = Value::NewArray();
          rect.array() = {Value::Number(x), Value::Number(top), Value::Number(x + width),
                          Value::Number(top + Num(column.Get("nRows")) * Number("nHeightRow"))};
          text->TextRect(std::vector<Value>{rect, Value::Text(xbase::TextForm(value)), Get("nColorDefault")});
          canvas().SetTextAlignment(alignment);
          SetNumber("nCurrCol", x + width);
          advance = std::max(advance, 1.3);
        }
        if (bold) font.Set("lBold", bold_before);
      }
      // The row's largest advance moves the page down once all its columns are out.
      Skip(advance);
      page_row += advance;
      advance = 1;
      // With 50 rows per page and one line per row, page_row reaches 51 after the 50th row and the
      // page breaks before the 51st; no break follows the last row.
      if (per_page > 0 && page_row > per_page && r + 1 < structure.rows.size()) {
        canvas().SetTextAlignment(0);
        printing::Rule(*this, Number("nYPos"), 2);
        NextPageBody();
        // The new page restarts at the structure's first data row when it has one.
        if (structure.title(kFirstDataRow).is_number()) Set("nYPos", structure.title(kFirstDataRow));
        page_row = 1;
        // The base line-item font too: the header of the new page left the standard one selected.
        if (number == 1) SelectItemFont(*this);
        canvas().SetTextAlignment(0);
      }
    }
  } catch (const xbase::Error& error) {
    const std::string text = ERRORCATCH(Value::FromObject(error.ref()));
    os::DebugOutput(text);
    const bool reentry = error.object().sub_code == kReentrySubCode;
    // The first refusal in a document shows the box like any error; later ones only print the
    // totals.
    if (reentry && std::exchange(reentry_said_, true)) {
      PrintTotals(structure);
      return;
    }
    ui().Info(text + "\r\n" + field_name + " no Existe.\r\nCorrija su archivo Formato y reintente.", "");
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("PrintBody: ") + error.what());
    ui().Info(std::string(error.what()) + "\r\n" + field_name + " no Existe.\r\nCorrija su archivo Formato y reintente.",
              "");
  }
  (void)taxes;
  // Reached after the rows and after a reported error, so totals print in both cases.
  PrintTotals(structure);
}
