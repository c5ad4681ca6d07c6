/*
 * Builds documents whose layout comes from a compiled print-format script. LoadForm attaches a
 * program, either from a cache value or compiled from a file in the formats folder. CompileForm
 * runs the program's global statements and column definitions. CreateForm binds the page events,
 * so each page's templates, header and footer run the matching statement lists. Every run has the
 * document as the current object, the one variables scope created with the document, and the
 * document's budget. Depart, called by those statements, adds or updates the columns of a
 * structure.
 */
#include "printing/vprintdocsform.h"

#include <exception>

#include "admin/format_file.h"
#include "helpers/vappdata.h"
#include "helpers/vfiledebuger.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "printing/vcompiler.h"
#include "printing/vprintdocs_methods.h"

namespace {

using printing::BodyEntry;
using printing::MethodArg;
using printing::ScriptStatement;
using xbase::MemberType;
using xbase::Value;
using Args = std::span<const Value>;

constexpr std::string_view kWaitTitle = "Compilador Formatos";
constexpr std::string_view kWaitText = "Generando Reporte.\nEspere...\n";

// AppData as a statement sees it: the company members, the working date and the branch, read
// only (nil while the settings lack one). Any other member, an assignment or a method fails
// like an unknown member.
class ReadOnlySettings final : public xbase::Object {
 public:
  // Compared upper-cased, so empresa_nombre answers like EMPRESA_Nombre.
  static bool Answers(std::string_view name) {
    const std::string upper = xbase::UpperName(name);
    return upper.starts_with("EMPRESA_") || upper == "BFECHADETRABAJO" || upper == "DFECHADETRABAJO" ||
           upper == "CALMACEN" || upper == "CALMACENNOMBRE";
  }
  // A member it answers that the settings lack is nil (an optional company datum).
  Value Get(std::string_view name) const override {
    // Any name it does not answer raises the same error as an unknown member (1004).
    if (Answers(name)) return AppData().HasMember(name) ? AppData().Get(name) : Value();
    xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No exported variable", xbase::UpperName(name), {}, 1004);
  }
  // Every assignment raises, even to a name Get answers; the underscore marks the name as an
  // assignment.
  void Set(std::string_view name, const Value&) override {
    xbase::Raise(xbase::ErrorCode::kNoVarMethod, "No exported variable", "_" + xbase::UpperName(name), {}, 1005);
  }
  // A call without arguments reads like Get; any argument raises as an unknown method.
  Value Send(std::string_view name, Args args) override {
    if (args.empty()) return Get(name);
    xbase::Raise(xbase::ErrorCode::kNoMethod, "No exported method", xbase::UpperName(name), {}, 1004);
  }
};

// A column named by one of these markers never merges with an earlier column of the same field, so
// each Depart with it adds a new column.
bool IsColumnMarker(const Value& field) {
  if (!field.is_text()) return false;
  const std::string& name = field.text();
  return name == "CR" || name == "FN" || name == "ST" || name == "SZ";
}

// The condition a column keeps: a logical as ".T." or ".F.", a text as written (".t." when
// empty), which must compile against the safe functions.
Value ColumnCondition(const Value& when) {
  if (when.is_nil()) return Value::Text(".T.");
  if (when.is_logical()) return Value::Text(when.logical() ? ".T." : ".F.");
  if (!when.is_text()) {
    os::DebugOutput("Depart: la condici\xF3n no es texto ni l\xF3gico; se toma .t.");
    return Value::Text(".t.");
  }
  if (when.text().empty()) return Value::Text(".t.");
  (void)printing::CompileFormatText(when.text());  // raises when it does not compile
  return when;
}

}  // namespace

VPrintDocsForm::VPrintDocsForm() : VPrintDocsForm(Class()) {}

// AppData lives in the variables scope that every statement of this document shares.
VPrintDocsForm::VPrintDocsForm(std::shared_ptr<const xbase::ClassInfo> class_info)
    : VPrintDocs(std::move(class_info)), variables_(std::make_shared<xbase::Variables>()) {
  variables_->Set("AppData", Value::FromObject(std::make_shared<ReadOnlySettings>()));
}

VPrintDocsForm::~VPrintDocsForm() = default;

std::shared_ptr<const xbase::ClassInfo> VPrintDocsForm::Class() {
  using D = VPrintDocsForm;
  static const auto info = [] {
    xbase::ClassBuilder<D> builder("VPRINTDOCSFORM", VPrintDocs::Class());
    const auto plain = [&builder](const char* name, void (*call)(D&, Args)) {
      builder.Method(name, [call](xbase::Object& self, Args args) {
        call(static_cast<D&>(self), args);
        return Value();
      });
    };
    // oProgram accepts only a vProgram or nil, and never while safe text is evaluating. Nil passes
    // no program, and either way the document keeps its variables scope.
    builder
        .Property("oProgram", MemberType::kAny, [](const D& d) { return Value::FromObject(d.program()); },
                  [](D& d, const Value& v) {
                    // A format's statements never replace the program they run from.
                    if (xbase::EvaluatingSafeText()) {
                      xbase::Raise(xbase::ErrorCode::kNoVarMethod, "Not allowed in a print format", "_OPROGRAM", {},
                                   1005);
                    }
                    auto program = v.is_object() ? std::dynamic_pointer_cast<vProgram>(v.object_ref()) : nullptr;
                    if (!v.is_nil() && !program) {
                      xbase::Raise(xbase::ErrorCode::kDataType, "Argument error", "_OPROGRAM", {v}, 1005);
                    }
                    d.set_program(std::move(program), d.variables_);
                  })
        .Data("cFileFormat", MemberType::kText, Value::Text(""))
        .Data("nColumn", MemberType::kNumber, Value::Integer(0));
    builder.Method("CreateForm", [](xbase::Object& self, Args) {
      static_cast<D&>(self).CreateForm();
      return Value::FromObject(self.shared_from_this());
    });
    builder.MethodByRef("LoadForm", [](xbase::Object& self, std::span<Value> args) {
      Value* cache = args.size() > 1 ? &args[1] : nullptr;
      static_cast<D&>(self).LoadForm(args.empty() ? Value() : args[0], cache);
      return Value();
    });
    plain("CompileForm", [](D& d, Args) { d.CompileForm(); });
    plain("DataHeader", [](D& d, Args) { d.DataHeader(); });
    plain("DataFooter", [](D& d, Args) { d.DataFooter(); });
    plain("DataTemplates", [](D& d, Args) { d.DataTemplates(); });
    plain("Depart", [](D& d, Args a) { d.Depart(a); });
    // Departs takes the structure first: arguments 1 to 10 become Depart's 0 to 9, and the
    // structure moves to index 10.
    plain("Departs", [](D& d, Args a) {
      // The structure first, then Depart's arguments.
      std::vector<Value> moved;
      for (size_t i = 1; i <= 10; ++i) moved.push_back(MethodArg(a, i));
      moved.push_back(MethodArg(a, 0));
      d.Depart(moved);
    });
    return builder.Build();
  }();
  return info;
}

void VPrintDocsForm::CreateForm() {
  Set("nColumn", Value::Integer(0));
  // Each handler reaches the document through its argument: the document holds no reference to
  // itself.
  const auto bind = [this](const char* event, void (VPrintDocsForm::*run)()) {
    Set(event, Value::FromBlock(xbase::MakeNativeBlock([run](std::span<const Value> args) -> Value {
          if (args.empty() || !args[0].is_object()) return {};
          if (auto* document = dynamic_cast<VPrintDocsForm*>(&args[0].object())) (document->*run)();
          return {};
        })));
  };
  bind("OnPrintHeader", &VPrintDocsForm::DataHeader);
  bind("OnPrintFooter", &VPrintDocsForm::DataFooter);
  bind("OnPrintTemplates", &VPrintDocsForm::DataTemplates);
}

std::string VPrintDocsForm::FormatName(const Value& file) const {
  const Value name = file.is_nil() ? Get("cFileFormat") : file;
  return name.is_text() ? std::string(name.text()) : std::string();
}

std::shared_ptr<vCompiler> VPrintDocsForm::compiler() const { return std::dynamic_pointer_cast<vCompiler>(program()); }

// An attached program is kept, and a cached vProgram is reused without reading any file. Otherwise
// an empty path from FormatFilePath gets the stop box and nError 1. A valid one is loaded and
// compiled under the budget, and the program is attached and cached whatever nError it reports.
void VPrintDocsForm::LoadForm(const Value& file, Value* cache) {
  if (program()) return;
  if (cache != nullptr && cache->is_object()) {
    if (auto cached = std::dynamic_pointer_cast<vProgram>(cache->object_ref())) {
      set_program(std::move(cached), variables_);
      return;
    }
  }
  const std::string name = FormatName(file);
  const std::string path = admin::FormatFilePath(name, *env_);
  if (path.empty()) {
    os::DebugOutput("LoadForm: nombre de formato no v\xE1lido: " + name);
    ui().Stop(kBadFormatName);
    Set("nError", Value::Integer(1));
    return;
  }
  auto loaded = std::make_shared<vCompiler>(&ui(), env_);
  RunBudgeted([&] {
    loaded->New(path);
    loaded->Load();
  });
  Set("nError", Value::Integer(loaded->nError()));
  set_program(loaded, variables_);
  if (cache != nullptr) *cache = Value::FromObject(loaded);
}

// The context is built at each call, binding this document as oSelf with the shared variables.
void VPrintDocsForm::RunStatements(std::span<const ScriptStatement> statements) {
  if (statements.empty()) return;
  const xbase::EvalContext context = printing::FormatContext(Value::FromObject(shared_from_this()), variables_);
  RunBudgeted([&] { printing::RunScriptStatements(statements, context); });
}

// The wait window closes through WaitOff's destructor even if a statement throws. The global
// statements run first, then each body section in order: a sublist runs as one budgeted run, and a
// single entry as its own.
void VPrintDocsForm::CompileForm() {
  const std::shared_ptr<vProgram> loaded = program();
  if (!loaded) return;
  // The lists stay alive while they run, whatever a statement does to oProgram.
  const std::shared_ptr<const printing::CompiledScript> script = loaded->shared_script();
  ui().WaitOn(kWaitTitle, kWaitText);
  struct WaitOff {
    ScriptUi& ui;
    ~WaitOff() { ui.WaitOff(); }
  } wait_off{ui()};
  RunStatements(script->commands);
  for (const std::vector<BodyEntry>& section : script->body) {
    for (const BodyEntry& entry : section) {
      if (entry.is_sublist) {
        RunStatements(entry.sublist);
      } else {
        RunStatements(std::span<const ScriptStatement>(&entry.statement, 1));
      }
    }
  }
}

void VPrintDocsForm::DataHeader() {
  if (const std::shared_ptr<vProgram> loaded = program()) RunStatements(loaded->shared_script()->header);
}

void VPrintDocsForm::DataFooter() {
  if (const std::shared_ptr<vProgram> loaded = program()) RunStatements(loaded->shared_script()->footer);
}

void VPrintDocsForm::DataTemplates() {
  if (const std::shared_ptr<vProgram> loaded = program()) RunStatements(loaded->shared_script()->templates);
}

// Argument 0 is cField and 10 the structure (nil: 1). lFix and lTotal default to false. The
// condition goes through ColumnCondition before the column is touched, so an uncompilable
// condition changes nothing.
void VPrintDocsForm::Depart(Args args) {
  const Value& field = MethodArg(args, 0);
  const Value& struc = MethodArg(args, 10);
  Structure& structure = StructureFor(struc.is_nil() ? Value::Integer(1) : struc, "Depart");
  const Value fix = MethodArg(args, 5).is_nil() ? Value::Logical(false) : MethodArg(args, 5);
  const Value total = MethodArg(args, 7).is_nil() ? Value::Logical(false) : MethodArg(args, 7);
  const Value when = ColumnCondition(MethodArg(args, 8));
  const bool fixed = fix.is_logical() ? fix.logical() : fix.is_number() && fix.number() != 0;
  // nColumn counts non-fixed columns only, and every column takes its value as nPos: two plain
  // columns and then a fixed one get 1, 2 and 2.
  if (!fixed) SetNumber("nColumn", Number("nColumn") + 1);

  Record column;
  // A column with the same text cField is reused, so defining a field again updates it.
  if (!IsColumnMarker(field)) {
    for (const Record& existing : structure.columns) {
      const Value& name = existing->record().Get("cField");
      if (name.is_text() && field.is_text() && name.text() == field.text()) {
        column = existing;
        break;
      }
    }
  }
  if (!column) column = AddCol(structure);
  kit::XStruct& record = column->record();
  record.Set("cField", field);
  static constexpr std::pair<size_t, const char*> kGiven[] = {
      {6, "cHeader"}, {1, "nAlign"}, {2, "cPicture"}, {3, "nLeft"}, {4, "nSize"}, {9, "cType"}};
  // Omitted arguments keep the column's earlier or default values; cField, nPos, bWhen, lTotal and
  // lFix are always written.
  for (const auto& [index, member] : kGiven) {
    if (!MethodArg(args, index).is_nil()) record.Set(member, MethodArg(args, index));
  }
  record.Set("nPos", Get("nColumn"));
  record.Set("bWhen", when);
  record.Set("lTotal", total);
  record.Set("lFix", fix);
}

void RegisterPrintDocsFormFunctions() {
  // Registered only in the full registry, so format statements cannot create one.
  xbase::RegisterFunction("VPRINTDOCSFORM", 0, xbase::Safety::kFullOnly, [](xbase::Call& call) {
    call.result() = Value::FromObject(std::make_shared<VPrintDocsForm>());
  });
}
