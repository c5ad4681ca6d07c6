/*
 * Exposes a spreadsheet to scripts as the VEXCEL class: each script method maps to a vExcel member
 * that works on the shared XlsApplication held in oExcel and on the XlsWorksheet held in oAS. New
 * (or xlsCreate) has to run first to fill oExcel. BookNew, Open, SheetNew or SheetActivate then
 * set oAS, which Cell, Column, ColsAutoFit and FreezePanel act on; the Require helpers raise when
 * either is missing. Show writes the workbook of oAS (else the active one) to a file and opens it,
 * or keeps it in a folder beside the PDF folder when the desktop has nothing to open it. Free
 * functions give column letters, check that a workbook file can be read, and register the script
 * functions.
 */
#include "screen/data/vexcel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/report/report_fields.h"
#include "platform/kit/sheet/desktop_opener.h"
#include "platform/kit/sheet/workbook_files.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/data/xls_application.h"
#include "screen/data/xls_range.h"
#include "screen/dialogs/vmessage.h"

namespace {

using xbase::Value;

// Used by the method lambdas registered in Class, whose receiver is the vExcel the VEXCEL class
// was built for; the static_cast does no runtime check.
vExcel& ExcelOf(xbase::Object& self) { return static_cast<vExcel&>(self); }

// A missing or non-text argument becomes the empty string, which Open, BookNew, SheetNew and
// SheetActivate treat as no name given.
std::string ExcelTextArg(std::span<const Value> args, size_t index) {
  return index < args.size() && args[index].is_text() ? args[index].text() : std::string();
}

// A missing or non-numeric argument yields fallback. Cell, Column and FreezePanel pass 0 as the
// fallback, so Cell and Column then raise and FreezePanel only writes its debug line.
int ExcelIntArg(std::span<const Value> args, size_t index, int fallback) {
  return index < args.size() && args[index].is_number() ? kit::ClampedInt(args[index].number()) : fallback;
}

// Raises kNoVarMethod naming the member when the value is not an object, so SaveCell stops with an
// error at the first nil cell, border, interior or font it meets.
Value CellMember(const Value& object, std::string_view name) {
  if (!object.is_object()) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No es un objeto de celda", name);
  return object.object().Get(name);
}

void SetCellMember(const Value& object, std::string_view name, const Value& value) {
  if (!object.is_object()) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No es un objeto de celda", name);
  object.object().Set(name, value);
}

// Sends Borders with the edge number as its only argument and answers the border object for that
// edge.
Value CellBorder(const Value& cell, int edge) {
  if (!cell.is_object()) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No es un objeto de celda", "Borders");
  const Value args[] = {Value::Integer(edge)};
  return cell.object().Send("Borders", args);
}

// The comparison is exact, and a nil or text value never matches, so SaveCell treats such a value
// as a real setting.
bool CodeIs(const Value& value, double number) { return value.is_number() && value.number() == number; }

// Held as CP1252 bytes; SayWorkbookKept converts it with kit::FromCp1252 before showing it.
constexpr char kKeptNote[] = "No hay un programa de hoja de c\xE1lculo que lo abra en este equipo.";

}  // namespace

// Both arrays start empty, so scripts can index them before New runs; oExcel and oAS stay nil
// until New and a book or sheet call fill them.
vExcel::vExcel() : Object(Class()) {
  aVars = Value::NewArray();
  aDetails = Value::NewArray();
}

vExcel::~vExcel() = default;

// oExcel may hold any value a script stored there: a non-object, or an object that is not an
// XlsApplication, gives null here.
std::shared_ptr<XlsApplication> vExcel::application() const {
  return oExcel.is_object() ? std::dynamic_pointer_cast<XlsApplication>(oExcel.object_ref()) : nullptr;
}

// Null unless oAS holds an XlsWorksheet; the pointer is only good while oAS keeps that object.
XlsWorksheet* vExcel::sheet() const { return oAS.is_object() ? dynamic_cast<XlsWorksheet*>(&oAS.object()) : nullptr; }

// Prefers the workbook that oAS belongs to, so Show shows the sheet's book even after another book
// became active; without a sheet it falls back to the program's last added or opened book.
std::shared_ptr<kit::sheet::Workbook> vExcel::workbook() const {
  if (XlsWorksheet* worksheet = sheet()) return worksheet->book();
  auto program = application();
  return program != nullptr ? program->active_book() : nullptr;
}

// Raises kNoVarMethod naming oExcel when New has not run or End has cleared it.
XlsApplication& vExcel::RequireApplication() const {
  auto program = application();
  if (program == nullptr) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No hay hoja de c\xE1lculo disponible", "oExcel");
  return *program;
}

XlsWorksheet& vExcel::RequireSheet() const {
  XlsWorksheet* worksheet = sheet();
  if (worksheet == nullptr) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No hay hoja activa", "oAS");
  return *worksheet;
}

// Needs this vExcel to be owned by a shared_ptr, as VEXCEL makes it, because shared_from_this
// hands the script a handle to this same object.
Value vExcel::New() {
  aVars = Value::NewArray();
  auto program = xlsCreate();
  oExcel = program != nullptr ? Value::FromObject(program) : Value();
  if (program != nullptr) program->visible = false;
  return Value::FromObject(shared_from_this());
}

std::shared_ptr<XlsApplication> vExcel::xlsCreate() {
  // Without a program for .xlsx the workbook is still made: Show keeps it in a file and says where.
  QString reason;
  if (!kit::sheet::Opener().Available(&reason)) os::DebugOutput("vExcel: " + kit::ToCp1252(reason));
  // Attaches to the program another holder still keeps alive, so two vExcel objects created while
  // one program is alive share the same list of books.
  return XlsApplication::Running();
}

// An empty argument falls back to cBook. OpenBook raises on a failed read before anything is
// answered; a successful read becomes the active book, but oAS stays on the earlier sheet.
Value vExcel::Open(const std::string& cExcelBook) {
  const std::string name = cExcelBook.empty() ? cBook : cExcelBook;
  RequireApplication().OpenBook(kit::NativeFileName(name));
  return oExcel;
}

// An empty name keeps the sheet's own name. The rename goes through the worksheet's Name property,
// which raises on an invalid or duplicate name.
void vExcel::RenameSheet(const std::string& name) {
  if (!name.empty()) RequireSheet().Set("Name", Value::Text(name));
}

// AddBook appends the book, and active_book answers the last one, so ActiveSheet right afterwards
// is the new book's only sheet.
Value vExcel::BookNew(const std::string& cSName) {
  XlsApplication& program = RequireApplication();
  program.AddBook();
  oAS = program.ActiveSheet();
  RenameSheet(cSName);
  return oAS;
}

// Raises when the program has no workbook yet. AddSheet gets an empty name and the active sheet's
// index, and oAS is then read back from whatever sheet is active afterwards rather than from
// AddSheet's answer.
Value vExcel::SheetNew(const std::string& cSName) {
  XlsApplication& program = RequireApplication();
  auto book = program.active_book();
  if (book == nullptr) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No hay libro activo", "SheetNew");
  book->AddSheet({}, book->active());
  oAS = program.ActiveSheet();
  RenameSheet(cSName);
  return oAS;
}

// Each sheet is made active in turn while its name is read, so afterwards the last sheet is the
// active one. Names are converted to CP1252 for the script; no workbook gives an empty list.
std::vector<std::string> vExcel::SheetList() {
  auto book = RequireApplication().active_book();
  std::vector<std::string> names;
  if (book == nullptr) return names;
  for (size_t index = 0; index < book->sheet_count(); ++index) {
    book->set_active(index);
    names.push_back(kit::ToCp1252(QString::fromStdString(book->sheet(index).name())));
  }
  return names;
}

// Example with sheets A, B, C: for "B", sheets 0 and 1 are activated, the match breaks the loop
// and oAS is B. For "X", all three are activated, cSheet is unchanged and oAS is C. Names compare
// after CP1252 conversion, case included.
Value vExcel::SheetActivate(const std::string& name) {
  XlsApplication& program = RequireApplication();
  auto book = program.active_book();
  if (name.empty() || book == nullptr) {
    oAS = program.ActiveSheet();
    return oAS;
  }
  for (size_t index = 0; index < book->sheet_count(); ++index) {
    book->set_active(index);
    const std::string sheet_name = kit::ToCp1252(QString::fromStdString(book->sheet(index).name()));
    if (sheet_name == name) {
      cSheet = sheet_name;
      break;
    }
  }
  oAS = program.ActiveSheet();
  return oAS;
}

// Values below 1 raise kArgument, and larger ones are clamped to row 1048576 and column 16384, so
// Cell(5, 20000) answers the cell at row 5, column 16384.
Value vExcel::Cell(int nRow, int nCol) {
  if (nRow < 1 || nCol < 1) xbase::Raise(xbase::ErrorCode::kArgument, "Referencia de celda no v\xE1lida", "Cell");
  return RequireSheet().Cells(std::min(nRow, 1048576), std::min(nCol, 16384));
}

// The same 16384 clamp as Cell; the whole column comes from XlsWorksheet::Columns with equal first
// and last column.
Value vExcel::Column(int nCol) {
  if (nCol < 1) xbase::Raise(xbase::ErrorCode::kArgument, "Referencia de columna no v\xE1lida", "Column");
  const int col = std::min(nCol, 16384);
  return RequireSheet().Columns(col, col);
}

// Works on the kit sheet behind oAS; a sheet whose last_col is 0 fits nothing.
void vExcel::ColsAutoFit() {
  kit::sheet::Sheet& used = RequireSheet().sheet();
  for (int col = 1; col <= used.last_col(); ++col) used.AutoFit(col);
}

bool vExcel::Show() {
  auto book = workbook();
  if (book == nullptr) xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No hay libro activo", "Show");
  QString reason;
  if (!kit::sheet::Opener().Available(&reason)) {
    os::DebugOutput("vExcel: " + kit::ToCp1252(reason));
    // The kept file is named after cBookTarget, else cSheet, else Libro. shown_file_ changes only
    // when a file was actually written.
    const std::string& name = !cBookTarget.empty() ? cBookTarget : cSheet;
    const QString kept = KeepWorkbook(*book, kit::FromCp1252(name.empty() ? "Libro" : name));
    if (kept.isEmpty()) return false;
    shown_file_ = kept.toStdString();
    return true;
  }
  // With an opener, the book is written into the DIR_Temp folder. ShowWorkbook reports the written
  // path and, on failure, the reason, which a stop box shows before false is answered.
  const QString folder = WorkbookTempFolder();
  QString shown;
  if (!kit::sheet::ShowWorkbook(*book, folder, &shown, &reason)) {
    VMSGSTOP(kit::sheet::WriteFailureText(folder, reason));
    return false;
  }
  shown_file_ = shown.toStdString();
  // visible is set only after a successful show, so a failed Show leaves the program hidden.
  if (auto program = application()) program->visible = true;
  return true;
}

// Unlike Cell, bad arguments or a missing sheet do not raise: the call writes a debug line and
// leaves the panes as they were.
void vExcel::FreezePanel(int nRow, int nCol) {
  XlsWorksheet* worksheet = sheet();
  if (worksheet == nullptr || nRow < 1 || nCol < 1 || nRow > 1048576 || nCol > 16384) {
    os::DebugOutput("error freze");
    return;
  }
  worksheet->sheet().Freeze(nRow, nCol);
}

void vExcel::End(bool /*lVisible*/) {
  // Quit clears the program's book list. Clearing oAS and oExcel then drops this object's hold on
  // the sheet and the program, so a later Running starts a fresh program unless some other holder
  // keeps this one.
  if (auto program = application()) program->Quit();
  oAS = Value();
  oExcel = Value();
}

// Static because it works only through the cell objects it is given; every read and write goes
// through CellMember or SetCellMember, so any non-object on the way raises.
void vExcel::SaveCell(const Value& xCell, const Value& oCell, const Value& xValue) {
  // The four edges are copied one by one. An edge whose source LineStyle is -4142 is skipped and
  // the target's edge is left as it was; otherwise its LineStyle and Weight are copied.
  for (const int edge : {10, 7, 8, 9}) {
    const Value source = CellBorder(xCell, edge);
    const Value style = CellMember(source, "LineStyle");
    if (CodeIs(style, -4142)) continue;
    const Value target = CellBorder(oCell, edge);
    SetCellMember(target, "LineStyle", style);
    SetCellMember(target, "Weight", CellMember(source, "Weight"));
  }
  // A nil xValue ends the copy here: only borders are carried over, not the value, size,
  // alignment, colour, number format or font.
  if (xValue.is_nil()) return;
  // A text starting with = goes to Formula and anything else to Value, so "=A1*2" becomes a
  // formula while "A1*2" or 12 becomes a value.
  if (xValue.is_text() && !xValue.text().empty() && xValue.text()[0] == '=') {
    SetCellMember(oCell, "Formula", xValue);
  } else {
    SetCellMember(oCell, "Value", xValue);
  }
  // MergeCells and WrapText are copied only when true, and ColumnWidth only when positive, so a
  // false or zero source never undoes the target's setting; RowHeight is always copied.
  const Value merged = CellMember(xCell, "MergeCells");
  if (merged.is_logical() && merged.logical()) SetCellMember(oCell, "MergeCells", merged);
  SetCellMember(oCell, "RowHeight", CellMember(xCell, "RowHeight"));
  const Value width = CellMember(xCell, "ColumnWidth");
  if (width.is_number() && width.number() > 0) SetCellMember(oCell, "ColumnWidth", width);
  // Alignment codes -4131 and -4107, colour and underline code -4142, and the number format
  // Estandar are left off the target. Any other value, nil included, is written.
  const Value horizontal = CellMember(xCell, "HorizontalAlignment");
  if (!CodeIs(horizontal, -4131)) SetCellMember(oCell, "HorizontalAlignment", horizontal);
  const Value vertical = CellMember(xCell, "VerticalAlignment");
  if (!CodeIs(vertical, -4107)) SetCellMember(oCell, "VerticalAlignment", vertical);
  const Value color = CellMember(CellMember(xCell, "Interior"), "ColorIndex");
  if (!CodeIs(color, -4142)) SetCellMember(CellMember(oCell, "Interior"), "ColorIndex", color);
  const Value format = CellMember(xCell, "NumberFormat");
  if (!(format.is_text() && format.text() == "Estandar")) SetCellMember(oCell, "NumberFormat", format);
  const Value wrap = CellMember(xCell, "WrapText");
  if (wrap.is_logical() && wrap.logical()) SetCellMember(oCell, "WrapText", wrap);
  const Value source_font = CellMember(xCell, "Font");
  const Value target_font = CellMember(oCell, "Font");
  // These five font members are copied whatever the source holds.
  for (const char* name : {"Name", "FontStyle", "Size", "Bold", "Italic"}) {
    SetCellMember(target_font, name, CellMember(source_font, name));
  }
  const Value font_color = CellMember(source_font, "ColorIndex");
  if (!CodeIs(font_color, -4142)) SetCellMember(target_font, "ColorIndex", font_color);
  const Value underline = CellMember(source_font, "Underline");
  if (!CodeIs(underline, -4142)) SetCellMember(target_font, "Underline", underline);
}

// Built once, on the first call, through a function-local static, and shared by every VEXCEL
// object. Fields map script names to members, and each method lambda unpacks its arguments with
// the helpers above.
std::shared_ptr<const xbase::ClassInfo> vExcel::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<vExcel> b("VEXCEL");
    kit::ValueField(b, "aVars", &vExcel::aVars);
    kit::ValueField(b, "aDetails", &vExcel::aDetails);
    kit::TextField(b, "cBook", &vExcel::cBook);
    kit::TextField(b, "cSheet", &vExcel::cSheet);
    kit::TextField(b, "cBookTarget", &vExcel::cBookTarget);
    kit::ValueField(b, "oExcel", &vExcel::oExcel);
    kit::ValueField(b, "oAS", &vExcel::oAS);
    b.Method("New", [](xbase::Object& self, std::span<const Value>) { return ExcelOf(self).New(); });
    b.Method("Open", [](xbase::Object& self, std::span<const Value> args) {
      return ExcelOf(self).Open(ExcelTextArg(args, 0));
    });
    b.Method("BookNew", [](xbase::Object& self, std::span<const Value> args) {
      return ExcelOf(self).BookNew(ExcelTextArg(args, 0));
    });
    b.Method("SheetList", [](xbase::Object& self, std::span<const Value>) {
      Value list = Value::NewArray();
      for (const std::string& name : ExcelOf(self).SheetList()) list.array().push_back(Value::Text(name));
      return list;
    });
    b.Method("SheetActivate", [](xbase::Object& self, std::span<const Value> args) {
      return ExcelOf(self).SheetActivate(ExcelTextArg(args, 0));
    });
    b.Method("SheetNew", [](xbase::Object& self, std::span<const Value> args) {
      return ExcelOf(self).SheetNew(ExcelTextArg(args, 0));
    });
    b.Method("xlsCreate", [](xbase::Object& self, std::span<const Value>) {
      // Answers the program object but does not store it in oExcel; only New does that.
      auto program = ExcelOf(self).xlsCreate();
      return program != nullptr ? Value::FromObject(program) : Value();
    });
    b.Method("Cell", [](xbase::Object& self, std::span<const Value> args) {
      return ExcelOf(self).Cell(ExcelIntArg(args, 0, 0), ExcelIntArg(args, 1, 0));
    });
    b.Method("ColsAutoFit", [](xbase::Object& self, std::span<const Value>) {
      ExcelOf(self).ColsAutoFit();
      return Value();
    });
    b.Method("Column", [](xbase::Object& self, std::span<const Value> args) {
      return ExcelOf(self).Column(ExcelIntArg(args, 0, 0));
    });
    b.Method("Show", [](xbase::Object& self, std::span<const Value>) { return Value::Logical(ExcelOf(self).Show()); });
    b.Method("FreezePanel", [](xbase::Object& self, std::span<const Value> args) {
      ExcelOf(self).FreezePanel(ExcelIntArg(args, 0, 0), ExcelIntArg(args, 1, 0));
      return Value();
    });
    b.Method("End", [](xbase::Object& self, std::span<const Value>) {
      ExcelOf(self).End();
      return Value();
    });
    b.Method("Destroy", [](xbase::Object& self, std::span<const Value>) {
      ExcelOf(self).Destroy();
      return Value();
    });
    // The receiver is ignored because SaveCell is static. Missing arguments become nil, so a call
    // with two arguments copies only the borders.
    b.Method("SaveCell", [](xbase::Object&, std::span<const Value> args) {
      auto arg = [&](size_t index) { return index < args.size() ? args[index] : Value(); };
      vExcel::SaveCell(arg(0), arg(1), arg(2));
      return Value();
    });
    return b.Build();
  }();
  return info;
}

// A DIR_Temp that is missing, non-text or empty falls back to the process's current folder.
QString WorkbookTempFolder() {
  const Value folder = OptionalSetting("DIR_Temp");
  if (!folder.is_text() || folder.text().empty()) return QDir::currentPath();
  return kit::NativeFileName(folder.text());
}

// Example: DIR_PDF "C:/data/PDF/" is cleaned to "C:/data/PDF", whose parent "C:/data" gives
// "C:/data/Excel". Without cleanPath, the trailing slash would make the parent the PDF folder
// itself. A blank or unset DIR_PDF means "PDF" in the current folder, so the result is "Excel" in
// the current folder; relative paths also resolve against the current folder.
QString KeptWorkbookFolder() {
  const Value pdf = OptionalSetting("DIR_PDF");
  const QString pdf_folder = pdf.is_text() && !kit::FromCp1252(pdf.text()).trimmed().isEmpty()
                                 ? kit::NativeFileName(pdf.text())
                                 : QDir::current().absoluteFilePath(QStringLiteral("PDF"));
  QString parent = QDir::cleanPath(QDir::current().absoluteFilePath(pdf_folder));
  parent = QFileInfo(parent).absolutePath();
  return QDir(parent).absoluteFilePath(QStringLiteral("Excel"));
}

// Either failure is shown in a stop box and answers an empty string: NewWorkbookFile giving no
// file name, or SaveWorkbook failing. In the second case the partly written file is removed first,
// so no broken workbook stays behind.
QString KeepWorkbook(const kit::sheet::Workbook& book, const QString& name) {
  const QString folder = KeptWorkbookFolder();
  QString reason;
  const QString path = kit::sheet::NewWorkbookFile(folder, name, &reason);
  if (path.isEmpty()) {
    VMSGSTOP(kit::sheet::WriteFailureText(QDir(folder).absoluteFilePath(name), reason));
    return {};
  }
  if (!kit::sheet::SaveWorkbook(book, path, &reason)) {
    QFile::remove(path);
    VMSGSTOP(kit::sheet::WriteFailureText(path, reason));
    return {};
  }
  SayWorkbookKept(path);
  return path;
}

void SayWorkbookKept(const QString& path) {
  // Path separators are made native, and the path sits between the heading and the note, separated
  // by \r\n line breaks.
  VMSGINFO(QStringLiteral("El libro se guard\u00F3 en:\r\n") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n") +
           kit::FromCp1252(kKeptNote));
}

// Examples: 26 gives "Z"; 27 gives 27/26=1 and 27%26=1, so "AA"; 52 has remainder 0, so
// letter(52/26-1)="A" plus "Z" gives "AZ"; 256 gives letter(9)="I" and letter(22)="V", so "IV".
std::string EXCELCOLUMN(int nCol) {
  if (nCol < 1 || nCol > 256) {
    VMSGINFO(QStringLiteral("Valor de columna ") + QString::number(nCol) + QStringLiteral(" fuera de rango 1-256"));
    return "A1";
  }
  auto letter = [](int k) { return std::string(1, char('A' + k - 1)); };
  if (nCol <= 26) return letter(nCol);
  if (nCol % 26 != 0) return letter(nCol / 26) + letter(nCol % 26);
  return letter(nCol / 26 - 1) + "Z";
}

// A failed read raises kOpen with the read-failure text converted to CP1252; a successful read
// answers nothing.
void XLSGETCELL(const std::string& cExcelBook) {
  const QString path = kit::NativeFileName(cExcelBook);
  QString reason;
  // The workbook is read through and let go: nothing of it is kept.
  if (kit::sheet::OpenRows(path, &reason) == nullptr) {
    xbase::Raise(xbase::ErrorCode::kOpen, kit::ToCp1252(kit::sheet::ReadFailureText(path, reason)), "XLSGETCELL");
  }
}

// All three are registered as kFullOnly. VEXCEL creates the object with make_shared, as New's
// shared_from_this requires, and EXCELCOLUMN's argument goes through ClampedInt before the range
// check.
void RegisterSpreadsheetFunctions() {
  using xbase::Safety;
  xbase::RegisterFunction("VEXCEL", 0, Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<vExcel>()); });
  xbase::RegisterFunction("EXCELCOLUMN", 1, Safety::kFullOnly, [](xbase::Call& call) {
    call.result() = Value::Text(EXCELCOLUMN(kit::ClampedInt(call.Number(0))));
  });
  xbase::RegisterFunction("XLSGETCELL", 1, Safety::kFullOnly, [](xbase::Call& call) {
    XLSGETCELL(call.Text(0));
    call.result() = Value();
  });
}
