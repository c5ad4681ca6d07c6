/*
 * Builds TArrayReport's columns from a grid or a plain array and exposes the class to xbase.
 * Create runs the base creation, then Initialize, which chooses InitArray (an array grid, or no
 * grid and aArrayData) or InitDataBase (another grid) and then splits the columns into blocks of
 * nColsxPage. Every column's data is a block that asks the report's Element, so the report's row
 * cursor decides what each column prints. A grid column's title is read from that column each time
 * it is asked for.
 */
#include "reports/tarrayreport.h"

#include <algorithm>
#include <functional>

#include "helpers/verrormanager.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/report/report_fields.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "reports/trptcolumn.h"
#include "screen/data/tdataset.h"
#include "screen/grids/xarraybrowse.h"
#include "screen/grids/xdbbrowse.h"

namespace {

using xbase::Value;

TArrayReport& ArrayReportOf(xbase::Object& self) { return static_cast<TArrayReport&>(self); }

// A picture whose template only lays out digits (after any "@" functions).
bool NumericPicture(const std::string& picture) {
  // "@R 999" keeps "999" after the blank and counts as numeric. "@!" has no blank and leaves
  // nothing, which is not numeric. "99/99" fails because of the '/'.
  std::string shape = picture;
  if (!shape.empty() && shape.front() == '@') {
    const size_t blank = shape.find(' ');
    shape = blank == std::string::npos ? std::string() : shape.substr(blank + 1);
  }
  if (shape.find_first_of("9#") == std::string::npos) return false;
  return shape.find_first_not_of("9#,.-+$* ") == std::string::npos;
}

// A report column that prints a value not suited to its picture as the value's own text (a
// text under a number picture, or a value the picture cannot format), never as a zero.
class ArrayReportColumn final : public TRptColumn {
 public:
  // The picture is the column's aPicture entry for `line`, or empty when there is no such text
  // entry.
  std::string Format(const xbase::Value& value, int line) const override {
    std::string picture;
    if (aPicture.is_array() && line >= 1 && size_t(line) <= aPicture.array().size() &&
        aPicture.array()[size_t(line) - 1].is_text()) {
      picture = aPicture.array()[size_t(line) - 1].text();
    }
    // A text "ABC" under "999.99" prints as "ABC". Numbers and dates still go through the picture.
    if (!value.is_number() && !value.is_date() && NumericPicture(picture)) return kit::ReportText(value);
    // A picture that VTRANSFORM cannot apply falls back to the value's plain text.
    try {
      return kit::ReportText(VTRANSFORM(value, picture));
    } catch (const xbase::Error&) {
      return kit::ReportText(value);
    }
  }
};

// The block ignores its arguments and calls `answer` at each evaluation, so it gives the value
// current at that moment.
Value ConstantBlock(std::function<Value()> answer) {
  return Value::FromBlock(
      xbase::MakeNativeBlock([answer = std::move(answer)](std::span<const Value>) { return answer(); }));
}

void DebugBuildFault(const std::string& text) {
  os::DebugOutput("TArrayReport: columnas incompletas: " + os::Cp1252ToUtf8(text));
}

}  // namespace

// Both start as empty arrays, so Totalled and InitArray find arrays even when the caller sets
// neither.
TArrayReport::TArrayReport(std::shared_ptr<const xbase::ClassInfo> info) : TReport(std::move(info)) {
  aArrayData = Value::NewArray();
  aArrayTotals = Value::NewArray();
}

std::shared_ptr<const xbase::ClassInfo> TArrayReport::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TArrayReport> b("TARRAYREPORT", TReport::Class());
    kit::ValueField(b, "oDBBrowse", &TArrayReport::oDBBrowse);
    kit::BoolField(b, "lToExcel", &TArrayReport::lToExcel);
    kit::ValueField(b, "aArrayData", &TArrayReport::aArrayData, xbase::MemberType::kArray);
    kit::ValueField(b, "aArrayTotals", &TArrayReport::aArrayTotals, xbase::MemberType::kArray);
    kit::IntField(b, "nColsxPage", &TArrayReport::nColsxPage);
    // Wraps a method without arguments so that the xbase call answers the object itself, which
    // lets calls be chained.
    auto self_answer = [](void (TArrayReport::*method)()) {
      return [method](xbase::Object& self, std::span<const Value>) {
        (ArrayReportOf(self).*method)();
        return Value::FromObject(self.shared_from_this());
      };
    };
    b.Method("Create", self_answer(&TArrayReport::Create));
    b.Method("Initialize", self_answer(&TArrayReport::Initialize));
    b.Method("InitArray", self_answer(&TArrayReport::InitArray));
    b.Method("InitDataBase", self_answer(&TArrayReport::InitDataBase));
    b.Method("ArrayAddGroup", [](xbase::Object& self, std::span<const Value> args) {
      // Called without an argument, ArrayAddGroup gets nil.
      ArrayReportOf(self).ArrayAddGroup(args.empty() ? Value() : args[0]);
      return Value();
    });
    b.Method("Run", [](xbase::Object& self, std::span<const Value>) { return Value::Logical(ArrayReportOf(self).Run()); });
    return b.Build();
  }();
  return info;
}

void TArrayReport::Create() {
  TReport::Create();
  Initialize();
}

void TArrayReport::Initialize() {
  try {
    // No grid, or an array grid, goes to InitArray; any other grid goes to InitDataBase.
    if (oDBBrowse.is_nil() || ArrayGrid() != nullptr) {
      InitArray();
    } else {
      InitDataBase();
    }
  } catch (const xbase::Error& error) {
    // The error's own ERRORCATCH text is used, or what() when that is empty. Columns added before
    // the throw remain.
    std::string text = ERRORCATCH(Value::FromObject(error.ref()));
    DebugBuildFault(text.empty() ? std::string(error.what()) : text);
  } catch (const std::exception& error) {
    DebugBuildFault(error.what());
  }
  // With 7 columns and nColsxPage 3, the blocks are {1,3}, {4,6} and {7,7}. They count only the
  // columns actually built, and each Initialize replaces aPages.
  if (nColsxPage <= 0) return;
  const int count = int(columns().size());
  aPages = Value::NewArray();
  for (int first = 1; first <= count; first += nColsxPage) {
    Value block = Value::NewArray();
    block.array().push_back(Value::Integer(first));
    block.array().push_back(Value::Integer(std::min(first + nColsxPage - 1, count)));
    aPages.array().push_back(block);
  }
}

// Equality with a number in aArrayTotals: a total on position 3 needs 3 in the array, and
// positions count hidden grid columns.
bool TArrayReport::Totalled(int position) const {
  if (!aArrayTotals.is_array()) return false;
  return std::any_of(aArrayTotals.array().begin(), aArrayTotals.array().end(),
                     [position](const Value& item) { return item.is_number() && item.number() == position; });
}

std::shared_ptr<kit::XRptColumn> TArrayReport::AddReportColumn(Value title, Value data, const std::string& picture,
                                                               int alignment, int position) {
  // ArrayReportColumn is used so that values a picture cannot format print as their own text.
  auto column = AddColumn(std::make_shared<ArrayReportColumn>());
  column->aTitle = Value::NewArray();
  column->aTitle.array().push_back(std::move(title));
  column->aData = Value::NewArray();
  column->aData.array().push_back(std::move(data));
  column->aPicture = Value::NewArray();
  column->aPicture.array().push_back(Value::Text(picture));
  column->cTotalPict = picture;
  column->nAlignment = alignment;
  column->nDataFont = 2;
  column->nTitleFont = 1;
  // The total uses the same picture as the data.
  column->lTotal = Totalled(position);
  return column;
}

void TArrayReport::InitArray() {
  // The blocks hold the report weakly, so columns do not keep it alive; once it is gone they give
  // nil.
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  auto element_block = [weak](int element) {
    return ConstantBlock([weak, element] {
      auto self = weak.lock();
      return self != nullptr ? static_cast<TArrayReport&>(*self).Element(element) : Value();
    });
  };
  if (auto grid = ArrayGrid()) {
    const uint64_t rows = grid->KeyCount();
    int position = 0;
    for (const auto& grid_column : grid->aCols()) {
      ++position;
      if (!grid_column->lVisible) continue;
      auto* array_column = dynamic_cast<XArrayBrwColumn*>(grid_column.get());
      // A grid column that is not an array column gets element 0, and the row scan below skips it,
      // so its width comes from the header and picture alone.
      const int element = array_column != nullptr ? array_column->nArrayCol : 0;
      const std::string picture = kit::ToCp1252(grid_column->cPicture);
      std::weak_ptr<kit::XBrwColumn> weak_column = grid_column;
      Value title = ConstantBlock([weak_column] {
        auto source = weak_column.lock();
        return Value::Text(source != nullptr ? kit::ToCp1252(source->cHeader) : std::string());
      });
      auto column = AddReportColumn(std::move(title), element_block(element), picture, grid_column->nAlignment, position);
      // The width starts from the trimmed header and picture, and each row's trimmed text may
      // raise it. It is capped at 1000 below.
      size_t longest = std::max(xbase::TrimBlanks(kit::ToCp1252(grid_column->cHeader)).size(), xbase::TrimBlanks(picture).size());
      // A value that fails to read keeps the longest found so far.
      for (uint64_t key = 1; key <= rows; ++key) {
        const std::vector<Value>* row = grid->RowOf(grid->RowAtKey(key));
        if (row == nullptr || element < 1 || size_t(element) > row->size()) continue;
        longest = std::max(longest, xbase::TrimBlanks(kit::ReportText((*row)[size_t(element) - 1])).size());
      }
      column->nCharSize = int(std::min<size_t>(longest, 1000));
      column->nWidth = grid_column->nWidth * 6;
      static_cast<TRptColumn&>(*column).Create();
    }
    return;
  }
  // Without a grid, aArrayData must start with an array of definitions; otherwise no column is
  // built.
  if (!aArrayData.is_array() || aArrayData.array().empty() || !aArrayData.array().front().is_array()) return;
  const auto& rows = aArrayData.array();
  const auto& definitions = rows.front().array();
  for (size_t index = 0; index < definitions.size(); ++index) {
    const Value& definition = definitions[index];
    // A missing part of a definition, or a definition that is not an array, reads as nil.
    auto part = [&definition](size_t at) {
      return definition.is_array() && at < definition.array().size() ? definition.array()[at] : Value();
    };
    // A title that is not text is printed through ReportText.
    const std::string title = part(0).is_text() ? part(0).text() : kit::ReportText(part(0));
    const std::string picture = part(1).is_text() ? part(1).text() : std::string();
    // A numeric alignment is clamped into int range; anything else gives 0.
    const int alignment = part(2).is_number() ? kit::ClampedInt(part(2).number()) : 0;
    const int element = int(index + 1);
    auto column = AddReportColumn(Value::Text(title), element_block(element), picture, alignment, element);
    size_t longest = 0;
    // A column without a picture keeps nCharSize 0. With one, the width is the longest of title,
    // picture and each data row from the second on. A 5-letter title under "999.99" starts at 6.
    if (!picture.empty()) {
      longest = std::max(xbase::TrimBlanks(title).size(), xbase::TrimBlanks(picture).size());
      for (size_t row = 1; row < rows.size(); ++row) {
        if (!rows[row].is_array() || index >= rows[row].array().size()) continue;
        longest = std::max(longest, kit::ReportText(rows[row].array()[index]).size());
      }
    }
    column->nCharSize = int(std::min<size_t>(longest, 1000));
    static_cast<TRptColumn&>(*column).Create();
  }
}

void TArrayReport::InitDataBase() {
  auto grid = DataSetGrid();
  if (grid == nullptr) return;
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  int position = 0;
  for (const auto& grid_column : grid->aCols()) {
    ++position;
    if (!grid_column->lVisible) continue;
    const std::string picture = kit::ToCp1252(grid_column->cPicture);
    std::weak_ptr<kit::XBrwColumn> weak_column = grid_column;
    Value title = ConstantBlock([weak_column] {
      auto source = weak_column.lock();
      return Value::Text(source != nullptr ? kit::ToCp1252(source->cHeader) : std::string());
    });
    // The data block reads Element(position), where the position counts hidden columns, not the
    // grid column's own field.
    Value data = ConstantBlock([weak, position] {
      auto self = weak.lock();
      return self != nullptr ? static_cast<TArrayReport&>(*self).Element(position) : Value();
    });
    auto column = AddReportColumn(std::move(title), std::move(data), picture, grid_column->nAlignment, position);
    // Only the header and the picture set the width here; dataset rows are not scanned.
    column->nCharSize = int(std::max(xbase::TrimBlanks(kit::ToCp1252(grid_column->cHeader)).size(), xbase::TrimBlanks(picture).size()));
    column->nWidth = grid_column->nWidth * 6;
    static_cast<TRptColumn&>(*column).Create();
  }
}
