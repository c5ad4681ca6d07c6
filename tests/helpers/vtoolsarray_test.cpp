#include "helpers/vtoolsarray.h"

#include <gtest/gtest.h>

#include "helpers/vfilefunctions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "support/error_code.h"
#include "support/leak_check.h"

namespace {

using xbase::Array;
using xbase::Value;

Value T(const char* text) { return Value::Text(text); }
Value N(int64_t number) { return Value::Integer(number); }

Array Texts(std::initializer_list<const char*> texts) {
  Array array;
  for (const char* text : texts) array.push_back(T(text));
  return array;
}

std::vector<std::string> TextsOf(const Array& array) {
  std::vector<std::string> texts;
  for (const Value& value : array) texts.push_back(value.is_text() ? value.text() : "<" + std::string(1, value.TypeLetter()) + ">");
  return texts;
}

TEST(vToolsArrayTest, AppendMatchesTextsByTheirBeginningAndSkipsEmptyValues) {
  Array list = Texts({"ABC"});
  EXPECT_EQ(VAAPPEND(list, T("AB")), 1);
  EXPECT_EQ(VAAPPEND(list, T("")), 0);
  EXPECT_EQ(VAAPPEND(list, T("   ")), 0);
  EXPECT_EQ(VAAPPEND(list, N(0)), 0);
  EXPECT_EQ(VAAPPEND(list, T("ABD")), 2);
  EXPECT_EQ(VAAPPEND(list, N(7)), 3);
  EXPECT_EQ(VAAPPEND(list, N(7)), 3);
  EXPECT_EQ(list.size(), 3u);
}

TEST(vToolsArrayTest, UniqueKeepsFirstSeenOrderAndTakesTheFirstItemOfSubLists) {
  Value pair = Value::NewArray();
  pair.array() = {T("B"), N(2)};
  Array input = {T("A"), pair, T("A"), T(""), T("B"), T("C")};
  EXPECT_EQ(TextsOf(VARRAYUNIQUE(input).array()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(vToolsArrayTest, InsertAssignGetDeleteAndDel) {
  const Array ab = Texts({"A", "B"});
  EXPECT_EQ(TextsOf(VAINSERT(ab, T("X"), 1)), (std::vector<std::string>{"X", "A", "B"}));
  EXPECT_EQ(TextsOf(VAINSERT(ab, T("X"), 2)), (std::vector<std::string>{"A", "X", "B"}));
  EXPECT_EQ(TextsOf(VAINSERT(ab, T("X"), 5)), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(TextsOf(VAINSERT({}, T("X"), 5)), (std::vector<std::string>{"X"}));

  Array list = Texts({"uno", "dos"});
  Value inner = Value::NewArray();
  inner.array() = {T("x")};
  VAASSIGN(list, 3, inner);
  VAASSIGN(list, 9, T("lost"));
  ASSERT_EQ(list.size(), 3u);
  inner.array().push_back(T("y"));  // the array holds a copy
  EXPECT_EQ(list[2].array().size(), 1u);

  EXPECT_EQ(VAGET(list, T("do")).text(), "dos");
  EXPECT_TRUE(VAGET(list, T("tres")).is_nil());
  EXPECT_TRUE(VAGET(list, Value()).is_nil());
  VADELETE(list, T("u"));
  EXPECT_EQ(list.front().text(), "dos");
  VADEL(list, 5);
  VADEL(list, 1);
  EXPECT_EQ(list.size(), 1u);
}

TEST(vToolsArrayTest, MaxStopsAtTheFirstElementThatCannotBeCompared) {
  EXPECT_EQ(VAMAX({}).number(), 0);
  EXPECT_EQ(VAMAX({N(3), N(9), N(4)}).number(), 9);
  EXPECT_EQ(VAMAX({N(3), N(5), T("x"), N(99)}).number(), 5);
  EXPECT_EQ(VAMAX(Texts({"b", "a", "c"})).text(), "c");
  EXPECT_EQ(VACOUNT({N(1), N(2), N(1), T("1")}, N(1)), 2);
  EXPECT_EQ(VACOUNT({N(1), N(2), N(1)}, N(1), 2), 1);
  EXPECT_EQ(VACOUNT(Texts({"AB", "A"}), T("A")), 1);  // exact equality, not beginning
}

TEST(vToolsArrayTest, StackPushesPopsAndEmpties) {
  VSTACK(3);
  EXPECT_TRUE(VSTACK(4).logical());
  EXPECT_TRUE(VPOP().is_nil());
  EXPECT_TRUE(VSTACK(4).logical());
  VPUSH(T("a"));
  VPUSH(N(2));
  EXPECT_FALSE(VSTACK(4).logical());
  EXPECT_EQ(VPOP().number(), 2);
  EXPECT_EQ(VPOP().text(), "a");
  EXPECT_EQ(VSTACK(9).text(), "");
  VPUSH(T("b"));
  VSTACK(3);
  EXPECT_TRUE(VSTACK(4).logical());
}

TEST(vToolsArrayTest, ArrayToListWritesSubListsOnTheirOwnLines) {
  Value inner = Value::NewArray();
  inner.array() = {T("x"), N(1)};
  EXPECT_EQ(VARRAY2LIST({T("a"), N(5), Value::Logical(true)}, ", "), "a, 5, .T.");
  EXPECT_EQ(VARRAY2LIST({T("a"), inner, T("b")}), "a x 1\r\nb");
  EXPECT_EQ(VARRAY2LIST({}), "");
}

// A filter or print format may try to write an array that holds itself: the store is refused
// with the run time's error (the program goes on, and the refused array is released), and a
// cycle built by native code ends the list writers with the same error instead of a stack
// overflow.
TEST(vToolsArrayTest, ArraysThatWouldHoldThemselvesAreRefused) {
  RegisterFileFunctions();
  const xbase::CompileOptions safe{&xbase::SafeRegistry(), nullptr};
  for (const char* text : {"Eval({|a| VARRAY2LIST(AAdd(a, a))}, {})", "Eval({|a| VAAPPEND(a, {a})}, {1})"}) {
    EXPECT_EQ(testing_support::ErrorCodeOf([&] { xbase::EvaluateText(text, safe); }), xbase::ErrorCode::kArgument)
        << text;
  }
  EXPECT_TRUE(testing_support::NothingLeaked());

  Value looped = Value::NewArray();
  looped.array() = {T("a"), looped, looped};
  EXPECT_THROW(VARRAY2LIST(looped.array()), xbase::Error);
  Array holder = {looped};
  EXPECT_THROW(VAASSIGN(holder, 1, looped), xbase::Error);
  looped.array().clear();  // break the cycle
}

TEST(vToolsArrayTest, ListTextsBecomeCallableValues) {
  const Value blocks = VLIST2BLOCKARRAY("1+1; Upper('ab');'z'");
  ASSERT_EQ(blocks.array().size(), 3u);
  EXPECT_EQ(blocks.array()[0].block().Call({}).number(), 2);
  EXPECT_EQ(blocks.array()[1].block().Call({}).text(), "AB");
  EXPECT_EQ(VARRAY2BLOCKARRAY(Texts({"1", "2"}), "10*").array()[1].block().Call({}).number(), 20);
  EXPECT_THROW(VLIST2BLOCKARRAY("1+;2"), xbase::Error);
}

TEST(vToolsArrayTest, BlocksBuiltFromScriptsCannotReachFullOnlyFunctions) {
  RegisterFileFunctions();
  xbase::CompileOptions safe;
  safe.registry = &xbase::SafeRegistry();
  EXPECT_THROW(xbase::EvaluateText("VLIST2BLOCKARRAY(\"VERASE('x')\")", safe), xbase::Error);
  xbase::CompileOptions full;
  full.registry = &xbase::FullRegistry();
  EXPECT_TRUE(xbase::EvaluateText("VLIST2BLOCKARRAY(\"VERASE('x')\")", full).is_array());
}

TEST(vToolsArrayTest, ByReferenceArgumentsReachTheCaller) {
  RegisterFileFunctions();
  xbase::CompileOptions options;
  options.registry = &xbase::SafeRegistry();
  xbase::EvalContext context;
  context.variables = std::make_shared<xbase::Variables>();
  Value list = Value::NewArray();
  list.array() = Texts({"A", "B"});
  context.variables->Set("aList", list);
  const Value copy = xbase::EvaluateText("VAINSERT(@aList, 'X', 2)", options, context);
  EXPECT_EQ(TextsOf(context.variables->Find("aList")->array()), (std::vector<std::string>{"A", "X", "B"}));
  EXPECT_EQ(TextsOf(copy.array()), (std::vector<std::string>{"A", "X", "B"}));
  EXPECT_EQ(xbase::EvaluateText("VAAPPEND(aList, 'Z')", options, context).number(), 4);
}

}  // namespace
