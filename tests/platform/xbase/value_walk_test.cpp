#include "platform/xbase/value_walk.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/expression_text.h"
#include "platform/xbase/object.h"
#include "support/error_code.h"
#include "support/leak_check.h"

namespace xbase {
namespace {

// Evaluates with memory variables, as scripts do.
Value RunScript(const char* text) {
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  return EvaluateText(text, {}, context);
}

using testing_support::ErrorCodeOf;

// Every way a script stores a value into an array or hash refuses one that would make the
// container hold itself, directly or through the containers inside the value; nothing is stored.
TEST(ValueWalkTest, StoresThatWouldMakeAContainerHoldItselfAreRefused) {
  const char* refused[] = {
      "Eval({|a| AAdd(a, a)}, {})",
      "Eval({|a| a[1] := a}, {NIL})",
      "Eval({|a, b| AAdd(b, {1, {a}}), AAdd(a, b)}, {}, {})",
      "Eval({|a| AFill(a, {a})}, {1, 2})",
      "Eval({|h| h[\"k\"] := {h}}, HB_Hash())",
      "Eval({|h| HB_HSet(h, \"k\", h)}, HB_Hash())",
      "Eval({|a, h| h[\"k\"] := a, AAdd(a, h)}, {}, HB_Hash())",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorCodeOf([&] { RunScript(text); }), ErrorCode::kArgument);
  }
  // The values the refused scripts made were all released.
  EXPECT_TRUE(testing_support::NothingLeaked());
}

// A block keeps what it captured and an object what its members hold, so a store that would
// close a cycle through them is refused as well, and all that the refused texts made is released.
TEST(ValueWalkTest, CyclesThroughBlocksAndObjectsAreRefused) {
  const ObjectRef self = NewObject();
  self->AddData("x", Value());
  const ObjectRef other = NewObject();
  other->AddData("y", Value::FromObject(self));
  const ObjectRef loose = NewObject();
  loose->AddData("z", Value());
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  context.variables->Set("oOther", Value::FromObject(other));
  context.variables->Set("oLoose", Value::FromObject(loose));
  context.self = Value::FromObject(self);
  const struct {
    const char* text;
    const char* refusal;  // nullptr: stored
  } cases[] = {
      {"Eval({|a, b| b := {|| a}, AAdd(a, b)}, {})", "Array holds itself"},
      {"Eval({|a, b| b := {|| {1, a}}, a[1] := {b}}, {NIL})", "Array holds itself"},
      {"Eval({|h, b| b := {|| h}, h[\"k\"] := b}, HB_Hash())", "Array holds itself"},
      {"Eval({|a| oLoose:z := a, AAdd(a, oLoose)}, {})", "Array holds itself"},
      {":x := {oSelf}", "Object holds itself"},
      {"x := oSelf", "Object holds itself"},
      {":x := oOther", "Object holds itself"},
      {"Eval({|o, b| b := {|| o}, :x := {b}}, oSelf)", "Object holds itself"},
      {"oLoose:_z({|| oLoose})", nullptr},  // the block looks the variable up when it runs
      {"Eval({|o| o:_z({o})}, oLoose)", "Object holds itself"},
      {":x := {|| oSelf}", nullptr},  // a block keeps its context object weakly
      {":x := {oOther:y == oSelf, {|| 1}}", nullptr},
      {"Eval({|a, b| b := {|| a}, AAdd({}, b)}, {})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string refusal;
    try {
      EvaluateText(c.text, {}, context);
    } catch (const Error& error) {
      refusal = error.object().description;
    }
    EXPECT_EQ(refusal, c.refusal ? c.refusal : "");
  }
  self->Set("x", Value());
  loose->Set("z", Value());
  EXPECT_TRUE(testing_support::NothingLeaked());
}

TEST(ValueWalkTest, SharedButAcyclicValuesAreStored) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a := {}, b := {1}, AAdd(a, b), AAdd(a, b), a[1] == a[2]", ".T."},
      {"a := {1}, b := {a, a}, c := {}, AAdd(c, b), AAdd(c, a), Len(c)", "2"},
      {"a := {{1}}, a[1] := a[1][1], a[1]", "1"},
      {"h := HB_Hash(), a := {h}, h[\"x\"] := {1, {2}}, a[1][\"x\"][2][1]", "2"},
  };
  for (const auto& c : cases) {
    const Value result = RunScript(c.text);
    EXPECT_EQ(result.is_logical() ? (result.logical() ? ".T." : ".F.") : std::to_string(int(result.number())),
              c.expected)
        << c.text;
  }
}

// A cycle that native code builds all the same ends each recursive walk with the run time's
// error, immediately, even when the array holds itself twice (a depth limit alone would walk
// 2^depth paths).
TEST(ValueWalkTest, WalksRefuseACycleBuiltByNativeCode) {
  Value looped = Value::NewArray();
  looped.array() = {looped, Value::Integer(1), looped};
  EXPECT_EQ(ErrorCodeOf([&] { DeepCopy(looped); }), ErrorCode::kArgument);
  EXPECT_EQ(ErrorCodeOf([&] { ToExpressionText(looped); }), ErrorCode::kArgument);
  looped.array().clear();  // break the cycle

  Value deep = Value::NewArray();
  for (int level = 0; level < 300; ++level) {
    Value outer = Value::NewArray();
    outer.array().push_back(deep);
    deep = outer;
  }
  EXPECT_EQ(ErrorCodeOf([&] { DeepCopy(deep); }), ErrorCode::kComplexity);
}

TEST(ValueWalkTest, DeepCopyCopiesArraysAndSharesTheRest) {
  const Value copy = RunScript("h := HB_Hash(), b := {1, {2}, h}, c := AClone(b), c[2][1] := 9, "
                                  "{b[2][1], c[3] == h, c[2] == b[2]}");
  ASSERT_EQ(copy.array().size(), 3u);
  EXPECT_EQ(copy.array()[0].number(), 2);
  EXPECT_TRUE(copy.array()[1].logical());
  EXPECT_FALSE(copy.array()[2].logical());
}

}  // namespace
}  // namespace xbase
