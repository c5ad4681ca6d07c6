#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/xbase/value.h"
#include "screen/grids/tbrowse.h"
#include "screen/grids/tbrwcolumn.h"

class XArrayBrowse;

// A column of an array grid: element nArrayCol (1-based) of each row.
class XArrayBrwColumn : public TBrwColumn {
 public:
  explicit XArrayBrwColumn(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  int nArrayCol = 0;

  XArrayBrowse* grid() const;
  // The element of the current row (OnGetData's answer when the column has no element).
  xbase::Value GetValue() override;
  // The typed text, read as the type the element holds (a number, a date, a logical, else a
  // text), replaces the element. Refused with the reason when it does not read.
  bool PutValue(const QString& text, QString* reason) override;
  // Reads a typed text as the type of `like`; nothing with the reason when it does not read.
  std::optional<xbase::Value> ReadText(const QString& text, const xbase::Value& like, QString* reason) const;
  // Raises OnHeaderClick; unless it answers .F., a grid with lAutoOrder sorts its rows by the
  // column. Answers the event's answer.
  xbase::Value HeaderClick(int x, int y) override;
};

// The kit's grid over an array of rows (aArrayData, each row a list of values). Bookmarks are
// row numbers (1-based); nArrayAt is the current row (0 with no rows). The filter bar keeps the
// rows whose cell texts hold the typed texts (any case), every column's condition joined with
// "and"; typed text is never read as an expression. A header click with lAutoOrder sorts the rows
// stably by the column, ascending, then descending on the next click.
//
// The rows are the caller's to change; after changing their number or order call Refresh.
class XArrayBrowse : public TBrowse {
 public:
  using Rows = std::vector<std::vector<xbase::Value>>;

  explicit XArrayBrowse(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  Rows aArrayData;
  uint64_t nArrayAt = 0;
  bool lAutoOrder = false;

  // Takes `rows` and goes to the first; a grid without columns gets one per element of the first
  // row, headed by `heads` where given.
  void SetArray(Rows rows, const std::vector<QString>& heads = {});
  // The row (1-based), null outside the rows.
  std::vector<xbase::Value>* RowOf(uint64_t row);

  // --- Primitives: positions in the rows the filter keeps ---
  void MoveTop() override;
  void MoveBottom() override;
  int64_t Skip(int64_t count = 1) override;
  bool IsBof() override;
  bool IsEof() override;
  uint64_t KeyNo(std::optional<uint64_t> position = {}) override;
  uint64_t KeyCount() override;
  uint32_t BookMark(std::optional<uint32_t> bookmark = {}) override;

  // --- Moves the user makes; the grid follows ---
  void GoTop() override;
  void GoBottom() override;
  int64_t GoUp() override;
  int64_t GoDown(bool keyboard = false) override;
  int64_t GoPageUp(int lines = 0) override;
  int64_t GoPageDown(int lines = 0) override;
  // Goes to key position `position`, keeping the screen row where it can.
  void Goto(uint64_t position);

  // Sorts the rows by the column: ascending when it was not sorted ascending, else descending.
  void SortBy(XArrayBrwColumn& column);
  void SetFilter(int trigger) override;
  // Whether the filter bar holds rows back.
  bool filtered() const { return filtered_; }

 protected:
  std::shared_ptr<kit::XBrwColumn> NewColumn() override;

 private:
  void Follow(int64_t asked, int64_t moved);
  // Rows kept by the filter (0-based row indexes, ascending); empty with no filter.
  std::vector<uint32_t> kept_;
  bool filtered_ = false;
  uint64_t key_ = 0;  // key position of nArrayAt (0 none)
};
