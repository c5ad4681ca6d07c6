#include "helpers/vfiledebuger.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/object.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

Value List(std::initializer_list<Value> values) {
  Value list = Value::NewArray();
  list.array() = values;
  return list;
}

TEST(VFileDebugerTest, ValuesBecomeOneLineJoinedByBlanks) {
  struct Case {
    const char* name;
    std::vector<Value> values;
    const char* expected;
  };
  const Case cases[] = {
      {"texts", {Value::Text(std::string_view("DataFromIni:")), Value::Text(std::string_view("x"))}, "DataFromIni: x"},
      {"number and logical", {Value::Number(12.5, 1), Value::Logical(true), Value()}, "12.5 .T. NIL"},
      {"list elements each after a blank",
       {Value::Text(std::string_view("Abriendo...")),
        List({Value::Text(std::string_view("FONDOS")), Value::Integer(2)})},
       "Abriendo...  FONDOS 2"},
      {"nested list", {List({Value::Integer(1), List({Value::Integer(2), Value::Integer(3)})})}, " 1  2 3"},
      {"object", {Value::FromObject(xbase::NewObject())}, "{OBJECT}"},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DebugText(c.values), c.expected) << c.name;
}

// Twice, so that a walk bounded only by its depth would take 2^depth steps.
TEST(VFileDebugerTest, ListThatHoldsItselfEndsWithTheRunTimesError) {
  Value list = Value::NewArray();
  list.array() = {list, list};
  const std::vector<Value> values = {list};
  EXPECT_THROW(DebugText(values), xbase::Error);
  list.array().clear();  // break the cycle so the list is freed
}

TEST(VFileDebugerTest, DebugOutWritesOneLine) {
  testing_support::TempFolder folder;
  const std::string saved = os::DebugFile();
  os::SetDebugFile(folder.File("debug.txt"));
  DebugOut({Value::Text(std::string_view("No se Pudo Abrir")), Value::Integer(32)});
  os::SetDebugFile(saved);
  std::ifstream in(folder.File("debug.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "No se Pudo Abrir 32\n");
}

}  // namespace
