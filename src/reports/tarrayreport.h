#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "reports/treport.h"

class XArrayBrowse;
class XDBBrowse;
class TDataSet;

// A default picture for a value: "@X" for text and anything unknown, the number's own shape for
// a number (VGETNUMPICTURE), "99-99-9999" for a date, "!" for a logical.
std::string GETPICTURE(const xbase::Value& xValue);

// A column report over what a grid shows: one column per visible grid column (header, picture,
// alignment, width), over the rows of an array grid (those its filter bar keeps, in its order,
// read where they are), of a plain array (aArrayData: row 1 the definitions {title, picture,
// alignment}, data from row 2), or of the owner window's dataset for a dataset grid (walked from
// the record where it stands; every block starts there again and the dataset's state comes back
// after the run). Totals per column from aArrayTotals, groups on row elements (ArrayAddGroup),
// blocks of nColsxPage columns. Columns are built widget-free, from the grid objects' members.
//
// xbase members: oDBBrowse (the grid), lToExcel (.F.), aArrayData ({}), aArrayTotals ({}),
// nColsxPage (0). Methods Create, Initialize, InitArray, InitDataBase, ArrayAddGroup(aGroups),
// Run. aArrayTotals and nColsxPage act when set before Create, which builds the columns.
class TArrayReport : public TReport {
 public:
  explicit TArrayReport(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The report's own creation, then Initialize.
  void Create();
  // Builds the columns (InitArray for an array grid or none, InitDataBase for another grid); a
  // failure keeps the columns built so far and goes to the debug output. Then the blocks.
  void Initialize();
  void InitArray();
  void InitDataBase();
  // Each entry {column number, title callable}: a group on that element of the current row,
  // headed and footed by the callable's answer (called with the group).
  void ArrayAddGroup(const xbase::Value& aGroups);
  // Prints or previews the report, or with lToExcel sends it to a workbook shown in the
  // desktop's spreadsheet program (ToExcel), then releases it.
  bool Run();

  // The row cursor: the current row (from 1 over a grid's rows, from 2 over aArrayData) and
  // the element `column` (1-based) of the current row; nil outside the rows.
  uint64_t current_row() const { return cursor_; }
  xbase::Value Element(int column) const;
  // The dataset a dataset grid's rows come from, in place of the owner window's oDataSet.
  void SetDataSet(std::shared_ptr<TDataSet> dataset) { source_dataset_ = std::move(dataset); }

  xbase::Value oDBBrowse;
  bool lToExcel = false;
  // With lToExcel, the file Run writes the workbook to instead of showing it (empty: shown in
  // the desktop's program, see TReport::ToExcel).
  std::string excel_target;
  xbase::Value aArrayData, aArrayTotals;
  int nColsxPage = 0;

 protected:
  void BlockChanging(int block) override;

 private:
  std::shared_ptr<XArrayBrowse> ArrayGrid() const;
  std::shared_ptr<XDBBrowse> DataSetGrid() const;
  // The owner window's oDataSet (the grid's own when the owner has none).
  std::shared_ptr<TDataSet> SourceDataSet() const;
  uint64_t RowCount() const;
  // Whether column position `position` (1-based, hidden columns counted) takes a total.
  bool Totalled(int position) const;
  // A report column with a title block, a data block, its picture and alignment.
  std::shared_ptr<kit::XRptColumn> AddReportColumn(xbase::Value title, xbase::Value data, const std::string& picture,
                                                   int alignment, int position);
  bool RunOverDataSet();
  // The run itself: ToExcel with lToExcel, else the report's Run.
  bool Export();

  uint64_t cursor_ = 1, first_row_ = 1;
  uint32_t first_record_ = 0;
  std::weak_ptr<TDataSet> walked_;
  std::shared_ptr<TDataSet> source_dataset_;
};

// Registers GETPICTURE (safe) and TARRAYREPORT (full registry only).
void RegisterArrayReport();
