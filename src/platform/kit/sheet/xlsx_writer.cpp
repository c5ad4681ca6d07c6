/*
 * Writes sheet models to .xlsx files through libxlsxwriter in two ways: WriteXlsx walks a whole
 * in-memory Workbook sheet by sheet through SheetWriter, while XlsxStream writes one sheet cell by
 * cell in constant-memory mode. Both share FormatTable, which turns model format ids into library
 * formats on first use, and CellText, which cuts texts that are too long. Model rows and columns
 * count from 1 and are shifted to the library's 0-based indices. Anything past the sheet limits is
 * dropped silently. Each writer keeps only the first library error it meets and reports it after
 * workbook_close.
 */
#include "platform/kit/sheet/xlsx_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <xlsxwriter.h>

namespace kit::sheet {

namespace {

// The most bytes a cell's text may hold; CellText cuts anything longer.
constexpr size_t kMaxTextBytes = 32767;
// The largest 1-based row and column a sheet holds; cells, heights, widths, merges and panes
// beyond them are skipped or clamped rather than passed to the library.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// Dash and dash-dot lines come only in a normal and a medium form, so both medium and thick pick
// the medium form. Dotted, double and slant dash-dot lines ignore the weight; for example kDash
// with kThick gives LXW_BORDER_MEDIUM_DASHED.
uint8_t BorderStyle(const Border& border) {
  const bool heavy = border.weight == LineWeight::kMedium || border.weight == LineWeight::kThick;
  switch (border.style) {
    case LineStyle::kNone:
      return LXW_BORDER_NONE;
    case LineStyle::kContinuous:
      switch (border.weight) {
        case LineWeight::kHairline:
          return LXW_BORDER_HAIR;
        case LineWeight::kThin:
          return LXW_BORDER_THIN;
        case LineWeight::kMedium:
          return LXW_BORDER_MEDIUM;
        case LineWeight::kThick:
          return LXW_BORDER_THICK;
      }
      // Reached only when the weight holds a value outside the enum.
      return LXW_BORDER_THIN;
    case LineStyle::kDash:
      return heavy ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case LineStyle::kDot:
      return LXW_BORDER_DOTTED;
    case LineStyle::kDouble:
      return LXW_BORDER_DOUBLE;
    case LineStyle::kDashDot:
      return heavy ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
    case LineStyle::kDashDotDot:
      return heavy ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case LineStyle::kSlantDashDot:
      return LXW_BORDER_SLANT_DASH_DOT;
  }
  return LXW_BORDER_NONE;
}

uint8_t HorizontalOf(HAlign align) {
  switch (align) {
    case HAlign::kGeneral:
      return LXW_ALIGN_NONE;
    case HAlign::kLeft:
      return LXW_ALIGN_LEFT;
    case HAlign::kCenter:
      return LXW_ALIGN_CENTER;
    case HAlign::kRight:
      return LXW_ALIGN_RIGHT;
    case HAlign::kFill:
      return LXW_ALIGN_FILL;
    case HAlign::kJustify:
      return LXW_ALIGN_JUSTIFY;
    case HAlign::kCenterAcross:
      return LXW_ALIGN_CENTER_ACROSS;
    case HAlign::kDistributed:
      return LXW_ALIGN_DISTRIBUTED;
  }
  return LXW_ALIGN_NONE;
}

// kBottom maps to no setting, since bottom is a cell's default vertical alignment.
uint8_t VerticalOf(VAlign align) {
  switch (align) {
    case VAlign::kBottom:
      return LXW_ALIGN_NONE;
    case VAlign::kTop:
      return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::kCenter:
      return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::kJustify:
      return LXW_ALIGN_VERTICAL_JUSTIFY;
    case VAlign::kDistributed:
      return LXW_ALIGN_VERTICAL_DISTRIBUTED;
  }
  return LXW_ALIGN_NONE;
}

// A text cut to the longest a cell takes, on a character boundary: the text itself when it
// fits, else its cut copy kept in `cut`.
const char* CellText(const std::string& text, std::string& cut) {
  if (text.size() <= kMaxTextBytes) return text.c_str();
  // Starting at the first byte past the limit, this steps back over UTF-8 continuation bytes
  // (10xxxxxx), so the cut falls before a character's lead byte. For example, if a 3-byte
  // character fills bytes 32766 to 32768, end stops at 32766 and 32766 bytes are kept.
  size_t end = kMaxTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // The returned pointer lives in `cut`, so it is valid only until the next call with the same
  // buffer; callers pass it straight to the library.
  cut = text.substr(0, end);
  return cut.c_str();
}

}  // namespace

// The libxlsxwriter formats of one workbook, made when first used: one per model format, and
// one more per format for dates that have no number format of their own. (Outside the anonymous
// namespace: XlsxStream's writer holds one.)
class FormatTable {
 public:
  // The book is held by reference and must outlive the table. Formats are created inside
  // `workbook`, and the table keeps only pointers to them.
  FormatTable(lxw_workbook* workbook, const Workbook& book) : workbook_(workbook), book_(book) {}

  // Id 0 and unknown ids give nullptr, which is the library's default format. Grow runs first
  // because the book may have gained formats since the last call.
  lxw_format* Plain(uint32_t id) {
    if (id == 0 || id >= book_.format_count()) return nullptr;
    Grow();
    if (plain_[id] == nullptr) plain_[id] = Make(book_.format(id), false);
    return plain_[id];
  }
  // A format that has its own number format needs no date variant, so it shares Plain's cached
  // object. Otherwise a variant that adds kDateFormat is cached in dates_, with unknown ids
  // falling back to format 0. For example, a date given id 0 still shows as a date rather than as
  // a bare serial.
  lxw_format* ForDate(uint32_t id) {
    if (id < book_.format_count() && !book_.format(id).number_format.empty()) return Plain(id);
    if (id >= book_.format_count()) id = 0;
    Grow();
    if (dates_[id] == nullptr) dates_[id] = Make(book_.format(id), true);
    return dates_[id];
  }

 private:
  // Borders are always black. A stored colour of 0 is sent as 0x000001, because libxlsxwriter
  // reads 0 as no colour set.
  lxw_format* Make(const Format& source, bool date) {
    lxw_format* format = workbook_add_format(workbook_);
    format_set_border_color(format, LXW_COLOR_BLACK);
    format_set_left(format, BorderStyle(source.border(Edge::kLeft)));
    format_set_right(format, BorderStyle(source.border(Edge::kRight)));
    format_set_top(format, BorderStyle(source.border(Edge::kTop)));
    format_set_bottom(format, BorderStyle(source.border(Edge::kBottom)));
    if (source.horizontal != HAlign::kGeneral) format_set_align(format, HorizontalOf(source.horizontal));
    // format_set_align takes horizontal and vertical values alike, so the two calls combine. Each
    // is skipped when it would set only the default.
    if (source.vertical != VAlign::kBottom) format_set_align(format, VerticalOf(source.vertical));
    if (source.fill) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, *source.fill == 0 ? 0x000001 : *source.fill);
    }
    // The built-in short date is referred to by its built-in index 14 rather than by a format
    // string. An explicit number format always beats the date fallback.
    if (source.number_format == kBuiltInShortDate) {
      format_set_num_format_index(format, 14);
    } else if (!source.number_format.empty()) {
      format_set_num_format(format, source.number_format.c_str());
    } else if (date) {
      format_set_num_format(format, kDateFormat);
    }
    if (source.wrap) format_set_text_wrap(format);
    format_set_font_name(format, source.font.name.c_str());
    format_set_font_size(format, source.font.size);
    if (source.font.bold) format_set_bold(format);
    if (source.font.italic) format_set_italic(format);
    if (source.font.underline != Underline::kNone) format_set_underline(format, uint8_t(source.font.underline));
    if (source.font.color) format_set_font_color(format, *source.font.color == 0 ? 0x000001 : *source.font.color);
    return format;
  }

  // The book may intern formats while it is written.
  void Grow() {
    // plain_ and dates_ are always resized together, so the size of plain_ tells whether both are
    // current. New slots start as nullptr, and pointers already made are kept.
    if (plain_.size() == book_.format_count()) return;
    plain_.resize(book_.format_count(), nullptr);
    dates_.resize(book_.format_count(), nullptr);
  }

  lxw_workbook* workbook_;
  const Workbook& book_;
  std::vector<lxw_format*> plain_, dates_;
};

namespace {

class SheetWriter {
 public:
  SheetWriter(lxw_worksheet* worksheet, const Sheet& sheet, FormatTable& formats)
      : worksheet_(worksheet), sheet_(sheet), formats_(formats) {}

  // Merges are written after the cells, and their first cell is written again, because
  // worksheet_merge_range puts "" in it. That reordering needs the non-constant-memory mode used
  // by WriteXlsx.
  lxw_error Write() {
    Columns();
    for (const auto& [row, height] : sheet_.row_heights()) {
      if (row <= kMaxRows) Keep(worksheet_set_row(worksheet_, lxw_row_t(row - 1), height, nullptr));
    }
    for (const auto& [row, cells] : sheet_.rows()) {
      if (row > kMaxRows) break;
      for (const auto& [col, cell] : cells) {
        if (col <= kMaxCols) WriteCell(row, col, cell);
      }
    }
    for (const Area& area : sheet_.merges()) {
      // A merge whose far corner lies past the limits is skipped whole. The area takes its first
      // cell's format, or none when that cell is absent.
      if (area.last_row > kMaxRows || area.last_col > kMaxCols) continue;
      const Cell* first = sheet_.Find(area.first_row, area.first_col);
      Keep(worksheet_merge_range(worksheet_, lxw_row_t(area.first_row - 1), lxw_col_t(area.first_col - 1),
                                 lxw_row_t(area.last_row - 1), lxw_col_t(area.last_col - 1), "",
                                 formats_.Plain(first != nullptr ? first->format : 0)));
      if (first != nullptr) WriteCell(area.first_row, area.first_col, *first);
    }
    // frozen_row is read as the first 1-based row below the split: 3 gives index 2, which freezes
    // two rows. A value of 1 freezes nothing, so the call is made only when either value exceeds
    // 1.
    if (sheet_.frozen_row() > 1 || sheet_.frozen_col() > 1) {
      worksheet_freeze_panes(worksheet_, lxw_row_t(std::min(sheet_.frozen_row(), kMaxRows) - 1),
                             lxw_col_t(std::min(sheet_.frozen_col(), kMaxCols) - 1));
    }
    return error_;
  }

 private:
  // The first error wins, and later calls still run, so the cause reported is the earliest one.
  void Keep(lxw_error error) {
    if (error_ == LXW_NO_ERROR) error_ = error;
  }

  // Columns that have only a width or only a format are merged into one set, so each column gets a
  // single call. A format-only column gets LXW_DEF_COL_WIDTH.
  void Columns() {
    std::map<int, bool> columns;
    for (const auto& entry : sheet_.column_widths()) columns[entry.first] = true;
    for (const auto& entry : sheet_.column_formats()) columns[entry.first] = true;
    for (const auto& entry : columns) {
      const int col = entry.first;
      if (col > kMaxCols) continue;
      const std::optional<double> width = sheet_.ColumnWidth(col);
      Keep(worksheet_set_column(worksheet_, lxw_col_t(col - 1), lxw_col_t(col - 1),
                                width ? *width : LXW_DEF_COL_WIDTH, formats_.Plain(sheet_.ColumnFormat(col))));
    }
  }

  void WriteCell(int row, int col, const Cell& cell) {
    const auto r = lxw_row_t(row - 1);
    const auto c = lxw_col_t(col - 1);
    lxw_format* format = formats_.Plain(cell.format);
    switch (cell.kind) {
      case Cell::Kind::kEmpty:
        // An empty cell is written only when it has a format; without one it would carry nothing.
        if (format != nullptr) Keep(worksheet_write_blank(worksheet_, r, c, format));
        break;
      case Cell::Kind::kText:
        Keep(worksheet_write_string(worksheet_, r, c, CellText(cell.text, cut_), format));
        break;
      case Cell::Kind::kNumber:
        Keep(worksheet_write_number(worksheet_, r, c, cell.number, format));
        break;
      case Cell::Kind::kBool:
        Keep(worksheet_write_boolean(worksheet_, r, c, cell.number != 0, format));
        break;
      case Cell::Kind::kDate:
        Keep(worksheet_write_number(worksheet_, r, c, cell.number, formats_.ForDate(cell.format)));
        break;
      case Cell::Kind::kFormula:
        Keep(worksheet_write_formula(worksheet_, r, c, CellText(cell.text, cut_), format));
        break;
    }
  }

  lxw_worksheet* worksheet_;
  const Sheet& sheet_;
  FormatTable& formats_;
  // Shared cut buffer for CellText; each string is passed on before the next cut.
  std::string cut_;
  lxw_error error_ = LXW_NO_ERROR;
};

}  // namespace

// Per-file state from Open until Close or destruction; a non-null writer_ is what marks the stream
// as open.
struct XlsxStream::Writer {
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* worksheet = nullptr;
  std::unique_ptr<FormatTable> formats;
  lxw_error error = LXW_NO_ERROR;

  void Keep(lxw_error result) {
    if (error == LXW_NO_ERROR) error = result;
  }
  bool Inside(int row, int col) const { return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxCols; }
};

XlsxStream::XlsxStream() = default;

// Without Close, the widths and formats kept by SetColumn are never applied, and any close error
// is lost.
XlsxStream::~XlsxStream() {
  if (writer_ != nullptr) workbook_close(writer_->workbook);
}

// The Writer is installed only once the file exists, so a failed Open leaves the stream closed.
// The FormatTable reads formats_, which is a member of the stream and outlives it.
bool XlsxStream::Open(const std::string& path, std::string* reason) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  auto writer = std::make_unique<Writer>();
  writer->workbook = workbook_new_opt(path.c_str(), &options);
  if (writer->workbook == nullptr) {
    if (reason != nullptr) *reason = "no se pudo crear el archivo";
    return false;
  }
  writer->worksheet = workbook_add_worksheet(writer->workbook, "Hoja1");
  writer->formats = std::make_unique<FormatTable>(writer->workbook, formats_);
  writer_ = std::move(writer);
  return true;
}

// Settings are only stored here and applied in Close. An empty width keeps any earlier width,
// while the format is always replaced.
void XlsxStream::SetColumn(int col, std::optional<double> width, uint32_t format) {
  if (col < 1 || col > kMaxCols) return;
  if (width) column_widths_[col] = width;
  column_formats_[col] = format;
}

// Both vectors grow together, and longest_ stays nullopt until a cell is measured. A fitted column
// with no cells therefore keeps its set width.
void XlsxStream::FitToContents(int col) {
  if (col < 1 || col > kMaxCols) return;
  if (fitted_.size() < size_t(col)) {
    fitted_.resize(size_t(col), 0);
    longest_.resize(size_t(col));
  }
  fitted_[size_t(col - 1)] = 1;
}

// Precondition: Fitted(col) holds, which keeps the index inside longest_.
void XlsxStream::Measure(int col, size_t length) {
  std::optional<size_t>& longest = longest_[size_t(col - 1)];
  longest = std::max(longest.value_or(0), length);
}

// When there is no number format, or FormatDecimals answers a negative count, the length is that
// of DisplayText under a default Format. Otherwise NumberTextLength uses the decimals and whether
// the format contains a comma.
size_t XlsxStream::NumberLength(double number, uint32_t format) const {
  const std::string& number_format = formats_.format(format).number_format;
  const int decimals = number_format.empty() ? -1 : FormatDecimals(number_format);
  if (decimals < 0) {
    Cell cell;
    cell.kind = Cell::Kind::kNumber;
    cell.number = number;
    return DisplayText(cell, Format()).size();
  }
  return NumberTextLength(number, decimals, number_format.find(',') != std::string::npos);
}

void XlsxStream::SetText(int row, int col, const std::string& text, uint32_t format) {
  if (writer_ == nullptr || !writer_->Inside(row, col)) return;
  writer_->Keep(worksheet_write_string(writer_->worksheet, lxw_row_t(row - 1), lxw_col_t(col - 1),
                                       CellText(text, cut_), writer_->formats->Plain(format)));
  // The full text is measured, not the cut copy.
  if (Fitted(col)) Measure(col, LongestLine(text));
}

void XlsxStream::SetNumber(int row, int col, double number, uint32_t format) {
  if (writer_ == nullptr || !writer_->Inside(row, col)) return;
  writer_->Keep(worksheet_write_number(writer_->worksheet, lxw_row_t(row - 1), lxw_col_t(col - 1), number,
                                       writer_->formats->Plain(format)));
  if (Fitted(col)) Measure(col, NumberLength(number, format));
}

void XlsxStream::SetDate(int row, int col, double serial, uint32_t format) {
  if (writer_ == nullptr || !writer_->Inside(row, col)) return;
  writer_->Keep(worksheet_write_number(writer_->worksheet, lxw_row_t(row - 1), lxw_col_t(col - 1), serial,
                                       writer_->formats->ForDate(format)));
  Cell cell;
  cell.kind = Cell::Kind::kDate;
  cell.number = serial;
  // The date is measured under a default Format, whatever number format `format` carries.
  if (Fitted(col)) Measure(col, DisplayText(cell, Format()).size());
}

void XlsxStream::SetBlank(int row, int col, uint32_t format) {
  // A blank without a format would carry nothing, so it is skipped.
  if (writer_ == nullptr || !writer_->Inside(row, col) || format == 0) return;
  writer_->Keep(worksheet_write_blank(writer_->worksheet, lxw_row_t(row - 1), lxw_col_t(col - 1),
                                      writer_->formats->Plain(format)));
}

void XlsxStream::Merge(const Area& area, const std::string& text, uint32_t format) {
  if (writer_ == nullptr || !writer_->Inside(area.first_row, area.first_col) ||
      !writer_->Inside(area.last_row, area.last_col)) {
    return;
  }
  // A one-cell area is not merged; it becomes a plain text cell.
  if (area.first_row == area.last_row && area.first_col == area.last_col) {
    SetText(area.first_row, area.first_col, text, format);
    return;
  }
  writer_->Keep(worksheet_merge_range(writer_->worksheet, lxw_row_t(area.first_row - 1),
                                      lxw_col_t(area.first_col - 1), lxw_row_t(area.last_row - 1),
                                      lxw_col_t(area.last_col - 1), CellText(text, cut_),
                                      writer_->formats->Plain(format)));
}

void XlsxStream::MergeDate(const Area& area, double serial, uint32_t format) {
  // For a one-cell area, Merge writes an empty text, which the number below then replaces.
  Merge(area, std::string(), format);
  // The merged area's first cell is written again with the date (the writer's way to merge a
  // value that is not a text).
  if (writer_ != nullptr && writer_->Inside(area.first_row, area.first_col)) {
    writer_->Keep(worksheet_write_number(writer_->worksheet, lxw_row_t(area.first_row - 1),
                                         lxw_col_t(area.first_col - 1), serial, writer_->formats->ForDate(format)));
  }
}

// The writer is moved out first, so the stream counts as closed even on failure, and a second
// Close reports that the file is not open.
bool XlsxStream::Close(std::string* reason) {
  if (writer_ == nullptr) {
    if (reason != nullptr) *reason = "el archivo no está abierto";
    return false;
  }
  std::unique_ptr<Writer> writer = std::move(writer_);
  std::map<int, bool> columns;
  for (const auto& entry : column_widths_) columns[entry.first] = true;
  for (const auto& entry : column_formats_) columns[entry.first] = true;
  for (size_t index = 0; index < longest_.size(); ++index) {
    if (longest_[index]) columns[int(index) + 1] = true;
  }
  for (const auto& entry : columns) {
    const int col = entry.first;
    std::optional<double> width;
    if (const auto found = column_widths_.find(col); found != column_widths_.end()) width = found->second;
    // A fitted width overrides a set one; for example, width 10 with a longest line of 25 becomes
    // FittedWidth(25). Every width is clamped to 0..255.
    if (size_t(col) <= longest_.size() && longest_[size_t(col - 1)]) width = FittedWidth(*longest_[size_t(col - 1)]);
    const auto format = column_formats_.find(col);
    writer->Keep(worksheet_set_column(writer->worksheet, lxw_col_t(col - 1), lxw_col_t(col - 1),
                                      width ? std::clamp(*width, 0.0, 255.0) : LXW_DEF_COL_WIDTH,
                                      writer->formats->Plain(format != column_formats_.end() ? format->second : 0)));
  }
  // A close error is reported only when nothing earlier failed.
  const lxw_error closed = workbook_close(writer->workbook);
  writer->Keep(closed);
  if (writer->error != LXW_NO_ERROR) {
    if (reason != nullptr) *reason = lxw_strerror(writer->error);
    return false;
  }
  return true;
}

bool WriteXlsx(const Workbook& book, const std::string& path, std::string* reason) {
  auto fail = [reason](const std::string& text) {
    if (reason != nullptr) *reason = text;
    return false;
  };
  if (book.sheet_count() == 0) return fail("el libro no tiene hojas");
  lxw_workbook_options options{};
  // Constant memory is off so that SheetWriter may revisit cells, as it does for merges.
  options.constant_memory = LXW_FALSE;
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  if (workbook == nullptr) return fail("no se pudo crear el archivo");
  FormatTable formats(workbook, book);
  lxw_error error = LXW_NO_ERROR;
  // The loop stops at the first sheet error, but the file is still closed below.
  for (size_t index = 0; index < book.sheet_count() && error == LXW_NO_ERROR; ++index) {
    const Sheet& sheet = book.sheet(index);
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.name().c_str());
    if (worksheet == nullptr) {
      workbook_close(workbook);
      return fail("nombre de hoja no válido: " + sheet.name());
    }
    error = SheetWriter(worksheet, sheet, formats).Write();
    if (index == book.active()) worksheet_activate(worksheet);
  }
  const lxw_error closed = workbook_close(workbook);
  if (error == LXW_NO_ERROR) error = closed;
  if (error != LXW_NO_ERROR) return fail(lxw_strerror(error));
  return true;
}

}  // namespace kit::sheet
