#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/work_budget.h"

namespace xbase {
namespace {

struct BadCase {
  const char* expression;
  ErrorCode code;
};

// Texts that must not compile, each with the error it gives.
const BadCase kMalformed[] = {
    {"", ErrorCode::kSyntax},
    {"   ", ErrorCode::kSyntax},
    {"1 +", ErrorCode::kSyntax},
    {"(1", ErrorCode::kSyntax},
    {"1)", ErrorCode::kSyntax},
    {"\"abc", ErrorCode::kSyntax},
    {"'abc", ErrorCode::kSyntax},
    {"[abc", ErrorCode::kSyntax},
    {"1 2", ErrorCode::kSyntax},
    {"a b", ErrorCode::kSyntax},
    {"Str(", ErrorCode::kSyntax},
    {"x[", ErrorCode::kSyntax},
    {"x[1", ErrorCode::kSyntax},
    {"{1, 2", ErrorCode::kSyntax},
    {"{|a, | a}", ErrorCode::kSyntax},
    {".X.", ErrorCode::kSyntax},
    {"1..2", ErrorCode::kSyntax},
    {"1 := 2", ErrorCode::kSyntax},
    {"Str(1) := 2", ErrorCode::kSyntax},
    {"@x", ErrorCode::kSyntax},
    {"x:", ErrorCode::kSyntax},
    {"x:1", ErrorCode::kSyntax},
    {"12abc", ErrorCode::kSyntax},
    {"~", ErrorCode::kSyntax},
    {"\x01", ErrorCode::kSyntax},
    {"a ->", ErrorCode::kSyntax},
    {"IIF(.T., 1)", ErrorCode::kSyntax},
    {"Str(1, 2, 3, 4)", ErrorCode::kSyntax},
    {"1,", ErrorCode::kSyntax},
    {"oSelf := 1", ErrorCode::kSyntax},
    {"NoSuchFunction(1)", ErrorCode::kNoFunction},
    {"Cust->Name", ErrorCode::kNoAlias},
    {"Cust->(Name)", ErrorCode::kNoAlias},
};

TEST(ExpressionErrorsTest, MalformedTextsGiveTheirErrors) {
  for (const BadCase& c : kMalformed) {
    try {
      Expression::Compile(c.expression);
      ADD_FAILURE() << "compiled: " << c.expression;
    } catch (const Error& error) {
      EXPECT_EQ(error.object().general_code, c.code) << c.expression << " gave " << error.what();
    }
  }
}

TEST(ExpressionErrorsTest, SyntaxErrorNamesThePositionAndCarriesTheText) {
  try {
    Expression::Compile("Upper(x))");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.object().description, "Syntax error");
    EXPECT_EQ(error.object().operation, "unexpected operator at position 9");
    ASSERT_EQ(error.object().arguments.size(), 1u);
    EXPECT_EQ(error.object().arguments[0].text(), "Upper(x))");
  }
}

// Texts that compile but fail when evaluated.
const BadCase kFailing[] = {
    {"1 + \"a\"", ErrorCode::kArgument},
    {"nosuchname", ErrorCode::kNoVariable},
    {"{1, 2}[3]", ErrorCode::kBound},
    {"{1, 2}[0]", ErrorCode::kBound},
    {"\"a\"[1]", ErrorCode::kArgument},
    {"\"a\" < 1", ErrorCode::kArgument},
    {"\"a\" = 1", ErrorCode::kArgument},
    {"SubStr(1, 2)", ErrorCode::kArgument},
    {".T. .AND. \"x\"", ErrorCode::kArgument},
    {"IIF(1, 2, 3)", ErrorCode::kArgument},
    {"-\"a\"", ErrorCode::kArgument},
    {"x := 1, x:Name", ErrorCode::kNoMethod},
    {"HB_HGet(HB_Hash(), \"k\")", ErrorCode::kBound},
    {"Replicate(\"x\", 1000000000000)", ErrorCode::kStringOverflow},
    {"Array(1000000000000)", ErrorCode::kLimit},
    {"Log(0)", ErrorCode::kNumericError},
    {"10 ^ 400", ErrorCode::kNumericError},
    {"StoD(\"99991231\") + 1", ErrorCode::kNumericOverflow},
    {"StoD(\"20240101\") - 1000000000000", ErrorCode::kNumericOverflow},
    {"{1}[nNaN]", ErrorCode::kBound},
    {"Left(\"abc\", nNaN)", ErrorCode::kArgument},
    {"Space(nNaN)", ErrorCode::kArgument},
};

TEST(ExpressionErrorsTest, RunTimeFailuresRaiseTheErrorObject) {
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  context.variables->Set("nNaN", Value::Number(std::nan("")));  // only native code can make one
  for (const BadCase& c : kFailing) {
    try {
      EvaluateText(c.expression, {}, context);
      ADD_FAILURE() << "evaluated: " << c.expression;
    } catch (const Error& error) {
      EXPECT_EQ(error.object().general_code, c.code) << c.expression << " gave " << error.what();
    }
  }
}

TEST(ExpressionErrorsTest, ArgumentErrorCarriesOperatorOperandsAndSubCode) {
  try {
    EvaluateText("1 + \"a\"");
    FAIL();
  } catch (const Error& error) {
    const ErrorObject& object = error.object();
    EXPECT_EQ(object.description, "Argument error");
    EXPECT_EQ(object.operation, "+");
    EXPECT_EQ(object.subsystem, "BASE");
    EXPECT_EQ(object.sub_code, 1081);
    EXPECT_EQ(object.severity, Severity::kError);
    ASSERT_EQ(object.arguments.size(), 2u);
    EXPECT_EQ(object.arguments[0].number(), 1);
    EXPECT_EQ(object.arguments[1].text(), "a");
  }
}

TEST(ExpressionErrorsTest, DivisionByZeroRaisesOnlyWhenAskedToBeStrict) {
  EXPECT_EQ(EvaluateText("1 / 0 + 5").number(), 5);
  EXPECT_EQ(EvaluateText("7 % 0").number(), 0);
  StrictZeroDivision strict;
  try {
    EvaluateText("1 / 0");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.object().general_code, ErrorCode::kZeroDivision);
    EXPECT_EQ(error.object().operation, "/");
  }
}

ErrorCode CompileError(const std::string& text) {
  try {
    Expression::Compile(text);
  } catch (const Error& error) {
    return error.object().general_code;
  }
  return ErrorCode::kNone;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ExpressionErrorsTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  EXPECT_EQ(CompileError(Repeat("(", 100000) + "1" + Repeat(")", 100000)), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError(Repeat("-", 100000) + "1"), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError(Repeat("!", 100000) + ".T."), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError(Repeat("{", 100000) + Repeat("}", 100000)), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError(Repeat("Len(", 100000) + "1" + Repeat(")", 100000)), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError(Repeat("{||", 100000) + "1" + Repeat("}", 100000)), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError("1" + Repeat(" + 1", 100000)), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError("a" + Repeat("[1]", 100000)), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError("o" + Repeat(":m", 100000)), ErrorCode::kComplexity);
  EXPECT_EQ(CompileError(Repeat("(", 30) + "1" + Repeat(")", 30)), ErrorCode::kNone);
  EXPECT_EQ(CompileError("1" + Repeat(" + 1", 500)), ErrorCode::kNone);
}

TEST(ExpressionErrorsTest, RunawayRecursionIsRefused) {
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  try {
    EvaluateText("b := {|n| Eval(b, n + 1)}, Eval(b, 1)", {}, context);
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.object().general_code, ErrorCode::kComplexity);
  }
  context.variables->Set("b", Value());  // the block refers to itself through the variable
}

TEST(ExpressionErrorsTest, DroppingDeeplyNestedArraysDoesNotExhaustTheStack) {
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  EvaluateText("a := {}, AEval(Array(300000), {|| a := {a, HB_Hash(\"k\", a)}}), Len(a)", {}, context);
  context.variables->Set("a", Value());
  // Each block captures the array that holds the block before it.
  EvaluateText("v := {}, AEval(Array(100000), {|x, y| y := v, v := {{|| y}}}), Len(v)", {}, context);
  context.variables->Set("v", Value());
  SUCCEED();
}

// Random texts over the language's own characters either compile or raise xbase::Error.
TEST(ExpressionErrorsTest, RandomTextsNeverCrashTheCompilerOrEvaluator) {
  const std::string alphabet = "()[]{}|,:@->+*/%^=!<>#$.'\"abcTFxyz0123456789 ";
  const std::string words[] = {".AND.", ".OR.", ".NOT.", ".T.", "NIL", "IIF(", "Str(", "Eval(", "x", "{|a|", ":=", "++"};
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  int compiled = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = 1 + int(next() % 24);
    for (int i = 0; i < length; ++i) {
      text += next() % 4 == 0 ? words[next() % std::size(words)] : std::string(1, alphabet[next() % alphabet.size()]);
    }
    try {
      const Expression expression = Expression::Compile(text);
      ++compiled;
      expression.Evaluate(context);
    } catch (const Error&) {
    }
  }
  EXPECT_GT(compiled, 0);
  context.variables.reset();
}

// A refused name is refused however the text uses it, and only when it is a name.
TEST(ExpressionErrorsTest, RefusedNamesAreRefusedInEveryUseOfAName) {
  const std::vector<std::string> refused = {"ODEVICE"};
  CompileOptions options;
  options.refused_names = &refused;
  const struct {
    const char* text;
    bool refused;
  } cases[] = {
      {"oDevice", true},          {"oSelf:oDevice", true},         {":ODEVICE", true},
      {"x:oDevice(1)", true},     {"{|| oDevice}", true},          {"oDevice := 1", true},
      {"oSelf:oDevice := 1", true}, {"x:oDevice += 1", true},      {"Len(@oDevice)", true},
      {"[a\"b], oSelf:oDevice", true}, {"\"oDevice\"", false},
      {"{|oDevice| oDevice}", false}, {"oDevices", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)Expression::Compile(c.text, options);
      EXPECT_FALSE(c.refused);
    } catch (const Error& error) {
      EXPECT_TRUE(c.refused) << error.what();
      EXPECT_EQ(error.object().general_code, ErrorCode::kNoVarMethod);
      EXPECT_EQ(error.object().sub_code, kRefusedNameSubCode);
    }
  }
  // A text compiled while the refusing context evaluates (Type()) refuses them too.
  EvalContext context;
  context.refused_names = &refused;
  context.variables = std::make_shared<Variables>();
  context.variables->Set("oDevice", Value::Integer(1));
  EXPECT_EQ(Expression::Compile("Type(\"oDevice\")").Evaluate(context).text(), "UE");
  EXPECT_EQ(Expression::Compile("Eval({|| Type(\"oDevice\")})").Evaluate(context).text(), "UE");
  EvalContext plain;
  plain.variables = context.variables;
  EXPECT_EQ(Expression::Compile("Type(\"oDevice\")").Evaluate(plain).text(), "N");
}

// The work budget in force bounds processor time, looked at on every call of a block, function
// or method, so a text of built-in calls alone stops too; and it bounds the bytes of the values
// made, which fail as memory running out would, once.
TEST(ExpressionErrorsTest, TheWorkBudgetStopsTimeSpentInBuiltInsAndBytesBuilt) {
  std::string calls = "{0";
  for (int i = 0; i < 2000; ++i) calls += ", Len(Replicate(\"x\", 500000))";
  calls += "}";
  const Expression heavy = Expression::Compile(calls);
  const Expression blocks = Expression::Compile("AEval(Array(1000), {|| AEval(Array(1000), {|| 1})})");
  for (const Expression* expression : {&heavy, &blocks}) {
    WorkBudget budget;
    budget.cpu_allowed_ns = 20'000'000;
    {
      WorkBudgetScope scope(budget);
      try {
        expression->Evaluate();
        ADD_FAILURE() << expression->text().substr(0, 40) << ": the budget was not spent";
      } catch (const Error& error) {
        EXPECT_EQ(error.object().general_code, ErrorCode::kLimit);
        EXPECT_EQ(error.object().sub_code, kWorkSpentSubCode);
      }
    }
    EXPECT_TRUE(budget.spent);
    EXPECT_FALSE(budget.out_of_memory);
  }
  EXPECT_EQ(Expression::Compile("Len(Replicate(\"x\", 200000))").Evaluate().number(), 200000);

  const Expression doubled = Expression::Compile("Len(Replicate(\"x\", 600000) + Replicate(\"y\", 600000))");
  WorkBudget budget;
  budget.bytes_allowed = 1'000'000;
  {
    WorkBudgetScope scope(budget);
    try {
      doubled.Evaluate();
      ADD_FAILURE() << "the bytes were not counted";
    } catch (const Error& error) {
      EXPECT_EQ(error.object().general_code, ErrorCode::kMemory);
    }
    EXPECT_TRUE(budget.spent);
    EXPECT_TRUE(budget.out_of_memory);
    EXPECT_FALSE(TakeWork());
    // Past the first failure nothing more fails for bytes: the caller's own work can end.
    ChargeBytes(1'000'000);
  }
  EXPECT_EQ(doubled.Evaluate().number(), 1'200'000);
}

}  // namespace
}  // namespace xbase
