/*
 * Prints or exports a report whose rows come from an array browse, a dataset browse or the
 * aArrayData array, whichever is present. Run picks the source and installs bWhile and bSkip
 * blocks that walk it: a 1-based cursor_ for arrays, or the dataset's own record pointer between
 * SaveState and RestoreState. Element reads one cell of the current row, and ArrayAddGroup builds
 * group blocks that call it. BlockChanging rewinds the walk to its first row or record so each
 * pass starts from the same place. Blocks hold weak pointers, so they never keep the report or
 * dataset alive.
 */
#include <functional>
#include <memory>

#include "helpers/vtoolsnumber.h"
#include "platform/kit/data/x_dataset.h"
#include "platform/kit/report/report_fields.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "reports/tarrayreport.h"
#include "reports/trptgroup.h"
#include "screen/data/tdataset.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/xarraybrowse.h"
#include "screen/grids/xdbbrowse.h"

namespace {

using xbase::Value;

// Wraps a C++ callable as an xbase block value, so bWhile, bSkip and group blocks can be
// implemented natively.
Value NativeBlock(std::function<Value(std::span<const Value>)> body) {
  return Value::FromBlock(xbase::MakeNativeBlock(std::move(body)));
}

// Step count of a skip call, taken from its second argument and truncated to an integer. A missing
// or non-numeric argument gives 1, so Skip() moves one row.
int64_t StepOf(std::span<const Value> args) {
  return args.size() > 1 && args[1].is_number() ? int64_t(args[1].number()) : 1;
}

}  // namespace

// Edit picture chosen by the value's type: numbers get a computed numeric picture, dates, logicals
// and every other type a fixed one.
std::string GETPICTURE(const Value& xValue) {
  if (xValue.is_number()) return VGETNUMPICTURE(xValue);
  if (xValue.is_date()) return "99-99-9999";
  if (xValue.is_logical()) return "!";
  return "@X";
}

// Answers the browse as an array grid, or null when oDBBrowse is not an object of that type.
std::shared_ptr<XArrayBrowse> TArrayReport::ArrayGrid() const {
  return oDBBrowse.is_object() ? std::dynamic_pointer_cast<XArrayBrowse>(oDBBrowse.object_ref()) : nullptr;
}

std::shared_ptr<XDBBrowse> TArrayReport::DataSetGrid() const {
  return oDBBrowse.is_object() ? std::dynamic_pointer_cast<XDBBrowse>(oDBBrowse.object_ref()) : nullptr;
}

// Looks for the dataset in this order: the one set explicitly, the parent's oDataSet member when
// it holds a TDataSet, then the dataset grid's own. Answers null when none gives one.
std::shared_ptr<TDataSet> TArrayReport::SourceDataSet() const {
  if (source_dataset_ != nullptr) return source_dataset_;
  if (oParent.is_object() && oParent.object().HasMember("oDataSet")) {
    const Value owned = oParent.object().Get("oDataSet");
    if (owned.is_object()) {
      if (auto dataset = std::dynamic_pointer_cast<TDataSet>(owned.object_ref())) return dataset;
    }
  }
  auto grid = DataSetGrid();
  return grid != nullptr ? grid->oDataSet() : nullptr;
}

// An array grid counts its keys; otherwise the count is the length of aArrayData, and 0 when that
// is not an array.
uint64_t TArrayReport::RowCount() const {
  if (auto grid = ArrayGrid()) return grid->KeyCount();
  return aArrayData.is_array() ? aArrayData.array().size() : 0;
}

// Column is 1-based, so column 1 reads element 0. Out-of-range columns, missing rows and columns
// below 1 give nil rather than an error.
Value TArrayReport::Element(int column) const {
  if (column < 1) return {};
  if (auto grid = ArrayGrid()) {
    const std::vector<Value>* row = grid->RowOf(grid->RowAtKey(cursor_));
    return row != nullptr && size_t(column) <= row->size() ? (*row)[size_t(column) - 1] : Value();
  }
  if (auto grid = DataSetGrid()) {
    // During a dataset walk the walked dataset is read; otherwise the source dataset is read.
    auto dataset = walked_.lock();
    if (dataset == nullptr) dataset = SourceDataSet();
    if (dataset == nullptr || size_t(column) > grid->aCols().size()) return {};
    const auto& grid_column = grid->aCols()[size_t(column) - 1];
    // Uses the column's printed value only when the walked dataset is the grid's own and not at
    // end of file. An error while computing it is swallowed, leaving nil.
    if (dataset == grid->oDataSet() && dataset->data_set() != nullptr && !dataset->data_set()->Eof()) {
      // What the cell shows (its OnGetData, calculated field or field) on the walked record; a
      // picture the text it stands for.
      Value shown;
      xbase::GuardedStep([&] { shown = grid_column->PrintedValue(); }, [](const xbase::ErrorRef&) {});
      return shown;
    }
    // Image columns have no printable value; other columns fall back to reading the field named by
    // cField.
    if (grid_column->lImageValue) return {};
    const auto* field_column = dynamic_cast<const TDBBrwColumn*>(grid_column.get());
    if (field_column == nullptr || field_column->cField.empty()) return {};
    return dataset->Get(field_column->cField);
  }
  // Plain array path: cursor_ is a 1-based row index into aArrayData, and each row must itself be
  // an array.
  if (!aArrayData.is_array() || cursor_ < 1 || cursor_ > aArrayData.array().size()) return {};
  const Value& row = aArrayData.array()[size_t(cursor_) - 1];
  return row.is_array() && size_t(column) <= row.array().size() ? row.array()[size_t(column) - 1] : Value();
}

// Each entry of aGroups is {nColumn, [title]}. Entries that are not arrays, are empty or lack a
// numeric column are skipped.
void TArrayReport::ArrayAddGroup(const Value& aGroups) {
  if (!aGroups.is_array()) return;
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  for (const Value& entry : aGroups.array()) {
    if (!entry.is_array() || entry.array().empty() || !entry.array()[0].is_number()) continue;
    const int column = kit::ClampedInt(entry.array()[0].number());
    const Value title = entry.array().size() > 1 ? entry.array()[1] : Value();
    auto group = std::static_pointer_cast<TRptGroup>(AddGroup());
    // The group key is the cell of the given column on the current row. A weak reference keeps the
    // block from holding the report alive; if the report is gone, the key is nil.
    group->bGroup = NativeBlock([weak, column](std::span<const Value>) {
      auto self = weak.lock();
      return self != nullptr ? static_cast<TArrayReport&>(*self).Element(column) : Value();
    });
    // Header and footer share one block: the title is evaluated with the block's first argument
    // through kit::EvalWith and turned into report text.
    const Value text = NativeBlock([title](std::span<const Value> args) {
      return Value::Text(kit::ReportText(kit::EvalWith(title, args.empty() ? Value() : args[0])));
    });
    group->bHeader = text;
    group->bFooter = text;
    // Create runs only after all three blocks are set.
    group->Create();
  }
}

// Rewinds the walk before another block of the report: a walked dataset goes back to the record
// where the walk began; otherwise the cursor returns to the first row.
void TArrayReport::BlockChanging(int /*block*/) {
  if (auto dataset = walked_.lock()) {
    if (kit::XDataSet* data = dataset->data_set()) data->GoTo(first_record_);
    return;
  }
  cursor_ = first_row_;
}

bool TArrayReport::RunOverDataSet() {
  auto dataset = SourceDataSet();
  kit::XDataSet* data = dataset != nullptr ? dataset->data_set() : nullptr;
  // Without an underlying dataset, bWhile is false from the start, so the report runs with no
  // rows.
  if (data == nullptr) {
    bWhile = Value::Logical(false);
    return Export();
  }
  // The owner's grid does not follow the walk; the dataset comes back where it stood.
  dataset->SaveState(true);
  // Element and BlockChanging use walked_ to recognise a dataset walk. It is reset after Export,
  // so later calls read the source dataset again.
  walked_ = dataset;
  // The walk starts at the current record, not the first. Records before it are not printed, and
  // BlockChanging returns here.
  first_record_ = data->RecNo();
  std::weak_ptr<TDataSet> weak = dataset;
  bWhile = NativeBlock([weak](std::span<const Value>) {
    auto source = weak.lock();
    return Value::Logical(source != nullptr && source->data_set() != nullptr && !source->data_set()->Eof());
  });
  bSkip = NativeBlock([weak](std::span<const Value> args) {
    auto source = weak.lock();
    if (source != nullptr && source->data_set() != nullptr) source->data_set()->Skip(StepOf(args));
    return Value();
  });
  // The dataset state is restored after Export whatever it answers.
  const bool answer = Export();
  dataset->RestoreState();
  walked_.reset();
  return answer;
}

// Sends the report to Excel when lToExcel is set; otherwise prints it through the base report.
bool TArrayReport::Export() { return lToExcel ? ToExcel(excel_target) : TReport::Run(); }

bool TArrayReport::Run() {
  nTitleDnLine = 3;
  // A dataset grid is walked through its dataset. An object that also casts to an array grid takes
  // the array path instead.
  if (DataSetGrid() != nullptr && ArrayGrid() == nullptr) return RunOverDataSet();
  // An array grid is walked from key 1. aArrayData is walked from its second row, so its first row
  // is never printed as data. Example: four rows print rows 2, 3 and 4, and bWhile fails at 5.
  first_row_ = cursor_ = ArrayGrid() != nullptr ? 1 : 2;
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  bWhile = NativeBlock([weak](std::span<const Value>) {
    auto self = weak.lock();
    if (self == nullptr) return Value::Logical(false);
    auto& report = static_cast<TArrayReport&>(*self);
    return Value::Logical(report.cursor_ <= report.RowCount());
  });
  bSkip = NativeBlock([weak](std::span<const Value> args) {
    if (auto self = weak.lock()) {
      auto& report = static_cast<TArrayReport&>(*self);
      // Moves the cursor by the step, clamped so it never goes below 0.
      report.cursor_ = uint64_t(std::max<int64_t>(0, int64_t(report.cursor_) + StepOf(args)));
    }
    return Value();
  });
  return Export();
}

// Makes GETPICTURE (one argument, kSafe) and TARRAYREPORT (no arguments, kFullOnly, a new report
// each call) callable from xbase code.
void RegisterArrayReport() {
  xbase::RegisterFunction("GETPICTURE", 1, xbase::Safety::kSafe,
                          [](xbase::Call& call) { call.result() = Value::Text(GETPICTURE(call.arg(0))); });
  xbase::RegisterFunction("TARRAYREPORT", 0, xbase::Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<TArrayReport>()); });
}
