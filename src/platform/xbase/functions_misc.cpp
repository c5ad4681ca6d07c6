#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/standard_functions.h"

namespace xbase {
namespace {

bool IsEmpty(const Value& value) {
  switch (value.type()) {
    case Type::kNil: return true;
    case Type::kText:
      return value.text().find_first_not_of(" \t\r\n") == std::string::npos;
    case Type::kNumber: return value.number() == 0;
    case Type::kDate: return value.date().empty();
    case Type::kLogical: return !value.logical();
    case Type::kArray: return value.array().empty();
    case Type::kHash: return value.hash().size() == 0;
    case Type::kTimestamp: return value.timestamp().empty();
    default: return false;
  }
}

// Type(cExpression): the type letter of the expression's value; "U" when it fails to evaluate
// and "UE" when it does not compile. It compiles against the safe registry only.
void TypeOfText(Call& call) {
  const std::string text = call.Text(0);
  Expression expression;
  try {
    CompileOptions options{&SafeRegistry(), call.work_areas()};
    if (call.context() != nullptr) options.refused_names = call.context()->refused_names;
    expression = Expression::Compile(text, options);
  } catch (const Error&) {
    return call.result().SetText("UE");
  }
  try {
    const Value value = expression.Evaluate(call.context() ? *call.context() : EvalContext{});
    call.result().SetText(std::string(1, value.TypeLetter()));
  } catch (const Error&) {
    call.result().SetText("U");
  }
}

}  // namespace

void AddMiscFunctions(StandardFunctions& f) {
  f.Add("ValType", 1, [](Call& c) { c.result().SetText(std::string(1, c.arg(0).TypeLetter())); });
  f.Add("Type", 1, TypeOfText);
  f.Add("Empty", 1, [](Call& c) { c.result().SetLogical(IsEmpty(c.arg(0))); });
  // IIf() is compiled inline so that only one branch runs; this entry serves native callers.
  f.Add("IIf", 3, [](Call& c) { c.result() = c.Logical(0) ? c.arg(1) : c.arg(2); });
  f.Add("Eval", kVariadic, [](Call& c) {
    if (!c.arg(0).is_block()) c.ArgumentError();
    std::vector<Value> arguments;
    for (size_t i = 1; i < c.count(); ++i) arguments.push_back(c.arg(i));
    c.result() = c.arg(0).block().Call(arguments);
  });
  f.Add("HB_ValToExp", 1, [](Call& c) { c.result().SetText(ToExpressionText(c.arg(0))); });
}

}  // namespace xbase
