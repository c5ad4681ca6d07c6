#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/names.h"
#include "platform/xbase/registry.h"
#include "platform/xbase/value.h"
#include "platform/xbase/work_areas.h"

namespace xbase {

struct Program;

// Named variables visible to expressions (the caller's memory variables). Assigning to a name
// that is neither a field, a variable nor a member of the context object creates a variable.
class Variables {
 public:
  Value* Find(std::string_view name);
  void Set(std::string_view name, const Value& value);
  size_t size() const { return values_.size(); }
  // Forgets every variable, releasing its value.
  void Clear() { values_.clear(); }

 private:
  NameMap<Value> values_;
};

// Chosen once, when the text is compiled.
struct CompileOptions {
  // The functions the text may call: SafeRegistry() for every text from outside the program
  // (the default), FullRegistry() only for text the program's own code writes.
  const Registry* registry = nullptr;
  // The open tables: field names are bound against it when compiling. The same object must
  // serve every evaluation. nullptr: names are variables or members only.
  WorkAreas* work_areas = nullptr;
  // Names (upper case) the text may not use as a variable, member, method or alias: a text that
  // does, in any form the language accepts, raises kNoVarMethod with sub-code
  // kRefusedNameSubCode and the name as operation. Block parameters are not names. nullptr:
  // none refused. requires: the list outlives the compilation.
  const std::vector<std::string>* refused_names = nullptr;
};

inline constexpr int kRefusedNameSubCode = 1006;

// Given on every evaluation. Cheap to pass; copied into every code block the text creates.
struct EvalContext {
  std::shared_ptr<Variables> variables;  // may be null: then no variables
  Value self;                            // the context object: `oSelf` and a leading `:member`
  bool exact = false;                    // SET EXACT: `=` compares whole texts, blanks ignored at the end
  // Handed on to texts compiled while this context evaluates (Type()), and to the blocks it
  // makes: see CompileOptions::refused_names. requires: the list outlives the evaluation.
  const std::vector<std::string>* refused_names = nullptr;
};

// A compiled expression: compile a text once, evaluate it many times. Copies share the
// compiled code. Evaluation is safe from several threads at once as long as the work areas,
// variables and objects it touches are.
//
//   auto key = xbase::Expression::Compile("DtoS(Fecha)+Caja", {&xbase::SafeRegistry(), &areas});
//   xbase::Value out;
//   key.Evaluate({}, out);   // out's text buffer is reused from call to call
//
// Compile raises xbase::Error (kSyntax, kComplexity, kNoFunction, ...) for a text that is not a
// well-formed expression; Evaluate raises xbase::Error for run-time failures. Memory running out
// while compiling or evaluating raises kMemory "Memory exhausted" (never std::bad_alloc).
class Expression {
 public:
  Expression() = default;
  static Expression Compile(std::string_view text, const CompileOptions& options = {});

  bool empty() const { return program_ == nullptr; }
  const std::string& text() const;

  // Evaluates into `out`, reusing its text buffer: the common case allocates nothing.
  void Evaluate(const EvalContext& context, Value& out) const;
  Value Evaluate(const EvalContext& context = {}) const;

 private:
  std::shared_ptr<const Program> program_;
};

// Whether this thread is evaluating, at any depth, text compiled against the safe registry: an
// index key or condition, a filter, a print format. What runs inside it (a helper, a calculated
// field) must not open a window: a record walk would show one per record.
bool EvaluatingSafeText();

// Compiles and evaluates once.
Value EvaluateText(std::string_view text, const CompileOptions& options = {}, const EvalContext& context = {});

}  // namespace xbase
