/*
 * Implements VPRINTDOCS, the document object that print scripts drive: its member table, its
 * structures and the lookups that reach a structure by number. Each structure holds the columns,
 * rows, line counts, header, titles and font settings of one part of the document, and all of them
 * live in the C++ vector structures_. aData, aDataStru and the other structure arrays are
 * read-only properties that View rebuilds into new arrays on every read, one element function per
 * property. New runs CreateForm and then Create; Create resets the barcode, raises OnCreate and
 * rebuilds kCreatedStructures empty structures, and raises an error instead while begun_ is set.
 * AddPrintDocsMethods adds the script methods to the class.
 */
#include "printing/vprintdocs.h"

#include <cmath>
#include <exception>

#include "platform/kit/print/print_classes.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "printing/tbarcode.h"
#include "printing/vcompiler.h"
#include "printing/vprintdocs_methods.h"

namespace {

using xbase::MemberType;
using xbase::Value;

Value ElementColumns(const VPrintDocs::Structure& s) {
  Value list = Value::NewArray();
  // Each column becomes an object value in a new array.
  for (const auto& column : s.columns) list.array().push_back(Value::FromObject(column));
  return list;
}
Value ElementRows(const VPrintDocs::Structure& s) {
  Value list = Value::NewArray();
  for (const auto& row : s.rows) list.array().push_back(Value::FromObject(row));
  return list;
}
Value ElementLines(const VPrintDocs::Structure& s) { return Value::Number(s.lines); }
Value ElementRowsPerPage(const VPrintDocs::Structure& s) { return Value::Number(s.rows_per_page); }
Value ElementHeader(const VPrintDocs::Structure& s) {
  Value line = Value::NewArray();
  // A three-element array: the header's x position, its text and its font.
  line.array() = {s.header_x, s.header_text, s.header_font};
  return line;
}
Value ElementTitles(const VPrintDocs::Structure& s) {
  Value line = Value::NewArray();
  line.array().assign(s.titles.begin(), s.titles.end());
  return line;
}
Value ElementFont(const VPrintDocs::Structure& s) { return s.font; }
Value ElementStyle(const VPrintDocs::Structure& s) { return s.style; }
Value ElementSize(const VPrintDocs::Structure& s) { return s.size; }

// A structure number as scripts write it: a whole number from 1 on.
std::optional<size_t> StructureNumber(const Value& number) {
  if (!number.is_number()) return std::nullopt;
  const double n = number.number();
  // Rejects non-numbers, NaN and infinity, values below 1, fractions and values above
  // kMaxStructures: 2 gives 2, while 2.5 and 0 give nullopt.
  if (!std::isfinite(n) || n < 1 || n != std::floor(n) || n > double(VPrintDocs::kMaxStructures)) return std::nullopt;
  return size_t(n);
}

}  // namespace

VPrintDocs::VPrintDocs() : VPrintDocs(Class()) {}

VPrintDocs::VPrintDocs(std::shared_ptr<const xbase::ClassInfo> class_info) : Object(std::move(class_info)) {
  // Gives each new object its own empty arrays for the four list members.
  FreshLists();
}

VPrintDocs::~VPrintDocs() = default;

void VPrintDocs::FreshLists() {
  for (const char* list : {"aPagos", "aPagosRelacionados", "aAttached", "aSendTo"}) Set(list, Value::NewArray());
}

std::shared_ptr<const xbase::ClassInfo> VPrintDocs::Class() {
  using D = VPrintDocs;
  static const auto info = [] {
    xbase::ClassBuilder<D> builder("VPRINTDOCS");
    builder
        .Property("oDevice", MemberType::kAny,
                  [](const D& d) { return Value::FromObject(d.device()); },
                  [](D& d, const Value& v) {
                    // Any value that is not a kit::XPrinter object clears device_, so device()
                    // falls back to the global printer.
                    d.device_ = v.is_object() ? std::dynamic_pointer_cast<kit::XPrinter>(v.object_ref()) : nullptr;
                  })
        .Data("nPaperSizeType", MemberType::kNumber, Value::Integer(0))
        .Data("oParent", MemberType::kAny)
        .Data("nMapMode", MemberType::kNumber, Value::Integer(1))
        .Data("oFontStd", MemberType::kAny)
        .Data("oFontBld", MemberType::kAny)
        .Data("oFontTitle", MemberType::kAny)
        .Data("oFontBody", MemberType::kAny)
        .Data("nError", MemberType::kNumber, Value::Integer(0))
        .Data("lIsPrinting", MemberType::kLogical, Value::Logical(false))
        .Data("oBarLabel", MemberType::kAny)
        .Data("oCodeBar", MemberType::kAny)
        .Data("nColorDefault", MemberType::kNumber, Value::Integer(0))
        .Data("nOrientation", MemberType::kNumber, Value::Integer(1))
        .Data("lPreView", MemberType::kLogical, Value::Logical(false))
        .Data("nCopies", MemberType::kNumber, Value::Integer(1))
        .Data("nYPos", MemberType::kNumber, Value::Integer(100))
        .Data("nSaveRow", MemberType::kAny)
        .Data("nInitDataRow", MemberType::kAny)
        .Data("nPageHeight", MemberType::kAny)
        .Data("nPartidas", MemberType::kAny)
        .Data("nRowsxDeparts", MemberType::kNumber, Value::Integer(50))
        .Data("nRowEndDatas", MemberType::kNumber, Value::Integer(50))
        .Data("nHeightRow", MemberType::kAny)
        .Data("nWidthCol", MemberType::kAny)
        .Data("nCurrCol", MemberType::kAny)
        .Data("nRowTitles", MemberType::kAny)
        .Property("aData", MemberType::kArray, [](const D& d) { return d.View(ElementRows); }, nullptr)
        .Property("aDataStru", MemberType::kArray, [](const D& d) { return d.View(ElementColumns); }, nullptr)
        .Property("aDataLines", MemberType::kArray, [](const D& d) { return d.View(ElementLines); }, nullptr)
        .Property("aRowsxStruc", MemberType::kArray, [](const D& d) { return d.View(ElementRowsPerPage); }, nullptr)
        .Property("aHeadersLine", MemberType::kArray, [](const D& d) { return d.View(ElementHeader); }, nullptr)
        .Property("aTitlesLine", MemberType::kArray, [](const D& d) { return d.View(ElementTitles); }, nullptr)
        .Property("aFontStru", MemberType::kArray, [](const D& d) { return d.View(ElementFont); }, nullptr)
        .Property("aStyleStru", MemberType::kArray, [](const D& d) { return d.View(ElementStyle); }, nullptr)
        .Property("aFontSizeStru", MemberType::kArray, [](const D& d) { return d.View(ElementSize); }, nullptr)
        .Data("oPago", MemberType::kAny)
        .Data("aPagos", MemberType::kArray)
        .Data("aPagosRelacionados", MemberType::kArray)
        .Data("nPagoActual", MemberType::kNumber, Value::Integer(1))
        .Data("nPagosNum", MemberType::kNumber, Value::Integer(1))
        .Data("nRowPartidas", MemberType::kAny)
        .Data("cFontPartidas", MemberType::kAny, Value::Text(""))
        .Data("cStylePartidas", MemberType::kAny, Value::Text(""))
        .Data("nSizePartidas", MemberType::kAny, Value::Integer(0))
        .Data("cJobTitle", MemberType::kText, Value::Text("reporte velkosoftware"))
        .Data("cSealFile", MemberType::kText, Value::Text(""))
        .Data("cPrinterName", MemberType::kText, Value::Text(""))
        .Data("nWidth", MemberType::kNumber, Value::Integer(2000))
        .Data("nXOffSet", MemberType::kNumber, Value::Integer(1))
        .Data("nOrderDatas", MemberType::kNumber, Value::Integer(0))
        .Data("nInterSpace", MemberType::kAny, Value::Integer(1))
        .Data("lTotals", MemberType::kLogical, Value::Logical(false))
        .Data("nFontStdSize", MemberType::kAny)
        .Data("aAttached", MemberType::kArray)
        .Data("aSendTo", MemberType::kArray)
        .Data("lValDocument", MemberType::kLogical, Value::Logical(true))
        .Data("lCompile", MemberType::kLogical, Value::Logical(false))
        .Data("nImpuestos", MemberType::kNumber, Value::Integer(0))
        .Data("OnCreate", MemberType::kAny)
        .Data("OnPrintHeader", MemberType::kAny)
        .Data("OnPrintFooter", MemberType::kAny)
        .Data("OnPrintTemplates", MemberType::kAny)
        .Data("Templates", MemberType::kAny);
    // The methods are added after all members are declared, then the class is built once and kept
    // in the static.
    printing::AddPrintDocsMethods(builder);
    return builder.Build();
  }();
  return info;
}

Value VPrintDocs::View(Value (*element)(const Structure&)) const {
  // Up to the last structure that has a row list: after ClearDatas without argument the lists
  // are 19 long, whatever the count of structures.
  size_t count = structures_.size();
  // For example, with three structures where only the second has a row list, aData reads {nil,
  // rows2}; the third is dropped and the first becomes nil. Every other element gives one entry
  // per structure.
  if (element == ElementRows) {
    while (count > 0 && !structures_[count - 1].has_row_list) --count;
  }
  Value list = Value::NewArray();
  list.array().reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const bool absent = element == ElementRows && !structures_[i].has_row_list;
    list.array().push_back(absent ? Value() : element(structures_[i]));
  }
  return list;
}

// An oDevice that was set wins; otherwise the current global printer is used on each call.
std::shared_ptr<kit::XPrinter> VPrintDocs::device() const { return device_ ? device_ : kit::Printer(); }

kit::XCanvas& VPrintDocs::canvas() const { return *device()->canvas(); }

double VPrintDocs::Number(std::string_view member) const {
  const Value value = Get(member);
  // A missing or non-numeric member reads as 0.
  return value.is_number() ? value.number() : 0;
}

void VPrintDocs::SetNumber(std::string_view member, double value) { Set(member, Value::Number(value)); }

Value VPrintDocs::RaiseEvent(std::string_view name) {
  const Value handler = Get(name);
  // A handler that is not a block is skipped and gives nil; a block gets the document itself as
  // its only argument.
  if (!handler.is_block()) return {};
  const Value self = Value::FromObject(shared_from_this());
  return handler.block().Call(std::span<const Value>(&self, 1));
}

void VPrintDocs::New() {
  CreateForm();
  Create();
}

void VPrintDocs::Create() {
  // Both members are cleared first, so a barcode that fails to construct leaves them nil; the
  // failure is only logged.
  Set("oBarLabel", Value());
  Set("oCodeBar", Value());
  try {
    auto barcode = std::make_shared<TBarcode>();
    barcode->SetLinWidth(2);
    barcode->SetType(8);
    Set("oCodeBar", Value::FromObject(barcode));
  } catch (const std::exception& error) {
    os::DebugOutput(std::string("VPrintDocs: no se pudo crear el c\xF3" "digo de barras: ") + error.what());
  }
  // OnCreate runs, and nPagoActual and nImpuestos are reset, before the printing check, so all of
  // this still happens when Create then raises.
  RaiseEvent("OnCreate");
  SetNumber("nPagoActual", 1);
  SetNumber("nImpuestos", 0);
  if (begun_) {
    os::DebugOutput("CREATE: el documento se est\xE1 imprimiendo; sus estructuras se conservan");
    xbase::Raise(xbase::ErrorCode::kUnsupported, "Document is printing", "CREATE", {}, 1132);
  }
  // Rebuilt from empty, so the structures are numbered 1 to kCreatedStructures again.
  structures_.clear();
  for (size_t i = 0; i < kCreatedStructures; ++i) AddStru();
}

VPrintDocs::Structure* VPrintDocs::FindStructure(const Value& number, size_t fallback) {
  // A nil number takes the fallback; a fallback of 0, or a number past the last structure, gives
  // nullptr. For example, 3 with two structures gives nullptr.
  const std::optional<size_t> n = number.is_nil() ? std::optional<size_t>(fallback) : StructureNumber(number);
  if (!n || *n == 0 || *n > structures_.size()) return nullptr;
  return &structures_[*n - 1];
}

const VPrintDocs::Structure* VPrintDocs::FindStructure(const Value& number, size_t fallback) const {
  // The const lookup reuses the non-const one; it only reads.
  return const_cast<VPrintDocs*>(this)->FindStructure(number, fallback);
}

VPrintDocs::Structure& VPrintDocs::StructureFor(const Value& number, std::string_view operation, size_t fallback) {
  if (Structure* found = FindStructure(number, fallback)) return *found;
  std::string upper = xbase::UpperName(operation);
  // Logs the operation in capitals with the current structure count, then raises an argument error
  // that carries the number it was given.
  os::DebugOutput(upper + ": la estructura no existe (" + std::to_string(structures_.size()) + " estructuras)");
  xbase::Raise(xbase::ErrorCode::kArgument, "Structure does not exist", upper, {number}, 1132);
}

size_t VPrintDocs::AddStru() {
  if (structures_.size() >= kMaxStructures) {
    os::DebugOutput("ADDSTRU: el documento ya tiene " + std::to_string(kMaxStructures) + " estructuras");
    xbase::Raise(xbase::ErrorCode::kLimit, "Too many structures", "ADDSTRU", {}, 1132);
  }
  Structure& added = structures_.emplace_back();
  // After emplace_back the size is the new structure's 1-based number, so numbers always match
  // positions.
  added.number = structures_.size();
  return added.number;
}

void VPrintDocs::set_program(std::shared_ptr<vProgram> program, std::shared_ptr<xbase::Variables> variables) {
  program_ = std::move(program);
  program_variables_ = std::move(variables);
}

std::shared_ptr<xbase::Variables> VPrintDocs::StatementVariables() const {
  // Without a program's variables, each call returns a new empty set, so nothing carries over
  // between calls.
  return program_variables_ ? program_variables_ : std::make_shared<xbase::Variables>();
}

double TicketPageHeight(const VPrintDocs& document) {
  const auto& first = document.structures();
  if (first.empty()) return 80 * 38;
  // The first structure's row count times its lines, plus 80, times 38: 10 rows of 2 lines give
  // (20 + 80) × 38 = 3800, and no structures give 3040.
  return (double(first[0].rows.size()) * first[0].lines + 80) * 38;
}

void RegisterPrintDocsFunctions() {
  xbase::RegisterFunction("VPRINTDOCS", 0, xbase::Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<VPrintDocs>()); });
  RegisterCashDrawerFunction();
}
