// The document printer's structures: columns, rows, sums and lines per row.

#include <cctype>
#include <string>

#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "printing/vprintdocs.h"
#include "printing/vtranscommand.h"

namespace {

using xbase::Value;

// The name under which SumDatas passes the current row to its expression.
constexpr std::string_view kSumRow = "VPRINTDOCS_ROW";

// The cast to unsigned char keeps isalnum defined for bytes above 127 in the operation text.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Every ":n" that starts an operand (not a message to something written before it, as in
// "oSelf:nYPos") becomes a message to the current row.
std::string RowReferences(std::string_view operation) {
  std::string text;
  text.reserve(operation.size() + 32);
  for (size_t i = 0; i < operation.size(); ++i) {
    if (operation.compare(i, 2, ":n") == 0) {
      const char before = i == 0 ? ' ' : operation[i - 1];
      // The row name goes in front of the ':', and the ':' itself is copied by the next step. For
      // example "oSelf:nYPos + :nTotal" becomes "oSelf:nYPos + VPRINTDOCS_ROW:nTotal", while a ':'
      // after a name character or a closing bracket is left alone; at the very start there is
      // nothing before it, so it always gets the row name.
      if (!IsNameChar(before) && before != ')' && before != ']' && before != '}') text += kSumRow;
    }
    text += operation[i];
  }
  return text;
}

}  // namespace

// Appends a column record with default members to the structure and answers the same object the
// structure now holds, so changes made through the result show in its column list.
VPrintDocs::Record VPrintDocs::AddCol(Structure& structure) {
  auto column = std::make_shared<kit::XStructObject>();
  kit::XStruct& record = column->record();
  // nPos is declared as text but starts as the number of its place.
  record.AddMember("nPos", 'C');
  record.members().back().value = Value::Integer(int64_t(structure.columns.size() + 1));
  record.AddMember("cHeader", 'C', 0, Value::Text(""));
  record.AddMember("cField", 'C', 0, Value::Text(""));
  record.AddMember("cFont", 'C', 0, Value::Text(""));
  record.AddMember("cStyle", 'C', 0, Value::Text(""));
  record.AddMember("cType", 'C', 0, Value::Text("C"));
  record.AddMember("nLeft", 'N', 0, Value::Integer(0));
  record.AddMember("nSize", 'N', 0, Value::Integer(0));
  record.AddMember("nWidth", 'N', 0, Value::Integer(0));
  record.AddMember("nAlign", 'N', 0, Value::Integer(0));
  record.AddMember("cPicture", 'C', 0, Value::Text(""));
  record.AddMember("nRows", 'N', 0, Value::Integer(1));
  record.AddMember("nColor", 'N', 0, Value::Integer(0));
  record.AddMember("lBlankZero", 'L', 0, Value::Logical(false));
  record.AddMember("lFix", 'L', 0, Value::Logical(true));
  record.AddMember("lTotal", 'L', 0, Value::Logical(true));
  record.AddMember("nTotal", 'N', 0, Value::Integer(0));
  record.AddMember("bWhen", 'C', 0, Value::Text(".t."));
  structure.columns.push_back(column);
  return column;
}

// Builds one row for the target from the source's columns: each column's cField becomes a member
// name, in column order, followed by lBold. A column whose cField is not text gives a member with
// an empty name. The row is appended to the target and returned.
VPrintDocs::Record VPrintDocs::AddData(size_t structure_number, size_t data_number) {
  Structure& source = structure(structure_number);
  Structure& target = structure(data_number);
  if (!target.has_row_list) {
    os::DebugOutput("ADDDATA: la estructura " + std::to_string(data_number) + " no tiene lista de partidas");
    xbase::Raise(xbase::ErrorCode::kArgument, "Structure has no rows", "ADDDATA", {Value::Number(double(data_number))},
                 1132);
  }
  // A target that is another structure and has no columns yet takes clones of the source's
  // columns, plus its titles, rows per page and line count. Once it has columns, later rows leave
  // all of these as they are.
  if (data_number != structure_number && target.columns.empty()) {
    for (const Record& column : source.columns) target.columns.push_back(column->Clone());
    target.titles = source.titles;
    target.rows_per_page = source.rows_per_page;
    target.lines = source.lines;
  }
  auto row = std::make_shared<kit::XStructObject>();
  for (const Record& column : source.columns) {
    const Value& field = column->record().Get("cField");
    row->record().AddMember(field.is_text() ? std::string_view(field.text()) : std::string_view(), ' ');
  }
  row->record().AddMember("lBold", 'L', 0, Value::Logical(false));
  target.rows.push_back(row);
  return row;
}

// A nil argument empties every structure and marks only those with an index below
// kCreatedStructures as having a row list. Any other argument empties just the structure it
// selects and leaves that structure's row-list flag as it was.
void VPrintDocs::ClearDatas(const Value& number) {
  if (number.is_nil()) {
    for (size_t i = 0; i < structures_.size(); ++i) {
      structures_[i].rows.clear();
      structures_[i].has_row_list = i < kCreatedStructures;
    }
    return;
  }
  StructureFor(number, "ClearDatas").rows.clear();
}

// The operation is compiled once and evaluated per row, with each row bound to kSumRow in one
// shared set of variables; with rows whose nTotal are 3 and 4.5, ":nTotal" gives 7.5. The error
// names the failing row 1-based, and an empty structure answers 0 without compiling the text.
double VPrintDocs::SumDatas(std::string_view operation, Structure& structure) {
  if (structure.rows.empty()) return 0;
  const xbase::Expression code = printing::CompileFormatText(RowReferences(operation));
  const xbase::EvalContext context =
      printing::FormatContext(Value::FromObject(shared_from_this()), std::make_shared<xbase::Variables>());
  double sum = 0;
  Value result;
  for (size_t i = 0; i < structure.rows.size(); ++i) {
    context.variables->Set(kSumRow, Value::FromObject(structure.rows[i]));
    code.Evaluate(context, result);
    if (!result.is_number()) {
      os::DebugOutput("SUMDATAS: la partida " + std::to_string(i + 1) + " no da un n\xFAmero con " + std::string(operation));
      xbase::Raise(xbase::ErrorCode::kArgument, "Row value is not a number", "SUMDATAS",
                   {Value::Number(double(i + 1))}, 1081);
    }
    sum += result.number();
  }
  return sum;
}

// The row height in lines is one plus one per column whose cField is exactly "CR" and whose lFix
// is not a true logical; two such columns give 3. Nothing changes when the structure has no rows
// or no columns.
void VPrintDocs::AdjustData(Structure& structure) {
  if (structure.rows.empty() || structure.columns.empty()) return;
  double lines = 1;
  for (const Record& column : structure.columns) {
    const kit::XStruct& record = column->record();
    const Value& field = record.Get("cField");
    const Value& fixed = record.Get("lFix");
    if (field.is_text() && field.text() == "CR" && !(fixed.is_logical() && fixed.logical())) ++lines;
  }
  structure.lines = lines;
}
