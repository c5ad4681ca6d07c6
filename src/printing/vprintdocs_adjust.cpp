// The column layout of a structure, and the texts and paper names the layout reads.

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/vtoolsstring.h"
#include "platform/xbase/convert.h"
#include "printing/vprintdocs.h"

namespace {

using xbase::Value;

// Only a text value that matches exactly counts; nil, numbers and any other type never match.
bool IsText(const Value& value, std::string_view text) { return value.is_text() && value.text() == text; }

bool IsTrue(const Value& value) { return value.is_logical() && value.logical(); }

// Anything that is not a number reads as 0, so a nil nLeft or nSize behaves like an unset one.
double NumberOf(const Value& value) { return value.is_number() ? value.number() : 0; }

// Removes the first `function` and the digits after it.
void RemoveFunction(std::string& picture, std::string_view function) {
  const size_t found = picture.find(function);
  if (found == std::string::npos) return;
  // The digits after the function go with it: removing "@S" from "@S30 999" erases "@S30" and
  // leaves " 999".
  size_t end = found + function.size();
  while (end < picture.size() && picture[end] >= '0' && picture[end] <= '9') ++end;
  picture.erase(found, end - found);
}

void RemoveAll(std::string& text, std::string_view what) {
  // After each erase the search starts again where the removed text was, so the loop only moves
  // forward.
  for (size_t found = text.find(what); found != std::string::npos; found = text.find(what, found)) {
    text.erase(found, what.size());
  }
}

// The members of a column that the layout reads on every row, found once by name: a column
// keeps its members while it is laid out, and a place that no longer holds the name is looked
// up again (a missing member still raises as a lookup by name does).
enum ColumnSlot { kSlotFix, kSlotType, kSlotField, kSlotTotal, kSlotLeft, kSlotPicture, kSlotBlankZero, kSlotSize, kSlots };
// Indexed by ColumnSlot, so this order must follow the enum's order.
constexpr std::array<std::string_view, kSlots> kSlotNames{"lFix",  "cType",    "cField",     "lTotal",
                                                         "nLeft", "cPicture", "lBlankZero", "nSize"};

class ColumnView {
 public:
  explicit ColumnView(kit::XStruct& column) : column_(&column) {}
  kit::XStruct& column() { return *column_; }
  // The cached place is 1-based and 0 means not yet found; it is checked against the member count
  // and name on every call, so a column whose members were added, removed or reordered is looked
  // up again instead of answering another member's value.
  const Value& Get(ColumnSlot slot) {
    size_t& position = positions_[slot];
    const auto& members = column_->members();
    if (position == 0 || position > members.size() || members[position - 1].name != kSlotNames[slot]) {
      position = column_->Position(kSlotNames[slot]);
      if (position == 0) return column_->Get(kSlotNames[slot]);
    }
    return members[position - 1].value;
  }

 private:
  kit::XStruct* column_;
  // All zero at first, so each slot's first Get looks its member up by name.
  std::array<size_t, kSlots> positions_{};
};

// Lays out one column of a row; false when the row has no value for it.
bool AdjustColumn(ColumnView& view, const kit::XStruct& row, double unit, double& running, bool& totals) {
  kit::XStruct& column = view.column();
  const Value& field = view.Get(kSlotField);
  // The row is searched by place rather than by Get, so a row without the field, or a non-text
  // cField, ends the row's layout instead of raising.
  const size_t position = field.is_text() ? row.Position(field.text()) : 0;
  if (position == 0 || row.members()[position - 1].value.is_nil()) return false;
  const Value& value = row.members()[position - 1].value;
  try {
    // lTotal counts before the early returns, so rich-text, OffSet and picture-less columns still
    // mark the structure as having totals.
    totals = totals || IsTrue(view.Get(kSlotTotal));
    const double left = NumberOf(view.Get(kSlotLeft));
    const double x = left != 0 ? left : running;
    const Value& picture_value = view.Get(kSlotPicture);
    // These columns count as present but get no width and do not advance `running`.
    if (IsText(view.Get(kSlotType), "R") || IsText(field, "OffSet") || !picture_value.is_text() ||
        picture_value.text().empty()) {
      return true;
    }
    std::string picture = picture_value.text();
    RemoveAll(picture, "@z");
    const bool blank_zero = IsTrue(view.Get(kSlotBlankZero));
    // With lBlankZero the width comes from formatting zero, and the text becomes that many spaces.
    const Value formatted = blank_zero ? VTRANSFORM(Value::Integer(0), picture)
                                                               : VTRANSFORM(value, picture);
    if (!formatted.is_text()) return true;
    std::string text = blank_zero ? std::string(formatted.text().size(), ' ') : formatted.text();
    // A nonzero answer for "@s" wins; only otherwise is "@S" tried. A positive count becomes nSize
    // and cuts the text to that length.
    int wrap = VPICSCRLLNUM(picture, "@s");
    std::string_view function = "@s";
    if (wrap == 0) {
      wrap = VPICSCRLLNUM(picture, "@S");
      function = "@S";
    }
    if (wrap > 0) {
      column.Set("nSize", Value::Integer(wrap));
      RemoveFunction(picture, function);
      if (text.size() > size_t(wrap)) text.resize(size_t(wrap));
    }
    // Written only when the column had no nLeft, so on a later row this column keeps the place it
    // got here.
    if (left == 0) column.Set("nLeft", Value::Number(x));
    // Widest of nSize, text and picture: nSize 10, text "1,234.50" (8) and picture "999,999.99"
    // (10) give 10 characters; with a unit of 20 that is 200, and `running` moves on by 201.
    const double characters =
        std::max({NumberOf(view.Get(kSlotSize)), double(text.size()), double(picture.size())});
    const double width = characters * unit;
    column.Set("nWidth", Value::Number(width));
    running += width + 1;
  } catch (const std::exception&) {
    // A column that cannot be measured keeps what it had.
  }
  return true;
}

}  // namespace

// Selects the line-item font (each setting tried on its own, a failing one ignored), takes the
// width of "B" as the column unit, then lays columns out from the rows until one row has a value
// for every measured column.
void VPrintDocs::Adjust(Structure& structure) {
  // Nothing is measured and kHasTotals keeps its old value.
  if (structure.rows.empty() || structure.columns.empty()) return;
  try {
    SelectFont(Get("oFontBody"));
  } catch (const std::exception&) {
  }
  try {
    const Value font = Get("cFontPartidas");
    if (font.is_object() || (font.is_text() && !font.text().empty())) SelectFont(font);
  } catch (const std::exception&) {
  }
  try {
    const Value style = Get("cStylePartidas");
    if (style.is_text() && !style.text().empty()) SetStyle(style);
  } catch (const std::exception&) {
  }
  try {
    const Value size = Get("nSizePartidas");
    if (size.is_number() && size.number() > 0) SetFontSize(size);
  } catch (const std::exception&) {
  }
  const double unit = MeasureB().width;
  SetNumber("nWidthCol", unit);

  std::vector<ColumnView> columns;
  columns.reserve(structure.columns.size());
  // One view per column for the whole layout, so each member's place is found once and reused on
  // every row.
  for (const Record& column_object : structure.columns) columns.emplace_back(column_object->record());
  bool totals = false;
  // A row missing a column's value stops that row and the next row starts over; columns placed
  // earlier now have an nLeft and stay put. If no row is complete, every row is tried.
  for (const Record& row : structure.rows) {
    // The first column's nLeft is the start even when that column is itself skipped below.
    double running = NumberOf(columns.front().Get(kSlotLeft));
    bool complete = true;
    for (ColumnView& view : columns) {
      // Fixed columns, title ("T") columns and line breaks ("CR") are neither measured nor given
      // room.
      if (IsTrue(view.Get(kSlotFix)) || IsText(view.Get(kSlotType), "T") || IsText(view.Get(kSlotField), "CR")) {
        continue;
      }
      if (!AdjustColumn(view, row->record(), unit, running, totals)) {
        complete = false;
        break;
      }
    }
    if (complete) break;
  }
  // Reflects only the columns reached before the layout stopped.
  structure.title(kHasTotals) = Value::Logical(totals);
}

Value FormatColumnValue(const Value& value, const Value& picture) {
  // A picture that is not text formats with an empty picture; a non-text result is turned into
  // text.
  Value text = VTRANSFORM(value, picture.is_text() ? std::string_view(picture.text()) : std::string_view());
  if (!text.is_text()) text = Value::Text(xbase::TextForm(text));
  return text;
}

VPrintDocs::AlignedText VPrintDocs::SplitAlignCode(std::string_view text) {
  // For example "@DTotal" gives right alignment and "Total"; a lone "@" gives centred and no
  // words.
  if (text.find('@') == std::string_view::npos) return {6, std::string(text)};
  const std::string_view code = text.substr(0, std::min<size_t>(2, text.size()));
  const int alignment = code == "@I" ? 0 : code == "@D" ? 2 : 6;
  return {alignment, std::string(text.substr(code.size()))};
}

VPrintDocs::PaperKind VPrintDocs::PaperKindFor(std::string_view name) {
  // Names are compared exactly, case included; any other name gives type 0 and no paper length.
  if (name == "Ticket") return {2, true, std::nullopt};
  if (name == "MediaOficio") return {256, false, 1760};
  if (name == "MediaCarta") return {6, false, 1397};
  return {0, false, std::nullopt};
}
