/*
 * Compiles expression text into a shared program and runs it, and keeps the name-to-value store of
 * variables. Compile parses, puts in the safe registry when none was given, and generates code;
 * Evaluate hands the program to the virtual machine with the caller's context.
 */
#include "platform/xbase/expression.h"

#include <new>

#include "platform/xbase/codegen.h"
#include "platform/xbase/error.h"
#include "platform/xbase/parser.h"
#include "platform/xbase/vm.h"

namespace xbase {

Value* Variables::Find(std::string_view name) {
  auto found = values_.find(name);
  return found == values_.end() ? nullptr : &found->second;
}

void Variables::Set(std::string_view name, const Value& value) {
  auto found = values_.find(name);
  if (found != values_.end()) {
    found->second = value;
  } else {
    values_.emplace(std::string(name), value);
  }
}

Expression Expression::Compile(std::string_view text, const CompileOptions& options) {
  try {
    // A std::bad_alloc from parsing or code generation becomes the shared kMemory error; an Error
    // raised by Parse or Generate passes on unchanged.
    const NodePtr tree = Parse(text);
    CompileOptions resolved = options;
    // A null registry means the safe one, so text compiled with default options can call only safe
    // functions.
    if (resolved.registry == nullptr) resolved.registry = &SafeRegistry();
    Expression expression;
    expression.program_ = Generate(*tree, text, resolved);
    return expression;
  } catch (const std::bad_alloc&) {
    RaiseMemoryExhausted();
  }
}

const std::string& Expression::text() const {
  static const std::string empty;
  return program_ ? program_->text : empty;
}

void Expression::Evaluate(const EvalContext& context, Value& out) const {
  // An empty Expression evaluates to NIL instead of raising.
  if (!program_) {
    out.SetNil();
    return;
  }
  Execute(program_, 0, {}, {}, context, out);
}

Value Expression::Evaluate(const EvalContext& context) const {
  Value out;
  Evaluate(context, out);
  return out;
}

Value EvaluateText(std::string_view text, const CompileOptions& options, const EvalContext& context) {
  return Expression::Compile(text, options).Evaluate(context);
}

void WorkAreas::WriteField(const FieldRef& field, const Value& value) {
  (void)field;
  // Every field write raises kReadOnly with sub-code 1005 and the value as argument.
  Raise(ErrorCode::kReadOnly, "Field is read-only", "field assignment", {value}, 1005);
}

}  // namespace xbase
