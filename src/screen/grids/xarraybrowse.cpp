/*
 * Grid over an in-memory table of Value rows. XArrayBrowse keeps aArrayData, the 1-based current
 * key key_, and nArrayAt, the 1-based row in aArrayData. While a filter is active, kept_ holds the
 * 0-based indexes of matching rows in ascending order, and keys count over kept_ instead of all
 * rows. Every move goes through KeyNo, which keeps key_ and nArrayAt in step; GoTop, Follow and
 * Goto then update nKeyNo and the selection, raise the change and sync the view. XArrayBrwColumn
 * reads and writes cell nArrayCol (1-based) of row nArrayAt, and a header click on it can sort the
 * table.
 */
#include "screen/grids/xarraybrowse.h"

#include <algorithm>
#include <numeric>

#include <QFontMetrics>
#include <QTableView>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/picture_mask.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/cell_value.h"
#include "platform/kit/grid/x_header.h"
#include "platform/xbase/dates.h"

using xbase::Value;

namespace {

// The number of leading rows measured when sizing new columns.
constexpr size_t kMeasuredRows = 100;

// The order of two cells: by type first (so mixed columns group), then by value.
int Compare(const Value& a, const Value& b) {
  // Cells of different types are ordered by TypeLetter, so a mixed column groups by type before
  // comparing values.
  if (a.type() != b.type()) return a.TypeLetter() < b.TypeLetter() ? -1 : 1;
  switch (a.type()) {
    case xbase::Type::kNumber:
      return a.number() < b.number() ? -1 : (b.number() < a.number() ? 1 : 0);
    case xbase::Type::kText:
      // A byte-wise, case-sensitive comparison of the stored texts.
      return a.text().compare(b.text());
    case xbase::Type::kDate:
      return a.date() < b.date() ? -1 : (b.date() < a.date() ? 1 : 0);
    case xbase::Type::kLogical:
      return int(a.logical()) - int(b.logical());
    default:
      return 0;
  }
}

}  // namespace

// --- XArrayBrwColumn ---

XArrayBrwColumn::XArrayBrwColumn(std::shared_ptr<const xbase::ClassInfo> info) : TBrwColumn(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XArrayBrwColumn::Class() {
  static const auto info = xbase::ClassBuilder<XArrayBrwColumn>("XARRAYBRWCOLUMN", TBrwColumn::Class()).Build();
  return info;
}

XArrayBrowse* XArrayBrwColumn::grid() const { return dynamic_cast<XArrayBrowse*>(browse()); }

Value XArrayBrwColumn::GetValue() {
  XArrayBrowse* owner = grid();
  // A column with nArrayCol below 1 is not bound to an array cell and falls back to the base
  // column.
  if (owner == nullptr || nArrayCol < 1) return XBrwColumn::GetValue();
  const std::vector<Value>* row = owner->RowOf(owner->nArrayAt);
  // A row shorter than nArrayCol reads as nil.
  if (row == nullptr || size_t(nArrayCol) > row->size()) return {};
  return (*row)[size_t(nArrayCol) - 1];
}

std::optional<Value> XArrayBrwColumn::ReadText(const QString& text, const Value& like, QString* reason) const {
  // The text is parsed as the type the cell already holds, using the column's picture.
  return kit::CellValueFromText(text, like.type(), cPicture, reason);
}

bool XArrayBrwColumn::PutValue(const QString& text, QString* reason) {
  XArrayBrowse* owner = grid();
  std::vector<Value>* row = owner != nullptr ? owner->RowOf(owner->nArrayAt) : nullptr;
  if (row == nullptr || nArrayCol < 1) return XBrwColumn::PutValue(text, reason);
  // A missing cell gives a nil Value, so its type is passed to ReadText.
  const Value like = size_t(nArrayCol) <= row->size() ? (*row)[size_t(nArrayCol) - 1] : Value();
  std::optional<Value> read = ReadText(text, like, reason);
  if (!read) return false;
  // Short rows grow with nil cells: writing column 4 into a 2-cell row makes 4 cells, with cell 3
  // nil.
  if (row->size() < size_t(nArrayCol)) row->resize(size_t(nArrayCol));
  (*row)[size_t(nArrayCol) - 1] = *read;
  return true;
}

Value XArrayBrwColumn::HeaderClick(int x, int y) {
  const Value answer = XBrwColumn::HeaderClick(x, y);
  // A base click answering logical false cancels the automatic sort.
  if (answer.is_logical() && !answer.logical()) return answer;
  XArrayBrowse* owner = grid();
  if (owner != nullptr && owner->lAutoOrder) owner->SortBy(*this);
  return answer;
}

// --- XArrayBrowse ---

XArrayBrowse::XArrayBrowse(std::shared_ptr<const xbase::ClassInfo> info) : TBrowse(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XArrayBrowse::Class() {
  static const auto info = xbase::ClassBuilder<XArrayBrowse>("XARRAYBROWSE", TBrowse::Class()).Build();
  return info;
}

std::shared_ptr<kit::XBrwColumn> XArrayBrowse::NewColumn() { return std::make_shared<XArrayBrwColumn>(); }

void XArrayBrowse::SetArray(Rows rows, const std::vector<QString>& heads) {
  aArrayData = std::move(rows);
  // The old kept_ indexes referred to the previous rows, so the filter is cleared, not applied to
  // the new data.
  kept_.clear();
  filtered_ = false;
  // Columns are made only for a grid that has none, one per cell of the first row; later calls
  // keep the existing columns.
  if (aCols().empty() && !aArrayData.empty()) {
    const std::vector<Value>& first = aArrayData.front();
    for (size_t i = 0; i < first.size(); ++i) {
      std::shared_ptr<kit::XBrwColumn> column = NewColumn();
      if (auto* array_column = dynamic_cast<XArrayBrwColumn*>(column.get())) array_column->nArrayCol = int(i) + 1;
      if (i < heads.size()) column->cHeader = heads[i];
      if (first[i].is_number()) column->nAlignment = kit::XBrwColumn::kRight;
      if (widget() != nullptr) {
        // Wide enough for the header and the first rows.
        const QFontMetrics metrics(widget()->font());
        // Widths are the header text plus 16 pixels, or the widest of the first 100 displayed
        // cells, plus a further 12.
        int widest = metrics.horizontalAdvance(column->cHeader) + 16;
        for (size_t row = 0; row < std::min<size_t>(aArrayData.size(), kMeasuredRows); ++row) {
          if (i < aArrayData[row].size()) {
            widest = std::max(widest, metrics.horizontalAdvance(column->DisplayText(aArrayData[row][i])));
          }
        }
        column->nWidth = widest + 12;
      }
      AddCol(column, false);
    }
    UpdateColumns();
  }
  MoveTop();
  nRowSel = 1;
  Refresh(true);
}

std::vector<Value>* XArrayBrowse::RowOf(uint64_t row) {
  // Row is 1-based; 0 or past the end gives null.
  return row >= 1 && row <= aArrayData.size() ? &aArrayData[size_t(row) - 1] : nullptr;
}

uint64_t XArrayBrowse::RowAtKey(uint64_t key) const {
  if (key == 0) return 0;
  // With kept_ {0,4,7}, key 2 maps to row 5; a key past the kept rows gives 0.
  if (filtered_) return key <= kept_.size() ? uint64_t(kept_[size_t(key) - 1]) + 1 : 0;
  return key <= aArrayData.size() ? key : 0;
}

uint64_t XArrayBrowse::KeyCount() { return filtered_ ? kept_.size() : aArrayData.size(); }

void XArrayBrowse::MoveTop() { (void)KeyNo(KeyCount() > 0 ? 1 : 0); }

void XArrayBrowse::MoveBottom() { (void)KeyNo(KeyCount()); }

int64_t XArrayBrowse::Skip(int64_t count) {
  const uint64_t keys = KeyCount();
  if (keys == 0) return 0;
  // Leaving the off position counts from one past the last key; with 10 keys, Skip(-1) goes from
  // 11 to 10 and returns -1.
  const int64_t from = key_ == 0 ? int64_t(keys) + 1 : int64_t(key_);
  // The answer is the distance actually moved; from key 9 of 10, Skip(5) stops at 10 and returns
  // 1.
  const int64_t to = std::clamp<int64_t>(from + count, 1, int64_t(keys));
  (void)KeyNo(uint64_t(to));
  return to - from;
}

// Only an empty key set counts as being at the beginning.
bool XArrayBrowse::IsBof() { return KeyCount() == 0; }

bool XArrayBrowse::IsEof() { return key_ == 0 || KeyCount() == 0; }

uint64_t XArrayBrowse::KeyNo(std::optional<uint64_t> position) {
  if (!position) return key_;
  const uint64_t keys = KeyCount();
  // Position 0, or an empty key set, moves off the data; a position past the last key leaves key_
  // unchanged, so a caller can compare the answer with what it asked for.
  if (*position == 0 || *position > keys) {
    if (*position == 0 || keys == 0) {
      key_ = 0;
      nArrayAt = 0;
    }
    return key_;
  }
  key_ = *position;
  nArrayAt = filtered_ ? uint64_t(kept_[size_t(key_) - 1]) + 1 : key_;
  return key_;
}

uint32_t XArrayBrowse::BookMark(std::optional<uint32_t> bookmark) {
  // A bookmark is a 1-based row of aArrayData. When filtered, it is found in the ascending kept_
  // list; a row the filter hides leaves the position unchanged. The answer is always nArrayAt.
  if (bookmark) {
    if (!filtered_) {
      (void)KeyNo(*bookmark);
    } else if (*bookmark >= 1) {
      const auto found = std::lower_bound(kept_.begin(), kept_.end(), *bookmark - 1);
      if (found != kept_.end() && *found == *bookmark - 1) (void)KeyNo(uint64_t(found - kept_.begin()) + 1);
    }
  }
  return uint32_t(nArrayAt);
}

// --- Moves ---

void XArrayBrowse::Follow(int64_t asked, int64_t moved) {
  // When nothing moved, or nLen is below 1, only the current line is redrawn.
  if (nLen < 1 || moved == 0) {
    DrawLine();
    return;
  }
  nKeyNo = key_;
  FollowRowSel(asked, moved);
  ClampRowSel();
  RaiseChange(true);
  SyncView();
}

void XArrayBrowse::GoTop() {
  MoveTop();
  nKeyNo = key_;
  nRowSel = 1;
  ClampRowSel();
  RaiseChange(true);
  SyncView();
}

void XArrayBrowse::GoBottom() {
  MoveBottom();
  nKeyNo = key_;
  nRowSel = RowCount();
  ClampRowSel();
  RaiseChange(true);
  SyncView();
}

int64_t XArrayBrowse::GoUp() {
  const int64_t moved = Skip(-1);
  Follow(-1, moved);
  return moved;
}

int64_t XArrayBrowse::GoDown(bool keyboard) {
  const int64_t moved = Skip(1);
  // OnPastEof is raised only for a keyboard Down that is already on the last key.
  if (moved == 0 && keyboard) (void)RaiseEvent("OnPastEof");
  Follow(1, moved);
  return moved;
}

int64_t XArrayBrowse::GoPageUp(int lines) {
  // A line count of 0 or less moves by one page of RowCount rows.
  const int64_t asked = -int64_t(lines > 0 ? lines : RowCount());
  const int64_t moved = Skip(asked);
  Follow(asked, moved);
  return moved;
}

int64_t XArrayBrowse::GoPageDown(int lines) {
  const int64_t asked = lines > 0 ? lines : RowCount();
  const int64_t moved = Skip(asked);
  Follow(asked, moved);
  return moved;
}

void XArrayBrowse::Goto(uint64_t position) {
  // A position that KeyNo cannot reach changes nothing.
  if (KeyNo(position) != position) return;
  const uint64_t top = top_row();
  // The selection follows only when the target row is on screen: with top row 10 and 20 visible
  // rows, position 15 sets nRowSel to 5.
  if (position > top && position <= top + uint64_t(RowCount())) nRowSel = int(position - top);
  nKeyNo = position;
  ClampRowSel();
  RaiseChange(true);
  SyncView();
}

// --- Order and filter ---

void XArrayBrowse::SortBy(XArrayBrwColumn& column) {
  if (column.nArrayCol < 1) return;
  // A column already sorted ascending (nSort 1) sorts descending; any other nSort sorts ascending.
  const bool ascending = column.nSort != 1;
  const size_t element = size_t(column.nArrayCol) - 1;
  static const Value kNone{};
  auto cell = [&](size_t row) -> const Value& {
    return element < aArrayData[row].size() ? aArrayData[row][element] : kNone;
  };
  std::vector<size_t> order(aArrayData.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // A stable sort keeps equal cells in their earlier order, so sorting by a second column keeps
  // ties as the first sort left them.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int compared = Compare(cell(a), cell(b));
    return ascending ? compared < 0 : compared > 0;
  });
  Rows sorted;
  sorted.reserve(aArrayData.size());
  uint64_t current = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // The current row is located by its old index so the same record stays current after the sort.
    if (order[i] + 1 == nArrayAt) current = i + 1;
    sorted.push_back(std::move(aArrayData[order[i]]));
  }
  aArrayData = std::move(sorted);
  for (const auto& each : aCols()) each->nSort = 0;
  column.nSort = ascending ? 1 : -1;
  if (header() != nullptr) header()->Sync();
  // When filtered, kept_ is rebuilt through SetFilter, which moves to the first kept row and
  // raises OnFilterChange with trigger 0.
  if (filtered_) {
    SetFilter(0);
  } else {
    (void)KeyNo(current);
  }
  Refresh(false);
}

void XArrayBrowse::SetFilter(int trigger) {
  struct Condition {
    XArrayBrwColumn* column;
    QString text;
  };
  std::vector<Condition> conditions;
  // Filtering happens only with the filter bar on; each displayed array column with non-empty
  // cFilter adds one condition.
  if (lFilterBar) {
    for (kit::XBrwColumn* column : aDisplay()) {
      auto* array_column = dynamic_cast<XArrayBrwColumn*>(column);
      if (array_column != nullptr && array_column->nArrayCol >= 1 && !column->cFilter.isEmpty()) {
        conditions.push_back({array_column, column->cFilter});
      }
    }
  }
  kept_.clear();
  filtered_ = !conditions.empty();
  if (filtered_) {
    for (size_t row = 0; row < aArrayData.size(); ++row) {
      const std::vector<Value>& cells = aArrayData[row];
      // A row is kept when every condition's text appears, case-insensitively, in the cell's
      // displayed text; for example, "ab" matches a cell shown as "CAB 12".
      const bool keep = std::all_of(conditions.begin(), conditions.end(), [&](const Condition& condition) {
        const size_t element = size_t(condition.column->nArrayCol) - 1;
        const QString shown = element < cells.size() ? condition.column->DisplayText(cells[element]) : QString();
        return shown.contains(condition.text, Qt::CaseInsensitive);
      });
      // kept_ is filled in ascending row order, which BookMark's lower_bound relies on.
      if (keep) kept_.push_back(uint32_t(row));
    }
  }
  // Moves to the first kept row before OnFilterChange, so the handler sees the new position.
  MoveTop();
  const Value trigger_value = Value::Integer(trigger);
  (void)RaiseEvent("OnFilterChange", std::span<const Value>(&trigger_value, 1));
  Refresh(true);
  RaiseChange(true);
}
