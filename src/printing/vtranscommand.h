#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/expression.h"
#include "platform/xbase/value.h"
#include "platform/xbase/work_budget.h"

// The translation of one print-format statement into a message to the document object, and the
// evaluation of stored statements. A statement "Texto(10, 20, cNombre)" becomes
// "oSelf:Texto(10, 20, cNombre)"; one that begins with "(" is a bare expression; one without
// parentheses sends its word with one nil argument. Parameter texts that name the document's
// data objects (":oDocumento:" and the rest) are addressed through oSelf.

namespace printing {

// The 30 object prefixes a compiler consults for its last rewriting step, in order.
const std::vector<std::string>& DefaultCommRepl();

// The translation and what it found wrong with the statement's brackets.
struct Translation {
  std::string text;          // the statement to store; empty when it is dropped
  bool unclosed = false;     // the first "(" has no matching ")": the rest was taken as parameters
  bool trailing = false;     // text after the matching ")" was dropped
};
Translation Translate(std::string_view command, const std::vector<std::string>& comm_repl);

// The members a print format may not reach, in upper case: the document's device, parent and
// barcode objects (ODEVICE, OPARENT, OBARLABEL, OCODEBAR) and the program's file (OFILE). Every
// text of a format is compiled with them refused and runs with them handed on, so that a text it
// compiles while running (Type()) refuses them too (xbase::CompileOptions::refused_names).
const std::vector<std::string>& FormatRefusedNames();

// Compiles a text of a print format (a statement, a column condition, a sum's expression)
// against the safe functions with FormatRefusedNames() refused; raises as Expression::Compile.
xbase::Expression CompileFormatText(std::string_view text);

// The context a format's text runs in: `self` as oSelf, `variables`, and the refused names.
xbase::EvalContext FormatContext(const xbase::Value& self, std::shared_ptr<xbase::Variables> variables);

// A compiled statement: its stored text and code, and where it was written.
struct ScriptStatement {
  std::string text;
  xbase::Expression code;  // empty: never runs (a block whose condition did not compile)
  std::string file;        // the script file's name, without folder
  int line = 0;            // 1-based line in that file
};

// Runs one statement in a guarded step of its own, with the file and line as the active call
// level. A failure writes ERRORCATCH's text and the statement to the debug output (two lines)
// and answers false. A division by zero gives 0. Running too deep (a block or procedure that
// calls itself) ends the whole nested run: the failure is reported once, by the outermost run.
bool RunScriptStatement(const ScriptStatement& statement, const xbase::EvalContext& context, xbase::Value& out);

// Runs statements in order; a failing one is reported and the next runs.
void RunScriptStatements(std::span<const ScriptStatement> statements, const xbase::EvalContext& context);

// The work one document may do in its run (the compiling of LoadForm, CompileForm, Begin, Print
// and End): kDocumentCpuNs of the thread's processor time, and kDocumentBytes of values its
// statements build (xbase::WorkBudget). While the budget is in force on this thread (BudgetScope),
// once its time is spent no statement runs (each answers false, as a failure) and a call fails;
// the first refusal writes one debug line. Memory running out in a statement, or the budget's
// bytes running out, spends the budget at once: the format ends there, and `out_of_memory` says
// why. The bytes stop a format well before the process's own memory ends, where an allocation
// that fails inside the font library could not be caught.
struct DocumentBudget : xbase::WorkBudget {
  static constexpr int64_t kDocumentCpuNs = 20'000'000'000;
  static constexpr uint64_t kDocumentBytes = uint64_t(512) << 20;
  DocumentBudget() {
    cpu_allowed_ns = kDocumentCpuNs;
    bytes_allowed = kDocumentBytes;
  }
};

// Puts a budget in force for its lifetime; scopes nest, the innermost in force.
class BudgetScope {
 public:
  explicit BudgetScope(DocumentBudget& budget);
  ~BudgetScope();
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  DocumentBudget* previous_;
  xbase::WorkBudgetScope work_;
};

}  // namespace printing

// VTRANSCOMMAND(cCommand, aCommRepl): the statement text to store, possibly empty.
std::string VTRANSCOMMAND(std::string_view cCommand, const std::vector<std::string>& aCommRepl);

// VDOCOMMAND(cCommand, oObject): compiles the statement against the safe registry and evaluates
// it with oObject as the current object (oSelf); answers its value, or nil when it failed (the
// failure goes to the debug output).
xbase::Value VDOCOMMAND(std::string_view cCommand, const xbase::Value& oObject);

// Registers VTRANSCOMMAND and VDOCOMMAND in the full registry (the program's own code calls them;
// a print format has its statements compiled for it).
void RegisterTranslationFunctions();
