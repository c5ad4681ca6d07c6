#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

class TDataSet;
class XArrayBrowse;
class XDBBrowse;
namespace kit {
class XBrowse;
class XBrwColumn;
}  // namespace kit

// What the grid printing and grid export windows read from the list window that opens them: its
// grid, and the dataset whose records a dataset grid walks.
struct BrowseSource {
  std::shared_ptr<kit::XBrowse> grid;
  std::shared_ptr<TDataSet> dataset;

  // The grid as an array grid or a dataset grid; null when it is the other kind (or none).
  XArrayBrowse* array_grid() const;
  XDBBrowse* dataset_grid() const;
  // The dataset of a dataset grid: the owner's, else the grid's own; null for an array grid.
  std::shared_ptr<TDataSet> walked_dataset() const;
  // The alias of that dataset; "" for an array grid or a dataset without one.
  std::string alias() const;
  // What the output is called (its job, preview and PDF title, its sheet): the owner window's
  // caption as the user reads it, or the alias when the window has none.
  std::string name() const;

  std::string caption;  // the owner window's caption (code page 1252), trimmed; "" for none
};

// The owner's grid, dataset and caption: oBrowseActive when the owner has that member and it
// holds a grid, else oDBBrowse1; oDataSetActive when present and set, else oDataSet; its cText.
// A member that is missing, or fails to read, falls back or stays empty.
BrowseSource OwnerBrowseSource(const xbase::Value& owner);

// One visible column of the grid, in grid order, as printing and export read it.
struct BrowseColumn {
  std::shared_ptr<kit::XBrwColumn> column;
  int position = 0;    // among all the grid's columns, hidden ones counted, from 1
  int element = 0;     // an array column: the row element it shows (nArrayCol), from 1
  std::string field;   // a dataset column: its field (code page 1252); "" when it has none
  std::string sheet_field;  // a dataset column: the field a workbook takes (cSheetField); "" for none
  // The value's type letter: for an array column that of its element in the first row (0 when
  // there are no rows); for a dataset column the table field's type, or for a column that shows
  // something else (its OnGetData, a calculated field) the type of what it shows on the
  // dataset's current record (0 when it shows nothing there).
  char type = 0;
  // An array column always has data; a dataset column when it shows a value: a field of the
  // dataset, a calculated field or its own OnGetData. A column that shows a picture in place of
  // its value (lImageValue) prints the text its picture stands for (image_texts), and has none
  // to print without them.
  bool readable = false;
};
std::vector<BrowseColumn> VisibleBrowseColumns(const BrowseSource& source);

// The value the grid shows in the column: in row `key` of an array grid (key positions from 1,
// in the order and under the filter the grid shows), or in the dataset's current record for a
// dataset grid (the column's own reading: its OnGetData, calculated field or field; a column
// over another dataset than the walked one reads the walked dataset's field); nil when
// unreadable or when reading fails.
xbase::Value BrowseValue(const BrowseSource& source, const BrowseColumn& column, uint64_t key);

// What a workbook takes from the column: for a dataset column that names a sheet field, that
// field's typed value on the dataset's current record (nil at its end or when the dataset has no
// such field); otherwise BrowseValue.
xbase::Value BrowseSheetValue(const BrowseSource& source, const BrowseColumn& column, uint64_t key);

// The number of rows: an array grid's key count; for a dataset grid the grid's key count.
uint64_t BrowseRowCount(const BrowseSource& source);

// Calls `row` once per grid row, in order, with its key position (from 1): an array grid's rows,
// or a dataset grid's dataset from its first record while a BrowseWalk stands (BrowseValue reads
// the current record meanwhile).
void ForEachBrowseRow(const BrowseSource& source, const std::function<void(uint64_t key)>& row);

// Walks a dataset grid's dataset from its first record: while it lives the dataset's state is
// saved with the linked controls left behind (the grid does not follow), and it comes back, with
// the linked updates as they were, when it ends. Nothing for an array grid.
class BrowseWalk {
 public:
  explicit BrowseWalk(const BrowseSource& source);
  ~BrowseWalk();
  BrowseWalk(const BrowseWalk&) = delete;
  BrowseWalk& operator=(const BrowseWalk&) = delete;

 private:
  std::shared_ptr<TDataSet> dataset_;
};
