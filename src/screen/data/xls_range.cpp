/*
 * Exposes cells of a kit::sheet workbook to the xbase run time as scriptable objects named
 * XLSRANGE, XLSFONT, XLSINTERIOR and XLSBORDER. XlsRange owns the sheet position, and every font,
 * fill and border object holds a shared pointer back to the range that made it. Readings come from
 * the top-left cell through FirstFormat. Settings go through ChangeFormat, or through ChangeEdges
 * for borders, so that column ranges change column formats. Numeric codes are translated through
 * pair tables in both directions, and texts are converted between code page 1252 and UTF-8 at
 * every crossing.
 */
#include "screen/data/xls_range.h"

#include <QString>

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/error.h"

namespace {

using kit::sheet::Area;
using kit::sheet::Border;
using kit::sheet::Cell;
using kit::sheet::Edge;
using kit::sheet::Format;
using kit::sheet::HAlign;
using kit::sheet::LineStyle;
using kit::sheet::LineWeight;
using kit::sheet::Underline;
using kit::sheet::VAlign;
using xbase::MemberType;
using xbase::Value;

// The two special codes: none is also a line style and an underline, and both are taken by the
// ColorIndex setters alongside palette indexes.
constexpr int kXlsNone = -4142;
constexpr int kXlsAutomatic = -4105;

// Linear search in which the first pair whose key matches wins; nullptr when absent, which every
// setter treats as a bad value.
template <class Pair, class Key>
const Pair* FindPair(std::initializer_list<Pair> pairs, const Key& key) {
  for (const Pair& pair : pairs) {
    if (pair.first == key) return &pair;
  }
  return nullptr;
}

// A non-number becomes 0 and a fraction is truncated toward zero. No code table holds 0, so a text
// passed to an alignment, style or weight setter is rejected.
int IntOf(const Value& value) { return value.is_number() ? int(value.number()) : 0; }

// Several codes share one alignment. Since CodeOf answers the first pair listed, setting 2 and
// reading back gives -4131, and setting 3 gives -4108.
const std::initializer_list<std::pair<int, HAlign>> kHorizontal = {
    {1, HAlign::kGeneral},       {-4131, HAlign::kLeft},   {-4108, HAlign::kCenter},       {-4152, HAlign::kRight},
    {5, HAlign::kFill},          {-4130, HAlign::kJustify}, {7, HAlign::kCenterAcross},    {-4117, HAlign::kDistributed},
    {2, HAlign::kLeft},          {3, HAlign::kCenter},     {4, HAlign::kRight}};
const std::initializer_list<std::pair<int, VAlign>> kVertical = {
    {-4160, VAlign::kTop}, {-4108, VAlign::kCenter}, {-4107, VAlign::kBottom}, {-4130, VAlign::kJustify},
    {-4117, VAlign::kDistributed}};
const std::initializer_list<std::pair<int, LineStyle>> kLineStyles = {
    {1, LineStyle::kContinuous}, {-4115, LineStyle::kDash},       {-4118, LineStyle::kDot},
    {-4119, LineStyle::kDouble}, {4, LineStyle::kDashDot},        {5, LineStyle::kDashDotDot},
    {13, LineStyle::kSlantDashDot}, {kXlsNone, LineStyle::kNone}};
const std::initializer_list<std::pair<int, LineWeight>> kWeights = {
    {1, LineWeight::kHairline}, {2, LineWeight::kThin}, {-4138, LineWeight::kMedium}, {4, LineWeight::kThick}};
const std::initializer_list<std::pair<int, Underline>> kUnderlines = {
    {kXlsNone, Underline::kNone}, {2, Underline::kSingle}, {-4119, Underline::kDouble},
    {4, Underline::kSingleAccounting}, {5, Underline::kDoubleAccounting}};

// Reverse of FindPair: the first code listed for the enum, or 0 when the enum has no code here.
template <class Enum>
int CodeOf(std::initializer_list<std::pair<int, Enum>> pairs, Enum value) {
  for (const auto& pair : pairs) {
    if (pair.second == value) return pair.first;
  }
  return 0;
}

// Never returns, so setters may dereference a FindPair result right after checking it; the member
// name goes into the argument error.
[[noreturn]] void BadValue(std::string_view member) {
  xbase::Raise(xbase::ErrorCode::kArgument, "Valor no admitido", member);
}

// The run time keeps text in code page 1252 while the sheet keeps UTF-8; these two are the only
// crossings used below.
std::string Utf8Of(const Value& text) { return kit::FromCp1252(text.text()).toStdString(); }
Value XlsTextOf(const std::string& utf8) { return kit::TextValue(QString::fromStdString(utf8)); }

// Relies on the range being owned by a shared_ptr. Font, interior and border objects built from it
// then keep the range alive for as long as they live.
std::shared_ptr<XlsRange> SelfRange(const xbase::Object& self) {
  return std::static_pointer_cast<XlsRange>(const_cast<xbase::Object&>(self).shared_from_this());
}

// The edges `edge` (7, 8, 9, 10; 0 all four) of a range, each along its outer side.
void ChangeEdges(XlsRange& range, int edge, const std::function<void(Border&)>& change) {
  const Area& area = range.area();
  auto side = [&](kit::sheet::Edge which, const Area& cells) {
    if (range.whole_columns()) {
      for (int col = cells.first_col; col <= cells.last_col; ++col) {
        range.sheet().ChangeColumnFormat(col, [&](Format& format) { change(format.border(which)); });
      }
      return;
    }
    range.sheet().ChangeFormat(cells, [&](Format& format) { change(format.border(which)); });
  };
  if (edge == 0 || edge == 7) side(Edge::kLeft, {area.first_row, area.first_col, area.last_row, area.first_col});
  if (edge == 0 || edge == 10) side(Edge::kRight, {area.first_row, area.last_col, area.last_row, area.last_col});
  if (edge == 0 || edge == 8) side(Edge::kTop, {area.first_row, area.first_col, area.first_row, area.last_col});
  if (edge == 0 || edge == 9) side(Edge::kBottom, {area.last_row, area.first_col, area.last_row, area.last_col});
}

// The edge a border reading looks at; 0 (all four) reads the left edge, as 7 does.
kit::sheet::Edge FirstEdge(int edge) {
  switch (edge) {
    case 10:
      return Edge::kRight;
    case 8:
      return Edge::kTop;
    case 9:
      return Edge::kBottom;
    default:
      return Edge::kLeft;
  }
}

}  // namespace

// The workbook pointer is shared for the range's lifetime next to the raw sheet pointer;
// whole_columns switches formatting to column formats.
XlsRange::XlsRange(std::shared_ptr<kit::sheet::Workbook> book, kit::sheet::Sheet* sheet, Area area, bool whole_columns)
    : Object(Class()), book_(std::move(book)), sheet_(sheet), area_(area), whole_columns_(whole_columns) {}

// Only the top-left cell is read. A cell that was never written reads nil, just as empty and
// formula cells do.
Value XlsRange::GetValue() const {
  const Cell* cell = sheet_->Find(area_.first_row, area_.first_col);
  if (cell == nullptr) return {};
  switch (cell->kind) {
    case Cell::Kind::kText:
      return XlsTextOf(cell->text);
    case Cell::Kind::kNumber:
      // Numbers reach the run time with 0 decimals.
      return Value::Number(cell->number, 0);
    case Cell::Kind::kBool:
      // Logical cells keep their value in the number field; any non-zero reads true.
      return Value::Logical(cell->number != 0);
    case Cell::Kind::kDate:
      return Value::FromDate(kit::sheet::SerialDate(cell->number));
    case Cell::Kind::kEmpty:
    case Cell::Kind::kFormula:
      break;
  }
  return {};
}

// Writes the same value into every cell of the area, row by row. The value's kind is the same for
// each cell, so an unsupported kind raises at the first cell before any cell has changed.
void XlsRange::SetValue(const Value& value) {
  for (int row = area_.first_row; row <= area_.last_row; ++row) {
    for (int col = area_.first_col; col <= area_.last_col; ++col) {
      if (value.is_text()) {
        sheet_->SetText(row, col, Utf8Of(value));
      } else if (value.is_number()) {
        sheet_->SetNumber(row, col, value.number());
      } else if (value.is_logical()) {
        sheet_->SetBool(row, col, value.logical());
      } else if (const auto serial = value.is_date() ? kit::sheet::DateSerial(value.date()) : std::nullopt) {
        sheet_->SetDate(row, col, *serial);
      } else if (value.is_nil() || value.is_date()) {
        sheet_->Clear(row, col);
      } else {
        BadValue("Value");
      }
    }
  }
}

// A missing cell gives empty text. Formula and text cells give their stored text, and any other
// cell gives the sheet's display text of its value.
Value XlsRange::GetFormula() const {
  const Cell* cell = sheet_->Find(area_.first_row, area_.first_col);
  if (cell == nullptr) return Value::Text("");
  if (cell->kind == Cell::Kind::kFormula || cell->kind == Cell::Kind::kText) return XlsTextOf(cell->text);
  return XlsTextOf(sheet_->DisplayText(*cell));
}

// Only text whose first byte is '=' becomes a formula. Anything else goes to SetValue, so "abc" is
// stored as text and 5 as a number.
void XlsRange::SetFormula(const Value& value) {
  if (!value.is_text() || value.text().empty() || value.text()[0] != '=') return SetValue(value);
  for (int row = area_.first_row; row <= area_.last_row; ++row) {
    for (int col = area_.first_col; col <= area_.last_col; ++col) sheet_->SetFormula(row, col, Utf8Of(value));
  }
}

// The format every property getter reads; the rest of the range is not consulted.
const Format& XlsRange::FirstFormat() const { return sheet_->FormatOf(area_.first_row, area_.first_col); }

// In a column range each whole column's format changes and the area's row bounds are ignored.
void XlsRange::ChangeFormat(const std::function<void(Format&)>& change) {
  if (!whole_columns_) return sheet_->ChangeFormat(area_, change);
  for (int col = area_.first_col; col <= area_.last_col; ++col) sheet_->ChangeColumnFormat(col, change);
}

// The class description is built once on first call and shared by every XlsRange.
std::shared_ptr<const xbase::ClassInfo> XlsRange::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XlsRange> b("XLSRANGE");
    using R = XlsRange;
    b.Property("Value", MemberType::kAny, std::function<Value(const R&)>([](const R& r) { return r.GetValue(); }),
               [](R& r, const Value& v) { r.SetValue(v); });
    b.Property("Formula", MemberType::kAny, std::function<Value(const R&)>([](const R& r) { return r.GetFormula(); }),
               [](R& r, const Value& v) { r.SetFormula(v); });
    // Reads whether the top-left cell lies in any merge; setting true merges the whole area, false
    // unmerges it.
    b.Property("MergeCells", MemberType::kLogical,
               std::function<Value(const R&)>([](const R& r) {
                 return Value::Logical(r.sheet().MergedAt(r.area().first_row, r.area().first_col).has_value());
               }),
               [](R& r, const Value& v) { v.logical() ? r.sheet().Merge(r.area()) : r.sheet().Unmerge(r.area()); });
    b.Property("RowHeight", MemberType::kNumber,
               std::function<Value(const R&)>([](const R& r) {
                 // A row with no height of its own reads 15, with two decimals.
                 return Value::Number(r.sheet().RowHeight(r.area().first_row).value_or(15), 2);
               }),
               [](R& r, const Value& v) {
                 // Every row of the area gets the same height; for a column range that is still
                 // only the area's rows.
                 for (int row = r.area().first_row; row <= r.area().last_row; ++row) r.sheet().SetRowHeight(row, v.number());
               });
    b.Property("ColumnWidth", MemberType::kNumber,
               std::function<Value(const R&)>([](const R& r) {
                 // A column with no width of its own reads 8.43.
                 return Value::Number(r.sheet().ColumnWidth(r.area().first_col).value_or(8.43), 2);
               }),
               [](R& r, const Value& v) {
                 for (int col = r.area().first_col; col <= r.area().last_col; ++col) r.sheet().SetColumnWidth(col, v.number());
               });
    b.Property("HorizontalAlignment", MemberType::kNumber,
               std::function<Value(const R&)>([](const R& r) {
                 return Value::Integer(CodeOf(kHorizontal, r.FirstFormat().horizontal));
               }),
               [](R& r, const Value& v) {
                 // An unknown code raises before any cell is touched, so a bad value leaves
                 // formats as they were.
                 const auto* found = FindPair(kHorizontal, IntOf(v));
                 if (found == nullptr) BadValue("HorizontalAlignment");
                 r.ChangeFormat([&](Format& f) { f.horizontal = found->second; });
               });
    b.Property("VerticalAlignment", MemberType::kNumber,
               std::function<Value(const R&)>([](const R& r) {
                 return Value::Integer(CodeOf(kVertical, r.FirstFormat().vertical));
               }),
               [](R& r, const Value& v) {
                 const auto* found = FindPair(kVertical, IntOf(v));
                 if (found == nullptr) BadValue("VerticalAlignment");
                 r.ChangeFormat([&](Format& f) { f.vertical = found->second; });
               });
    b.Property("NumberFormat", MemberType::kText,
               std::function<Value(const R&)>([](const R& r) {
                 const std::string& format = r.FirstFormat().number_format;
                 // An empty number format stands for general and reads as "General".
                 return format.empty() ? Value::Text("General") : XlsTextOf(format);
               }),
               [](R& r, const Value& v) {
                 std::string format = Utf8Of(v);
                 // Compared after conversion to UTF-8, so the accented name matches; all three
                 // names store the empty format.
                 if (format == "General" || format == "Estandar" || format == "Estándar") format.clear();
                 r.ChangeFormat([&](Format& f) { f.number_format = format; });
               });
    b.Property("WrapText", MemberType::kLogical,
               std::function<Value(const R&)>([](const R& r) { return Value::Logical(r.FirstFormat().wrap); }),
               [](R& r, const Value& v) { r.ChangeFormat([&](Format& f) { f.wrap = v.logical(); }); });
    // Read-only (no setter): the top-left row and column as the area holds them.
    b.Property("Row", MemberType::kNumber,
               std::function<Value(const R&)>([](const R& r) { return Value::Integer(r.area().first_row); }), nullptr);
    b.Property("Column", MemberType::kNumber,
               std::function<Value(const R&)>([](const R& r) { return Value::Integer(r.area().first_col); }), nullptr);
    // Each reading builds a new object that shares this range, so later settings through it still
    // reach the sheet.
    b.Property("Interior", MemberType::kObject, std::function<Value(const R&)>([](const R& r) {
                 return Value::FromObject(std::make_shared<XlsInterior>(SelfRange(r)));
               }),
               nullptr);
    b.Property("Font", MemberType::kObject, std::function<Value(const R&)>([](const R& r) {
                 return Value::FromObject(std::make_shared<XlsFont>(SelfRange(r)));
               }),
               nullptr);
    b.Method("Borders", [](xbase::Object& self, std::span<const Value> args) {
      // Without an argument the edge is 0, meaning all four; a non-number argument also becomes 0
      // through IntOf. Codes 1..6 and above 10 are rejected.
      const int edge = args.empty() ? 0 : IntOf(args[0]);
      if (edge != 0 && (edge < 7 || edge > 10)) BadValue("Borders");
      return Value::FromObject(std::make_shared<XlsBorder>(SelfRange(self), edge));
    });
    // Answers the range itself; nothing is recorded as selected.
    b.Method("Select", [](xbase::Object& self, std::span<const Value>) { return Value::FromObject(self.shared_from_this()); });
    b.Method("AutoFit", [](xbase::Object& self, std::span<const Value>) {
      auto& r = static_cast<R&>(self);
      // Fits every column of the area; row heights are left alone.
      for (int col = r.area().first_col; col <= r.area().last_col; ++col) r.sheet().AutoFit(col);
      return Value::Logical(true);
    });
    b.Method("Merge", [](xbase::Object& self, std::span<const Value>) {
      auto& r = static_cast<R&>(self);
      r.sheet().Merge(r.area());
      return Value();
    });
    b.Method("UnMerge", [](xbase::Object& self, std::span<const Value>) {
      auto& r = static_cast<R&>(self);
      r.sheet().Unmerge(r.area());
      return Value();
    });
    b.Method("ClearContents", [](xbase::Object& self, std::span<const Value>) {
      // A nil value makes SetValue clear every cell of the area.
      static_cast<R&>(self).SetValue(Value());
      return Value();
    });
    return b.Build();
  }();
  return info;
}

XlsFont::XlsFont(std::shared_ptr<XlsRange> range) : Object(Class()), range_(std::move(range)) {}

std::shared_ptr<const xbase::ClassInfo> XlsFont::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XlsFont> b("XLSFONT");
    using F = XlsFont;
    // Font readings come from the top-left cell, and font changes go through ChangeFormat so
    // column ranges change whole columns.
    auto font = [](const F& f) -> const kit::sheet::Font& { return f.range().FirstFormat().font; };
    auto change = [](F& f, const std::function<void(kit::sheet::Font&)>& step) {
      f.range().ChangeFormat([&](Format& format) { step(format.font); });
    };
    b.Property("Name", MemberType::kText,
               std::function<Value(const F&)>([font](const F& f) { return XlsTextOf(font(f).name); }),
               [change](F& f, const Value& v) { change(f, [&](kit::sheet::Font& t) { t.name = Utf8Of(v); }); });
    b.Property("FontStyle", MemberType::kText,
               std::function<Value(const F&)>([font](const F& f) {
                 const auto& t = font(f);
                 // Readings always give the Spanish names.
                 if (t.bold && t.italic) return Value::Text("Negrita Cursiva");
                 return Value::Text(t.bold ? "Negrita" : t.italic ? "Cursiva" : "Normal");
               }),
               [change](F& f, const Value& v) {
                 // Matching is case-insensitive on substrings, and both flags are reassigned.
                 // "Normal" clears both, while "Bold Italic" or "negrita cursiva" sets both.
                 const QString style = kit::FromCp1252(v.text()).toLower();
                 change(f, [&](kit::sheet::Font& t) {
                   t.bold = style.contains(QStringLiteral("negrita")) || style.contains(QStringLiteral("bold"));
                   t.italic = style.contains(QStringLiteral("cursiva")) || style.contains(QStringLiteral("italic"));
                 });
               });
    b.Property("Size", MemberType::kNumber,
               std::function<Value(const F&)>([font](const F& f) { return Value::Number(font(f).size, 1); }),
               [change](F& f, const Value& v) {
                 // Written negated so that a NaN size fails too; sizes 1 through 409 inclusive
                 // pass.
                 if (!(v.number() >= 1 && v.number() <= 409)) BadValue("Size");
                 change(f, [&](kit::sheet::Font& t) { t.size = v.number(); });
               });
    b.Property("Bold", MemberType::kLogical,
               std::function<Value(const F&)>([font](const F& f) { return Value::Logical(font(f).bold); }),
               [change](F& f, const Value& v) { change(f, [&](kit::sheet::Font& t) { t.bold = v.logical(); }); });
    b.Property("Italic", MemberType::kLogical,
               std::function<Value(const F&)>([font](const F& f) { return Value::Logical(font(f).italic); }),
               [change](F& f, const Value& v) { change(f, [&](kit::sheet::Font& t) { t.italic = v.logical(); }); });
    b.Property("ColorIndex", MemberType::kNumber,
               std::function<Value(const F&)>([font](const F& f) {
                 const auto& color = font(f).color;
                 // A font with no colour of its own reads as automatic.
                 return Value::Integer(color ? kit::sheet::PaletteIndex(*color) : kXlsAutomatic);
               }),
               [change](F& f, const Value& v) {
                 const int index = IntOf(v);
                 const auto color = kit::sheet::PaletteColor(index);
                 // A palette index sets that colour. Either special code is let through and stores
                 // the empty colour PaletteColor answered, so the font loses its own colour. Any
                 // other index raises.
                 if (!color && index != kXlsAutomatic && index != kXlsNone) BadValue("ColorIndex");
                 change(f, [&](kit::sheet::Font& t) { t.color = color; });
               });
    b.Property("Color", MemberType::kNumber,
               std::function<Value(const F&)>([font](const F& f) {
                 // A font with no colour reads as the conversion of 0.
                 return Value::Number(kit::sheet::WindowsFromRgb(font(f).color.value_or(0)));
               }),
               [change](F& f, const Value& v) {
                 change(f, [&](kit::sheet::Font& t) { t.color = kit::sheet::RgbFromWindows(v.number()); });
               });
    b.Property("Underline", MemberType::kNumber,
               std::function<Value(const F&)>([font](const F& f) {
                 return Value::Integer(CodeOf(kUnderlines, font(f).underline));
               }),
               [change](F& f, const Value& v) {
                 const auto* found = FindPair(kUnderlines, IntOf(v));
                 // An unknown underline code raises before the format changes.
                 if (found == nullptr) BadValue("Underline");
                 change(f, [&](kit::sheet::Font& t) { t.underline = found->second; });
               });
    return b.Build();
  }();
  return info;
}

XlsInterior::XlsInterior(std::shared_ptr<XlsRange> range) : Object(Class()), range_(std::move(range)) {}

std::shared_ptr<const xbase::ClassInfo> XlsInterior::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XlsInterior> b("XLSINTERIOR");
    using I = XlsInterior;
    b.Property("ColorIndex", MemberType::kNumber,
               std::function<Value(const I&)>([](const I& i) {
                 const auto& fill = i.range().FirstFormat().fill;
                 // No fill reads as none, where a font without colour reads as automatic.
                 return Value::Integer(fill ? kit::sheet::PaletteIndex(*fill) : kXlsNone);
               }),
               [](I& i, const Value& v) {
                 const int index = IntOf(v);
                 const auto color = kit::sheet::PaletteColor(index);
                 // As with the font, a special code stores the empty colour and removes the fill;
                 // unknown indexes raise.
                 if (!color && index != kXlsNone && index != kXlsAutomatic) BadValue("ColorIndex");
                 i.range().ChangeFormat([&](Format& f) { f.fill = color; });
               });
    b.Property("Color", MemberType::kNumber,
               std::function<Value(const I&)>([](const I& i) {
                 const auto& fill = i.range().FirstFormat().fill;
                 // No fill reads as the conversion of 0xFFFFFF.
                 return Value::Number(kit::sheet::WindowsFromRgb(fill.value_or(0xFFFFFF)));
               }),
               [](I& i, const Value& v) {
                 i.range().ChangeFormat([&](Format& f) { f.fill = kit::sheet::RgbFromWindows(v.number()); });
               });
    return b.Build();
  }();
  return info;
}

// The edge is kept as given; Borders has already limited it to 0 or 7..10.
XlsBorder::XlsBorder(std::shared_ptr<XlsRange> range, int edge) : Object(Class()), range_(std::move(range)), edge_(edge) {}

std::shared_ptr<const xbase::ClassInfo> XlsBorder::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XlsBorder> b("XLSBORDER");
    using B = XlsBorder;
    auto first = [](const B& border) -> const Border& {
      // Readings take the top-left cell's border on the edge FirstEdge picks, even when the range
      // is wider.
      return border.range().FirstFormat().border(FirstEdge(border.edge()));
    };
    b.Property("LineStyle", MemberType::kNumber,
               std::function<Value(const B&)>([first](const B& border) {
                 return Value::Integer(CodeOf(kLineStyles, first(border).style));
               }),
               [](B& border, const Value& v) {
                 const auto* found = FindPair(kLineStyles, IntOf(v));
                 if (found == nullptr) BadValue("LineStyle");
                 // Style changes go to the outer sides only; inner cell borders of a rectangle
                 // keep their style.
                 ChangeEdges(border.range(), border.edge(), [&](Border& edge) { edge.style = found->second; });
               });
    b.Property("Weight", MemberType::kNumber,
               std::function<Value(const B&)>([first](const B& border) {
                 return Value::Integer(CodeOf(kWeights, first(border).weight));
               }),
               [](B& border, const Value& v) {
                 const auto* found = FindPair(kWeights, IntOf(v));
                 if (found == nullptr) BadValue("Weight");
                 // Weight is applied the same way as LineStyle, through ChangeEdges.
                 ChangeEdges(border.range(), border.edge(), [&](Border& edge) { edge.weight = found->second; });
               });
    return b.Build();
  }();
  return info;
}
