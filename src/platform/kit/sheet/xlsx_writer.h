#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/sheet/workbook.h"

namespace kit::sheet {

// Writes the workbook as an .xlsx file at `path` (native, UTF-8), replacing what is there:
// every sheet with its typed cells (text always as text), formulas, formats, column widths and
// formats, row heights, merged areas and frozen panes; the active sheet stays active. False with
// the reason (Spanish) when it cannot; a half-written file may then remain at `path` (callers
// write under a temporary name, see SaveWorkbook).
bool WriteXlsx(const Workbook& book, const std::string& path, std::string* reason);

// One sheet written straight into an .xlsx file, in libxlsxwriter's constant-memory mode: only
// the row being written is held (texts go inline, with no table of shared strings), so memory
// stays flat however many rows go out. Rows go in ascending order: a cell of a row above the one
// being written is refused, and Close reports it. A merged area is given at its first row, before
// any cell of a row below it. Column widths and formats may be set at any time before Close.
//
// Formats are interned in formats(), a workbook that holds no sheet; a cell takes exactly the
// format it is given (its column's format does not pass to it). A column marked with
// FitToContents gets, at Close, the width Sheet::AutoFit would give it from the cells written in
// it from then on (merged areas not measured).
class XlsxStream {
 public:
  XlsxStream();
  // Without Close the file is closed as it stands.
  ~XlsxStream();
  XlsxStream(const XlsxStream&) = delete;
  XlsxStream& operator=(const XlsxStream&) = delete;

  // Creates the file at `path` (native, UTF-8) with one sheet; false with the reason (Spanish).
  bool Open(const std::string& path, std::string* reason);
  Workbook& formats() { return formats_; }

  void SetColumn(int col, std::optional<double> width, uint32_t format);
  void FitToContents(int col);
  void SetText(int row, int col, const std::string& text, uint32_t format = 0);
  void SetNumber(int row, int col, double number, uint32_t format = 0);
  // A date cell of `serial` (DateSerial); a format without a number format of its own shows it
  // by kDateFormat.
  void SetDate(int row, int col, double serial, uint32_t format = 0);
  // A cell with a format and no value.
  void SetBlank(int row, int col, uint32_t format);
  // Merges `area`; its first cell takes `text` and every cell `format`.
  void Merge(const Area& area, const std::string& text, uint32_t format);
  // Merges `area`; its first cell takes the date of `serial` (as SetDate) and every cell `format`.
  void MergeDate(const Area& area, double serial, uint32_t format);
  // Writes what is left and closes the file; false with the reason when anything was refused on
  // the way or the file could not be finished.
  bool Close(std::string* reason);

 private:
  struct Writer;
  bool Fitted(int col) const { return col >= 1 && size_t(col) <= fitted_.size() && fitted_[size_t(col - 1)] != 0; }
  void Measure(int col, size_t length);
  // The characters `number` shows with under `format`.
  size_t NumberLength(double number, uint32_t format) const;

  Workbook formats_;
  std::unique_ptr<Writer> writer_;
  std::map<int, std::optional<double>> column_widths_;
  std::map<int, uint32_t> column_formats_;
  // Per column: whether it is fitted, and the longest line written in it (nullopt: none yet).
  std::vector<char> fitted_;
  std::vector<std::optional<size_t>> longest_;
  std::string cut_;
};

}  // namespace kit::sheet
