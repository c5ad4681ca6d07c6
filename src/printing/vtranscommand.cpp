/*
 * Turns one print-format statement into a message sent to oSelf, and runs compiled statements
 * under a per-thread work budget and nesting count. Translate finds the first bracketed group by
 * counting brackets and rewrites the document's object prefixes in the parameters so they go
 * through oSelf. It then wraps the leading word as "oSelf:word(...)". CompileFormatText and
 * FormatContext hand on the same FormatRefusedNames, so the names are refused both when a text
 * compiles and when it runs. RunScriptStatement charges the budget that BudgetScope put in force,
 * evaluates in a guarded step, and uses run_depth to let depth and memory failures rise to the
 * outermost run, which reports them.
 */
#include "printing/vtranscommand.h"

#include "helpers/verrormanager.h"
#include "helpers/vfiledebuger.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "printing/vexpparser.h"

using xbase::Value;

namespace printing {
namespace {

// The data objects of the document, addressed through oSelf wherever a parameter text names
// them. Two entries appear twice on purpose: the second pass is undone by the repair of
// "oSelfoSelf" that follows.
const char* const kObjectPrefixes[] = {
    ":oDocumento:", ":oXML:", ":oINE:", ":oAlmacen:", ":oEmisor:", ":oReceptor:", ":oVendedor:", ":oEmpleado:",
    ":oNomina:", ":oProductos:", ":oImpuestos:", ":oImpuestosCFD:", ":oImpuestosLocales:", ":oImpuestosFederales:",
    ":oImpuestosTotales:", ":oCartaPorte:", ":oCtaPorteUbicaciones:", ":oCtaPteOperador:", ":oCtaPteArrendatario:",
    ":oCtaPtePropietario:", ":oCtaPteNotificado:", ":oCtaPteVehiculo:", ":oCtaPteOrigen:", ":oCtaPteDestino:",
    ":oCtaPteMercancias:", ":oCtaPteTranspFederal:", ":oMercancias:", ":oFigTransporte:", ":oPago:",
    ":oPagosRelacionados:", ":oCliente:", ":oProveedor:", ":oDocumentoCarta:", ":oDocGanadero:", ":oCartaPorte:",
    ":oCPOrigen:", ":oCPDestino:", ":oFigTransporte:", ":oCtaPteidVehicular:", ":oCtaPteidVehicSeguros:",
    ":oCtaPteidVRemolque:", ":oAcuse:", ":NumDatas", ":oTotales", ":nPagoActual", ":nPagosNum", ":oPago",
    ":NextPago", ":GetPago", ":CurrPago", ":oRepartidor"};

// Nested runs of statements on this thread (a block's statements inside the statement that ran
// the block).
thread_local int run_depth = 0;

// The budget in force on this thread, set and restored by BudgetScope; while it is null,
// RunScriptStatement takes no work before a statement runs.
thread_local DocumentBudget* current_budget = nullptr;

// Holds one level of run_depth for its lifetime, so the count drops again even when the guarded
// step is left by a raised error.
struct RunDepth {
  RunDepth() { ++run_depth; }
  ~RunDepth() { --run_depth; }
};

// Writes two debug lines: the ERRORCATCH text of the error, then the statement's text.
void Report(const xbase::ErrorRef& error, const std::string& statement) {
  DebugOut({Value::Text(ERRORCATCH(Value::FromObject(error)))});
  DebugOut({Value::Text(statement)});
}

}  // namespace

// The list the registered VTRANSCOMMAND uses when its second argument is not an object with an
// aCommRepl member.
const std::vector<std::string>& DefaultCommRepl() {
  static const std::vector<std::string> list = {
      ":oDocumento:", ":oXML:", ":oINE:", ":oAlmacen:", ":oEmisor:", ":oReceptor:", ":oVendedor:", ":oEmpleado:",
      ":oNomina:", ":oProductos:", ":oPago:", ":oPagosRelacionados:", ":oCliente:", ":oProveedor:",
      ":oDocumentoCarta:", ":oDocGanadero:", ":oCartaPorte:", ":oCPOrigen:", ":oCPDestino:", ":oAcuse:",
      ":NumDatas", ":oTotales", ":oImpuestos", ":nPagoActual", ":nPagosNum", ":oPago", ":NextPago", ":GetPago",
      ":CurrPago", "oSelfoSelf"};
  return list;
}

const std::vector<std::string>& FormatRefusedNames() {
  static const std::vector<std::string> names = {"ODEVICE", "OPARENT", "OBARLABEL", "OCODEBAR", "OFILE"};
  return names;
}

xbase::Expression CompileFormatText(std::string_view text) {
  xbase::CompileOptions options{&xbase::SafeRegistry(), nullptr};
  options.refused_names = &FormatRefusedNames();
  return xbase::Expression::Compile(text, options);
}

xbase::EvalContext FormatContext(const Value& self, std::shared_ptr<xbase::Variables> variables) {
  xbase::EvalContext context;
  context.self = self;
  context.variables = std::move(variables);
  context.refused_names = &FormatRefusedNames();
  return context;
}

// Worked example: "Texto(10, :oEmisor:cNombre)" gives params "10, :oEmisor:cNombre", which becomes
// "10, oSelf:oEmisor:cNombre", so the text is "oSelf:Texto(10, oSelf:oEmisor:cNombre)".
Translation Translate(std::string_view command, const std::vector<std::string>& comm_repl) {
  Translation translation;
  std::string params;
  const size_t open = command.find('(');
  if (open != std::string_view::npos) {
    int level = 0;
    size_t close = std::string_view::npos;
    // The scan starts on the first "(" itself, so level is 1 there and drops to 0 only at its
    // matching ")"; in "A(f(x))b" the close is the second ")".
    for (size_t at = open; at < command.size(); ++at) {
      if (command[at] == '(') ++level;
      if (command[at] == ')' && --level == 0) {
        close = at;
        break;
      }
    }
    if (close == std::string_view::npos) {
      // With no matching ")" everything after the first "(" is taken as parameters, inner brackets
      // included.
      translation.unclosed = true;
      params = command.substr(open + 1);
    } else {
      params = command.substr(open + 1, close - open - 1);
      // Text after the matching ")" only raises the flag; it never reaches the stored text.
      translation.trailing = !TrimBlanks(command.substr(close + 1)).empty();
    }
  }
  std::string name = VGETWORD(command, 1, "(");
  // The leading ":" is removed before the ".t." check, so ":.t." is also returned with an empty
  // text.
  if (name.starts_with(':')) name.erase(0, 1);
  name = std::string(TrimBlanks(name));
  if (name == ".t.") return translation;

  if (params.find(':') != std::string::npos) {
    // Each listed prefix gets "oSelf" in front. A prefix already written as "oSelf:oEmisor:", a
    // prefix listed twice, or one contained in another (":oPago:" then ":oPago") comes out as
    // "oSelfoSelf...".
    for (const char* prefix : kObjectPrefixes) {
      if (params.find(prefix) != std::string::npos) params = ReplaceAll(params, prefix, std::string("oSelf") + prefix);
    }
    // This collapses every doubled prefix made by the loop above back to a single "oSelf".
    params = ReplaceAll(params, "oSelfoSelf", "oSelf");
    // Only the first entry whose ":"-prefixed form appears is rewritten; the replacement targets
    // the entry itself, and the break stops further entries.
    for (const std::string& entry : comm_repl) {
      if (params.find(":" + entry) != std::string::npos) {
        params = ReplaceAll(params, entry, "oSelf" + entry);
        break;
      }
    }
  }
  if (name.empty()) {
    translation.text = std::move(params);
  } else {
    // Blank parameters become NIL, so "Salto()" becomes "oSelf:Salto(NIL)".
    translation.text = "oSelf:" + name + "(" + (TrimBlanks(params).empty() ? std::string("NIL") : params) + ")";
  }
  return translation;
}

bool RunScriptStatement(const ScriptStatement& statement, const xbase::EvalContext& context, Value& out) {
  // A statement without code answers nil and false without taking work or counting depth.
  if (statement.code.empty()) {
    out.SetNil();
    return false;
  }
  DocumentBudget* budget = current_budget;
  if (budget != nullptr) {
    // spent is read before TakeWork, so the two debug lines are written only when the budget was
    // not yet marked spent.
    const bool refused_before = budget->spent;
    if (!xbase::TakeWork()) {
      if (!refused_before) {
        // The limit is shown in milliseconds: the default 20'000'000'000 ns prints as 20000 ms.
        DebugOut({Value::Text("Formato detenido: demasiadas instrucciones (" +
                              std::to_string(budget->cpu_allowed_ns / 1'000'000) + " ms de proceso)")});
        DebugOut({Value::Text(statement.text)});
      }
      out.SetNil();
      return false;
    }
  }
  // Only statements that got past the budget count toward the nesting depth.
  RunDepth depth;
  return xbase::GuardedStep(
      [&] {
        xbase::FrameGuard frame(statement.file, statement.line);
        statement.code.Evaluate(context, out);
      },
      [&](const xbase::ErrorRef& error) {
        out.SetNil();
        const bool memory = error->general_code == xbase::ErrorCode::kMemory;
        if (memory && budget != nullptr) {
          // Memory ran out: the format ends here, whatever it would try next.
          budget->spent = true;
          budget->out_of_memory = true;
        }
        // Too deep, or out of memory: unwind every nested run and report once, at the top.
        if ((error->general_code == xbase::ErrorCode::kComplexity || memory) && run_depth > 1) xbase::Raise(error);
        // At the outermost run, or for any other failure at any depth, the failure is reported
        // here.
        Report(error, statement.text);
      });
}

void RunScriptStatements(std::span<const ScriptStatement> statements, const xbase::EvalContext& context) {
  Value out;
  // One result value is reused for every statement and discarded.
  for (const ScriptStatement& statement : statements) (void)RunScriptStatement(statement, context, out);
}

// previous_ is initialised before work_ (declaration order) and restored by the destructor, so
// nested scopes put the outer budget back in force.
BudgetScope::BudgetScope(DocumentBudget& budget) : previous_(current_budget), work_(budget) {
  current_budget = &budget;
}

BudgetScope::~BudgetScope() { current_budget = previous_; }

}  // namespace printing

std::string VTRANSCOMMAND(std::string_view cCommand, const std::vector<std::string>& aCommRepl) {
  return printing::Translate(cCommand, aCommRepl).text;
}

Value VDOCOMMAND(std::string_view cCommand, const Value& oObject) {
  // The statement carries "VDOCOMMAND" as its file and 0 as its line for the active call level.
  printing::ScriptStatement statement{std::string(cCommand), {}, "VDOCOMMAND", 0};
  Value out;
  const bool compiled = xbase::GuardedStep(
      [&] { statement.code = printing::CompileFormatText(cCommand); },
      [&](const xbase::ErrorRef& error) { printing::Report(error, statement.text); });
  // A text that fails to compile is reported and answers nil without running.
  if (!compiled) return {};
  (void)printing::RunScriptStatement(statement, printing::FormatContext(oObject, nullptr), out);
  return out;
}

void RegisterTranslationFunctions() {
  using xbase::Call;
  xbase::RegisterFunction("VTRANSCOMMAND", 2, xbase::Safety::kFullOnly, [](Call& call) {
    std::vector<std::string> comm_repl;
    const Value& compiler = call.arg(1);
    // An object with aCommRepl uses only that array's text entries; if aCommRepl is not an array
    // the list stays empty. Anything else uses the default list.
    if (compiler.is_object() && compiler.object().HasMember("aCommRepl")) {
      const Value list = compiler.object().Get("aCommRepl");
      if (list.is_array()) {
        for (const Value& entry : list.array()) {
          if (entry.is_text()) comm_repl.push_back(entry.text());
        }
      }
    } else {
      comm_repl = printing::DefaultCommRepl();
    }
    call.result() = Value::Text(VTRANSCOMMAND(call.Text(0), comm_repl));
  });
  xbase::RegisterFunction("VDOCOMMAND", 2, xbase::Safety::kFullOnly,
                          [](Call& call) { call.result() = VDOCOMMAND(call.Text(0), call.arg(1)); });
}
