#include "platform/xbase/registry.h"

#include <gtest/gtest.h>

#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"

namespace xbase {
namespace {

ErrorCode CompileCode(std::string_view text, const Registry& registry) {
  try {
    Expression::Compile(text, CompileOptions{&registry, nullptr});
  } catch (const Error& error) {
    return error.object().general_code;
  }
  return ErrorCode::kNone;
}

TEST(RegistryTest, FullOnlyFunctionsAreMissingFromTheSafeRegistry) {
  RegisterFunction("TestEraseFile", 1, Safety::kFullOnly, [](Call& call) { call.result().SetLogical(true); });
  RegisterFunction("TestTwice", 1, Safety::kSafe, [](Call& call) { call.result().SetNumber(call.Number(0) * 2); });
  EXPECT_EQ(CompileCode("TestEraseFile(\"x\")", SafeRegistry()), ErrorCode::kNoFunction);
  EXPECT_EQ(CompileCode("TestEraseFile(\"x\")", FullRegistry()), ErrorCode::kNone);
  EXPECT_EQ(CompileCode("testtwice(1)", SafeRegistry()), ErrorCode::kNone);
  EXPECT_TRUE(IsLinked("TESTERASEFILE"));
  EXPECT_TRUE(IsLinked("upper"));
  EXPECT_FALSE(IsLinked("NoSuchThing"));
  EXPECT_EQ(SafeRegistry().Find("testtwice")->name, "TESTTWICE");
}

TEST(RegistryTest, MissingArgumentsAreNilAndReferencesAreWrittenBack) {
  RegisterFunction(
      "TestSwap", 3, Safety::kSafe,
      [](Call& call) {
        ASSERT_GE(call.count(), 2u);
        std::swap(call.ref(0), call.ref(1));
        call.result().SetText(std::string(1, call.arg(2).TypeLetter()));
      },
      0b011);
  EXPECT_EQ(FullRegistry().Find("TESTSWAP")->by_reference, 0b011u);
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  EXPECT_EQ(EvaluateText("a := 1, b := 2, TestSwap(@a, @b) + Str(a, 1) + Str(b, 1)", {}, context).text(), "U21");
  // Without @ the caller's variables keep their values; inside a block @ reaches its parameters.
  EXPECT_EQ(EvaluateText("a := 1, b := 2, TestSwap(a, b), Str(a, 1) + Str(b, 1)", {}, context).text(), "12");
  EXPECT_EQ(EvaluateText("Eval({|x, y| TestSwap(@x, @y), Str(x, 1) + Str(y, 1)}, 1, 2)", {}, context).text(), "21");
}

TEST(RegistryTest, FunctionsReplacedByNameKeepCompiledCallersWorking) {
  RegisterFunction("TestVersion", 0, Safety::kSafe, [](Call& call) { call.result().SetNumber(1); });
  const Expression expression = Expression::Compile("TestVersion()");
  RegisterFunction("TESTVERSION", 0, Safety::kSafe, [](Call& call) { call.result().SetNumber(2); });
  EXPECT_EQ(expression.Evaluate().number(), 2);
}

TEST(RegistryTest, NativeCodeCallsAFunctionByName) {
  RegisterFunction(
      "TestBump", 1, Safety::kFullOnly,
      [](Call& call) {
        call.ref(0) = Value::Integer(static_cast<int64_t>(call.Number(0)) + 1);
        call.result().SetText("hecho");
      },
      0b1);
  Value args[] = {Value::Integer(41)};
  EXPECT_EQ(CallFunction("testbump", args).text(), "hecho");
  EXPECT_EQ(args[0].number(), 42);
  try {
    CallFunction("NoSuchThing");
    ADD_FAILURE() << "a missing function must raise";
  } catch (const Error& error) {
    EXPECT_EQ(error.object().general_code, ErrorCode::kNoFunction);
  }
}

}  // namespace
}  // namespace xbase
