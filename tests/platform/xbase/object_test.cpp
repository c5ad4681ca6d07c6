#include "platform/xbase/object.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "support/error_code.h"

namespace xbase {
namespace {

using testing_support::ErrorCodeOf;

// A C++ class exposing stored members, a member backed by its own field, and methods.
class Window : public Object {
 public:
  Window() : Object(Class()) {}

  static std::shared_ptr<const ClassInfo> Class() {
    static const auto info = ClassBuilder<Window>("TWINDOW")
                                 .Data("cTitle", MemberType::kText, Value::Text("Sin título"))
                                 .Data("lVisible", MemberType::kLogical, Value::Logical(false))
                                 .Data("nHeight", MemberType::kNumber, Value::Integer(100))
                                 .Data("dDesde", MemberType::kDate, Value::FromDate(Date{}))
                                 .Data("aItems", MemberType::kArray, Value::NewArray())
                                 .Property("nTop", MemberType::kNumber, &Window::GetTop, &Window::SetTop)
                                 .Property("nArea", MemberType::kNumber, &Window::GetArea, nullptr)
                                 .Method("Move", &Window::Move)
                                 .Build();
    return info;
  }

  int top() const { return top_; }

 private:
  Value GetTop() const { return Value::Integer(top_); }
  void SetTop(const Value& top) { top_ = static_cast<int>(top.number()); }
  Value GetArea() const { return Value::Integer(top_ * 2); }
  Value Move(std::span<const Value> args) {
    top_ += args.empty() ? 1 : static_cast<int>(args[0].number());
    return Value::Integer(top_);
  }

  int top_ = 10;
};

// A derived class adds to its parent's members and overrides a default.
class Dialog : public Window {
 public:
  Dialog() : Window() {}
};

TEST(ObjectTest, DeclaredMembersHaveDefaultsAndIgnoreCase) {
  Window window;
  EXPECT_EQ(window.Get("ctitle").text(), "Sin título");
  EXPECT_EQ(window.Get("NHEIGHT").number(), 100);
  EXPECT_TRUE(window.Get("dDesde").date().empty());
  EXPECT_TRUE(window.HasMember("LVISIBLE"));
  EXPECT_TRUE(window.HasMethod("move"));
  EXPECT_FALSE(window.HasMember("cNothing"));
  EXPECT_EQ(window.class_name(), "TWINDOW");
}

TEST(ObjectTest, MissingMembersRaiseOnReadAndWrite) {
  Window window;
  EXPECT_EQ(ErrorCodeOf([&] { window.Get("cNothing"); }), ErrorCode::kNoVarMethod);
  EXPECT_EQ(ErrorCodeOf([&] { window.Set("cNothing", Value::Integer(1)); }), ErrorCode::kNoVarMethod);
  EXPECT_EQ(ErrorCodeOf([&] { window.Send("Nothing", {}); }), ErrorCode::kNoMethod);
  EXPECT_EQ(ErrorCodeOf([&] { window.Set("nArea", Value::Integer(1)); }), ErrorCode::kReadOnly);
}

struct ConversionCase {
  const char* member;
  Value assigned;
  const char* expected;  // ValType letter and text form
};

std::string Shown(const Value& value) {
  std::string shown(1, value.TypeLetter());
  if (value.is_text()) shown += value.text();
  if (value.is_number()) shown += std::to_string(value.number());
  if (value.is_logical()) shown += value.logical() ? "T" : "F";
  if (value.is_date()) shown += DateToText(value.date());
  return shown;
}

TEST(ObjectTest, AssignmentConvertsToTheDeclaredType) {
  const ConversionCase cases[] = {
      {"lVisible", Value::Text("T"), "LT"},       {"lVisible", Value::Text("y"), "LT"},
      {"lVisible", Value::Text("S"), "LT"},       {"lVisible", Value::Text(".t."), "LT"},
      {"lVisible", Value::Text(" .T. "), "LT"},   {"lVisible", Value::Text("F"), "LF"},
      {"lVisible", Value::Text("No"), "LF"},      {"lVisible", Value::Text("Si"), "LF"},
      {"lVisible", Value::Integer(2), "LT"},      {"lVisible", Value::Integer(0), "LF"},
      {"nHeight", Value::Text("12.50"), "N12.500000"}, {"nHeight", Value::Text("abc"), "N0.000000"},
      {"nHeight", Value::Logical(true), "N1.000000"}, {"cTitle", Value::Number(12.5, 1), "C12.5"},
      {"cTitle", Value::Logical(true), "C.T."},   {"cTitle", Value::FromDate(MakeDate(2024, 1, 5)), "C05/01/2024"},
      {"cTitle", Value(), "C"},                   {"dDesde", Value::Text("05/01/2024"), "D05/01/2024"},
      {"dDesde", Value::Text("basura"), "D  /  /    "}, {"nTop", Value::Text("15"), "N15.000000"},
  };
  for (const ConversionCase& c : cases) {
    Window window;
    window.Set(c.member, c.assigned);
    EXPECT_EQ(Shown(window.Get(c.member)), c.expected) << c.member << " := " << Shown(c.assigned);
  }
  Window window;
  EXPECT_EQ(ErrorCodeOf([&] { window.Set("aItems", Value::Text("x")); }), ErrorCode::kDataType);
  EXPECT_EQ(ErrorCodeOf([&] { window.Set("cTitle", Value::NewArray()); }), ErrorCode::kDataType);
}

TEST(ObjectTest, AddedMembersTakeAnyValueAndReplaceTheType) {
  auto object = NewObject();
  object->AddData("DIR_Datos", Value::Text("D:\\Datos\\"));
  EXPECT_EQ(object->Get("dir_datos").text(), "D:\\Datos\\");
  object->Set("DIR_DATOS", Value::Integer(3));
  EXPECT_EQ(object->Get("Dir_Datos").number(), 3);
  object->AddData("dir_datos", Value::Logical(true));  // adding again assigns
  EXPECT_TRUE(object->Get("DIR_Datos").logical());
  EXPECT_EQ(object->MemberNames(), std::vector<std::string>{"DIR_Datos"});
}

TEST(ObjectTest, MethodsAndMembersReachableByNameFromExpressions) {
  auto window = std::make_shared<Dialog>();
  window->AddData("cExtra", Value::Text("x"));
  EvalContext context;
  context.self = Value::FromObject(window);
  EXPECT_EQ(EvaluateText(":ntop := \"15\", :Move(5), oSelf:MOVE()", {}, context).number(), 21);
  EXPECT_EQ(EvaluateText(":Move", {}, context).number(), 22);  // a method named without parentheses
  EXPECT_EQ(window->top(), 22);
  EXPECT_EQ(EvaluateText("oSelf:nArea", {}, context).number(), 44);
  EXPECT_EQ(EvaluateText(":_cTitle(\"Nuevo\"), :cTitle + :cExtra", {}, context).text(), "Nuevox");
  EXPECT_TRUE(EvaluateText(":lVisible := \"S\", :lVisible", {}, context).logical());
  auto child = NewObject();
  child->AddData("cName", Value::Text("hijo"));
  window->AddData("oChild", Value::FromObject(child));
  EXPECT_EQ(EvaluateText(":oChild:cName := Upper(oSelf:oChild:cName), :OCHILD:CNAME", {}, context).text(), "HIJO");
}

// A method declared by reference writes into the caller's @name variables and locals; a plain
// argument, or a send without @, leaves the caller's values alone.
TEST(ObjectTest, MethodsByReferenceWriteBackTheArgumentsPassedWithAt) {
  static const auto info = ClassBuilder<Object>("TCOUNTER")
                               .MethodByRef("Bump",
                                            [](Object&, std::span<Value> args) {
                                              for (Value& arg : args) arg = Value::Number(arg.number() + 1);
                                              return Value::Integer(int64_t(args.size()));
                                            })
                               .Build();
  auto counter = std::make_shared<Object>(info);
  EvalContext context;
  context.self = Value::FromObject(counter);
  context.variables = std::make_shared<Variables>();
  context.variables->Set("nA", Value::Integer(1));
  context.variables->Set("nB", Value::Integer(10));
  EXPECT_EQ(EvaluateText("oSelf:Bump(@nA, nB), oSelf:Bump(@nA, @nB), nA * 100 + nB", {}, context).number(), 311);
  EXPECT_EQ(EvaluateText("Eval({|n| n := 5, oSelf:Bump(@n), n})", {}, context).number(), 6);
  EXPECT_EQ(EvaluateText("oSelf:Bump(nA), nA", {}, context).number(), 3);
  std::vector<Value> args{Value::Integer(7)};
  counter->SendByRef("BUMP", args);
  EXPECT_EQ(args[0].number(), 8);
  EXPECT_EQ(counter->Send("Bump", args).number(), 1);
  EXPECT_EQ(args[0].number(), 8);
}

}  // namespace
}  // namespace xbase
