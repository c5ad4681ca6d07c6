/*
 * Models the spreadsheet program and its worksheets as script objects over kit::sheet workbooks.
 * XlsApplication keeps an ordered list of workbooks whose last entry is the active one.
 * ActiveSheet wraps that book's active sheet in a new XlsWorksheet, which shares ownership of the
 * book and points at the sheet. XlsWorksheet hands out XlsRange objects for cells, columns and
 * areas, and can make its sheet the active one. One program is shared per process through a weak
 * pointer, so it lives only while some holder keeps a strong reference to it.
 */
#include "screen/data/xls_application.h"

#include "platform/kit/app/qt_text.h"
#include "platform/kit/sheet/workbook_files.h"
#include "platform/xbase/error.h"
#include "screen/data/xls_range.h"

namespace {

using kit::sheet::Area;
using xbase::MemberType;
using xbase::Value;

// Held weakly: this does not keep the program alive, it only lets Running find it while someone
// else does.
std::weak_ptr<XlsApplication>& RunningApplication() {
  static std::weak_ptr<XlsApplication> running;
  return running;
}

// A nil or missing argument gives fallback; anything else must be a number from 1 to 1048576 or it
// raises kArgument, and a NaN fails both comparisons and raises too. The value is truncated, so
// 2.7 becomes 2.
int NumberArg(std::span<const Value> args, size_t index, int fallback) {
  if (index >= args.size() || args[index].is_nil()) return fallback;
  if (!args[index].is_number() || !(args[index].number() >= 1 && args[index].number() <= 1048576)) {
    xbase::Raise(xbase::ErrorCode::kArgument, "Referencia de celda no válida", "Cells");
  }
  return int(args[index].number());
}

// Two text arguments are joined with a colon, so ("A1", "C2") parses as "A1:C2"; a reference
// ParseAreaRef rejects raises kArgument.
Area AreaArg(std::span<const Value> args) {
  std::string reference;
  if (!args.empty() && args[0].is_text()) reference = args[0].text();
  if (args.size() > 1 && args[1].is_text()) reference += ":" + args[1].text();
  const auto area = kit::sheet::ParseAreaRef(reference);
  if (!area) xbase::Raise(xbase::ErrorCode::kArgument, "Referencia de celda no válida", "Range");
  return *area;
}

}  // namespace

XlsWorksheet::XlsWorksheet(std::shared_ptr<kit::sheet::Workbook> book, kit::sheet::Sheet* sheet)
    : Object(Class()), book_(std::move(book)), sheet_(sheet) {}

Value XlsWorksheet::Cells(int row, int col) const { return Range({row, col, row, col}); }

// Spans every row from 1 to 1048576. The last column is raised to first when it is smaller, so
// Columns(5, 3) covers column 5 only.
Value XlsWorksheet::Columns(int first, int last) const {
  return Value::FromObject(
      std::make_shared<XlsRange>(book_, sheet_, Area{1, first, 1048576, std::max(first, last)}, true));
}

Value XlsWorksheet::Range(const Area& area) const {
  return Value::FromObject(std::make_shared<XlsRange>(book_, sheet_, area));
}

// Finds its sheet by address among the book's sheets; a sheet that is no longer in the book leaves
// the active sheet unchanged.
void XlsWorksheet::Select() const {
  for (size_t index = 0; index < book_->sheet_count(); ++index) {
    if (&book_->sheet(index) == sheet_) book_->set_active(index);
  }
}

std::shared_ptr<const xbase::ClassInfo> XlsWorksheet::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XlsWorksheet> b("XLSWORKSHEET");
    using W = XlsWorksheet;
    b.Property("Name", MemberType::kText,
               std::function<Value(const W&)>([](const W& w) {
                 return kit::TextValue(QString::fromStdString(w.sheet().name()));
               }),
               [](W& w, const Value& v) {
                 const std::string name = kit::FromCp1252(v.text()).toStdString();
                 if (!w.book()->ValidSheetName(name, &w.sheet())) {
                   xbase::Raise(xbase::ErrorCode::kArgument, "Nombre de hoja no válido", "Name");
                 }
                 w.sheet().set_name(name);
               });
    // The 1-based position is found by address, and 0 is answered when the sheet is no longer in
    // its book.
    b.Property("Index", MemberType::kNumber, std::function<Value(const W&)>([](const W& w) {
                 for (size_t index = 0; index < w.book()->sheet_count(); ++index) {
                   if (&w.book()->sheet(index) == &w.sheet()) return Value::Integer(int64_t(index) + 1);
                 }
                 return Value::Integer(0);
               }),
               nullptr);
    b.Property("LastRow", MemberType::kNumber,
               std::function<Value(const W&)>([](const W& w) { return Value::Integer(w.sheet().last_row()); }), nullptr);
    b.Property("LastColumn", MemberType::kNumber,
               std::function<Value(const W&)>([](const W& w) { return Value::Integer(w.sheet().last_col()); }), nullptr);
    auto select = [](xbase::Object& self, std::span<const Value>) {
      static_cast<W&>(self).Select();
      return Value::Logical(true);
    };
    b.Method("Select", select);
    b.Method("Activate", select);
    b.Method("Cells", [](xbase::Object& self, std::span<const Value> args) {
      // Missing arguments default to row 1 and column 1. The column is clamped to 16384 after
      // NumberArg has already accepted values up to 1048576.
      return static_cast<W&>(self).Cells(NumberArg(args, 0, 1), std::min(NumberArg(args, 1, 1), 16384));
    });
    b.Method("Columns", [](xbase::Object& self, std::span<const Value> args) {
      const int first = std::min(NumberArg(args, 0, 1), 16384);
      return static_cast<W&>(self).Columns(first, std::min(NumberArg(args, 1, first), 16384));
    });
    b.Method("Range", [](xbase::Object& self, std::span<const Value> args) {
      return static_cast<W&>(self).Range(AreaArg(args));
    });
    b.Method("UsedRange", [](xbase::Object& self, std::span<const Value>) {
      auto& w = static_cast<W&>(self);
      // Both extents are raised to 1, so an empty sheet still answers the area A1.
      return w.Range({1, 1, std::max(1, w.sheet().last_row()), std::max(1, w.sheet().last_col())});
    });
    return b.Build();
  }();
  return info;
}

XlsApplication::XlsApplication() : Object(Class()) {}
XlsApplication::~XlsApplication() = default;

// When every holder has let go, a new program with no books is started and registered for later
// calls.
std::shared_ptr<XlsApplication> XlsApplication::Running() {
  if (auto running = RunningApplication().lock()) return running;
  auto started = std::make_shared<XlsApplication>();
  RunningApplication() = started;
  return started;
}

std::shared_ptr<kit::sheet::Workbook> XlsApplication::AddBook() {
  auto book = std::make_shared<kit::sheet::Workbook>();
  // The new book gets one sheet so ActiveSheet has something to answer at once, and appending it
  // makes it active_book.
  book->AddSheet();
  books_.push_back(book);
  return book;
}

std::shared_ptr<kit::sheet::Workbook> XlsApplication::OpenBook(const QString& path) {
  QString reason;
  std::unique_ptr<kit::sheet::Workbook> read = kit::sheet::ReadWorkbook(path, &reason);
  // A failed read raises before the list changes; on success the unique_ptr moves into shared
  // ownership and is appended as the active book.
  if (read == nullptr) {
    xbase::Raise(xbase::ErrorCode::kOpen, kit::ToCp1252(kit::sheet::ReadFailureText(path, reason)), "Open");
  }
  std::shared_ptr<kit::sheet::Workbook> book = std::move(read);
  books_.push_back(book);
  return book;
}

std::shared_ptr<kit::sheet::Workbook> XlsApplication::active_book() const {
  return books_.empty() ? nullptr : books_.back();
}

Value XlsApplication::ActiveSheet() const {
  auto book = active_book();
  if (book == nullptr || book->sheet_count() == 0) return {};
  // Each call makes a new wrapper that shares ownership of the book, so Quit does not destroy a
  // book that a worksheet object still holds.
  return Value::FromObject(std::make_shared<XlsWorksheet>(book, &book->active_sheet()));
}

void XlsApplication::Quit() {
  // Books held by worksheet objects survive, but the program no longer lists them, so active_book
  // is null until the next AddBook or OpenBook.
  books_.clear();
  visible = false;
}

std::shared_ptr<const xbase::ClassInfo> XlsApplication::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XlsApplication> b("XLSAPPLICATION");
    using A = XlsApplication;
    // Only Visible is writable; ActiveSheet and Count pass a null setter and are read-only.
    b.Property("Visible", MemberType::kLogical,
               std::function<Value(const A&)>([](const A& a) { return Value::Logical(a.visible); }),
               [](A& a, const Value& v) { a.visible = v.logical(); });
    b.Property("ActiveSheet", MemberType::kAny,
               std::function<Value(const A&)>([](const A& a) { return a.ActiveSheet(); }), nullptr);
    b.Property("Count", MemberType::kNumber,
               std::function<Value(const A&)>([](const A& a) { return Value::Integer(int64_t(a.book_count())); }),
               nullptr);
    b.Method("Quit", [](xbase::Object& self, std::span<const Value>) {
      static_cast<A&>(self).Quit();
      return Value();
    });
    return b.Build();
  }();
  return info;
}
