/*
 * Reads a list window's grid, dataset and caption into a BrowseSource, then answers what printing
 * and export need from it: the visible columns with their types, the value each column shows in a
 * row, and a pass over every row. An array grid is read by key position from its rows. A dataset
 * grid is read on the dataset's current record, so ForEachBrowseRow moves that record under a
 * BrowseWalk, which saves the dataset's state, goes to the first record and restores the state
 * when it is destroyed. VisibleBrowseColumns calls BrowseValue to settle a computed column's type,
 * so that type depends on where the dataset stands at the time.
 */
#include "reports/browse_source.h"

#include "platform/kit/data/x_dataset.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "platform/xbase/object.h"
#include "screen/data/tdataset.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/xarraybrowse.h"
#include "screen/grids/xdbbrowse.h"

namespace {

using xbase::Value;

// The owner's member `name` as an object of type T; null when the owner lacks it, it is not
// set, it is of another kind or reading it fails.
template <class T>
std::shared_ptr<T> OwnerMember(const Value& owner, std::string_view name) {
  // An owner that is not an object, or has no such member, answers null without reading anything.
  if (!owner.is_object() || !owner.object().HasMember(name)) return nullptr;
  std::shared_ptr<T> found;
  // The read is guarded and its error handler does nothing, so a failing Get leaves `found` null
  // and the caller falls back instead of failing.
  xbase::GuardedStep(
      [&] {
        const Value member = owner.object().Get(name);
        // dynamic_pointer_cast gives null when the member holds an object of another class, which
        // sends OwnerBrowseSource to its fallback member.
        if (member.is_object()) found = std::dynamic_pointer_cast<T>(member.object_ref());
      },
      [](const xbase::ErrorRef&) {});
  return found;
}

}  // namespace

XArrayBrowse* BrowseSource::array_grid() const { return dynamic_cast<XArrayBrowse*>(grid.get()); }

XDBBrowse* BrowseSource::dataset_grid() const { return dynamic_cast<XDBBrowse*>(grid.get()); }

std::shared_ptr<TDataSet> BrowseSource::walked_dataset() const {
  XDBBrowse* browse = dataset_grid();
  if (browse == nullptr) return nullptr;
  // The owner's dataset wins over the grid's own. When both are null the result is null, and every
  // reader below then answers nil or stops at once.
  return dataset != nullptr ? dataset : browse->oDataSet();
}

std::string BrowseSource::alias() const {
  const auto walked = walked_dataset();
  const kit::XDataSet* data = walked != nullptr ? walked->data_set() : nullptr;
  return data != nullptr ? data->alias() : std::string();
}

// A caption that trims to nothing is already "" here, so it falls back to the alias.
std::string BrowseSource::name() const { return caption.empty() ? alias() : caption; }

BrowseSource OwnerBrowseSource(const Value& owner) {
  BrowseSource source;
  // When cText is missing, is not text, or fails to read, the caption stays "".
  if (owner.is_object() && owner.object().HasMember("cText")) {
    xbase::GuardedStep(
        [&] {
          const Value text = owner.object().Get("cText");
          if (text.is_text()) source.caption = std::string(xbase::TrimBlanks(text.text()));
        },
        [](const xbase::ErrorRef&) {});
  }
  source.grid = OwnerMember<kit::XBrowse>(owner, "oBrowseActive");
  if (source.grid == nullptr) source.grid = OwnerMember<kit::XBrowse>(owner, "oDBBrowse1");
  source.dataset = OwnerMember<TDataSet>(owner, "oDataSetActive");
  if (source.dataset == nullptr) source.dataset = OwnerMember<TDataSet>(owner, "oDataSet");
  return source;
}

std::vector<BrowseColumn> VisibleBrowseColumns(const BrowseSource& source) {
  std::vector<BrowseColumn> visible;
  if (source.grid == nullptr) return visible;
  XArrayBrowse* array = source.array_grid();
  // The row at key 1 is read once for all columns. With no keys it stays null, and every array
  // column keeps type 0.
  const std::vector<Value>* first_row = array != nullptr && array->KeyCount() > 0 ? array->RowOf(array->RowAtKey(1)) : nullptr;
  const auto walked = source.walked_dataset();
  kit::XDataSet* data = walked != nullptr ? walked->data_set() : nullptr;
  int position = 0;
  for (const auto& grid_column : source.grid->aCols()) {
    // The counter moves before the visibility test, so hidden columns still take a number: if the
    // second column is hidden, the third is reported with position 3.
    ++position;
    if (!grid_column->lVisible) continue;
    BrowseColumn column;
    column.column = grid_column;
    column.position = position;
    if (array != nullptr) {
      // An array-grid column that is not an XArrayBrwColumn keeps element 0. It is still marked
      // readable, but BrowseValue answers nil for it.
      if (const auto* array_column = dynamic_cast<const XArrayBrwColumn*>(grid_column.get())) {
        column.element = array_column->nArrayCol;
      }
      column.readable = true;
      // Elements count from 1. For example, element 3 of a two-element first row fails the size
      // test and keeps type 0.
      if (first_row != nullptr && column.element >= 1 && size_t(column.element) <= first_row->size()) {
        column.type = (*first_row)[size_t(column.element) - 1].TypeLetter();
      }
    } else if (const auto* field_column = dynamic_cast<const TDBBrwColumn*>(grid_column.get())) {
      column.field = field_column->cField;
      column.sheet_field = field_column->cSheetField;
      // FieldType answers 0 for a name the dataset lacks, which is what `field_type != 0` tests
      // below.
      const char field_type = data != nullptr && !column.field.empty() ? data->FieldType(column.field) : char(0);
      const bool calculated = data != nullptr && !column.field.empty() && data->CalcFieldIndex(column.field) >= 0;
      column.readable = (!grid_column->lImageValue || !grid_column->image_texts.empty()) &&
                        (field_type != 0 || calculated || grid_column->IsEventAssigned("OnGetData"));
      column.type = field_type;
      // An OnGetData handler can show something other than the field, so its probed value
      // overrides the field's type. For a dataset grid the key 1 is ignored and the current record
      // is read.
      if (column.readable && (column.type == 0 || grid_column->IsEventAssigned("OnGetData"))) {
        const Value shown = BrowseValue(source, column, 1);
        if (!shown.is_nil()) column.type = shown.TypeLetter();
      }
    }
    visible.push_back(std::move(column));
  }
  return visible;
}

Value BrowseValue(const BrowseSource& source, const BrowseColumn& column, uint64_t key) {
  // The key goes through RowAtKey, so it counts rows in the grid's shown order and filter, not the
  // array's own order.
  if (XArrayBrowse* array = source.array_grid()) {
    const std::vector<Value>* row = array->RowOf(array->RowAtKey(key));
    // A key with no row, or an element outside that row, answers nil.
    if (row == nullptr || column.element < 1 || size_t(column.element) > row->size()) return {};
    return (*row)[size_t(column.element) - 1];
  }
  const auto walked = source.walked_dataset();
  kit::XDataSet* data = walked != nullptr ? walked->data_set() : nullptr;
  // An unreadable column, or a dataset at its end, answers nil without touching the grid.
  if (data == nullptr || !column.readable || data->Eof()) return {};
  XDBBrowse* grid = source.dataset_grid();
  // If the grid shows another dataset, the column's own reading would follow the grid's record,
  // not the walked one, so the walked dataset's field is read directly. An unknown field gives
  // nil.
  if (grid == nullptr || grid->oDataSet() != walked) {
    return column.field.empty() || data->FieldType(column.field) == 0 ? Value() : data->FieldGet(column.field);
  }
  // What the cell shows: the column reads the record the walk stands on; a picture stands for
  // its text.
  Value shown;
  // An error while reading the cell is swallowed and leaves `shown` nil.
  xbase::GuardedStep([&] { shown = column.column->PrintedValue(); }, [](const xbase::ErrorRef&) {});
  return shown;
}

Value BrowseSheetValue(const BrowseSource& source, const BrowseColumn& column, uint64_t key) {
  // A sheet field only counts for a dataset grid. An array grid, or a column without one, reads
  // what the cell shows.
  if (column.sheet_field.empty() || source.dataset_grid() == nullptr) return BrowseValue(source, column, key);
  const auto walked = source.walked_dataset();
  kit::XDataSet* data = walked != nullptr ? walked->data_set() : nullptr;
  // Unlike BrowseValue, this path does not check `readable`. Only the dataset's end and the
  // field's existence are tested.
  if (data == nullptr || data->Eof() || data->FieldType(column.sheet_field) == 0) return {};
  return data->FieldGet(column.sheet_field);
}

uint64_t BrowseRowCount(const BrowseSource& source) { return source.grid != nullptr ? source.grid->KeyCount() : 0; }

void ForEachBrowseRow(const BrowseSource& source, const std::function<void(uint64_t key)>& row) {
  // Array rows are addressed by key, so the dataset is neither moved nor saved.
  if (source.array_grid() != nullptr) {
    const uint64_t rows = BrowseRowCount(source);
    for (uint64_t key = 1; key <= rows; ++key) row(key);
    return;
  }
  // The walk must live until the loop ends. It has moved the dataset to its first record and
  // restores it when this function returns.
  BrowseWalk walk(source);
  const auto walked = source.walked_dataset();
  kit::XDataSet* data = walked != nullptr ? walked->data_set() : nullptr;
  // A missing data set ends the loop before the first call. Otherwise the loop stops at the
  // dataset's end, and the keys count the records visited.
  for (uint64_t key = 1; data != nullptr && !data->Eof(); ++key) {
    row(key);
    data->Skip(1);
  }
}

BrowseWalk::BrowseWalk(const BrowseSource& source) {
  const auto walked = source.walked_dataset();
  // With nothing to walk, dataset_ stays null and the destructor restores nothing.
  if (walked == nullptr || walked->data_set() == nullptr) return;
  dataset_ = walked;
  // The state is saved before GoTop so that RestoreState can bring back the record and state the
  // dataset had before the walk.
  dataset_->SaveState(true);
  dataset_->data_set()->GoTop();
}

BrowseWalk::~BrowseWalk() {
  if (dataset_ != nullptr) dataset_->RestoreState();
}
