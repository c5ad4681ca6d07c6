#include "helpers/vindex.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/settings_functions.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"

namespace {

using xbase::Value;

std::vector<std::string> IndexTexts(const Value& list) {
  std::vector<std::string> texts;
  for (const Value& value : list.array()) texts.push_back(value.is_nil() ? "<nil>" : value.text());
  return texts;
}

TEST(VIndexTest, DeclarationWithoutTagsHasEmptyLists) {
  auto declaration = vIndex::Make("Concepto", "Conceptos");
  EXPECT_EQ(declaration->Get("cDBF").text(), "Concepto");
  EXPECT_EQ(declaration->Get("cDescrip").text(), "Conceptos");
  EXPECT_EQ(declaration->Get("nTags").number(), 0);
  EXPECT_EQ(declaration->Get("nCurrTag").number(), 1);
  for (const char* list : {"aTagsKey", "aTagsFor", "aTagsName", "aDescend", "aUnique"}) {
    EXPECT_TRUE(declaration->Get(list).array().empty()) << list;
  }
}

TEST(VIndexTest, TagsAreParallelInTheOrderAdded) {
  auto declaration = vIndex::Make("Concepto", "Conceptos");
  // The live rows and the recycle bin share a key under different conditions.
  declaration->AddTag(Value::Text(std::string_view("Clave")), Value::Text(std::string_view("Clave")),
                      Value::Text(std::string_view("!Deleted()")), Value::Logical(false), Value::Logical(true));
  declaration->AddTag(Value::Text(std::string_view("Papelera")), Value::Text(std::string_view("Clave")),
                      Value::Text(std::string_view("Deleted()")));
  declaration->AddTag(Value::Text(std::string_view("Fecha")), Value::Text(std::string_view("DtoS(Fecha)+Caja")));

  EXPECT_EQ(declaration->Get("NTAGS").number(), 3);
  EXPECT_EQ(IndexTexts(declaration->Get("aTagsName")), (std::vector<std::string>{"Clave", "Papelera", "Fecha"}));
  EXPECT_EQ(IndexTexts(declaration->Get("aTagsKey")), (std::vector<std::string>{"Clave", "Clave", "DtoS(Fecha)+Caja"}));
  EXPECT_EQ(IndexTexts(declaration->Get("aTagsFor")), (std::vector<std::string>{"!Deleted()", "Deleted()", "<nil>"}));
  const xbase::Array& descend = declaration->Get("aDescend").array();
  const xbase::Array& unique = declaration->Get("aUnique").array();
  ASSERT_EQ(descend.size(), 3u);
  ASSERT_EQ(unique.size(), 3u);
  EXPECT_FALSE(descend[0].logical());
  EXPECT_TRUE(unique[0].logical());
  EXPECT_TRUE(descend[1].is_nil());
  EXPECT_TRUE(unique[2].is_nil());

  // New starts the declaration over.
  declaration->New(Value::Text(std::string_view("FondFMov")), Value::Text(std::string_view("Movimientos")));
  EXPECT_EQ(declaration->Get("nTags").number(), 0);
  EXPECT_TRUE(declaration->Get("aTagsName").array().empty());
}

TEST(VIndexTest, DeclaredFromProgramText) {
  RegisterSettingsFunctions();
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  const Value declaration = xbase::EvaluateText("VINDEX():New('FondFMov', 'Movimientos de Fondos')", full);
  ASSERT_TRUE(declaration.is_object());
  declaration.object().Send("AddTag", std::vector<Value>{Value::Text(std::string_view("Fecha")),
                                                         Value::Text(std::string_view("DtoS(Fecha)+Caja"))});
  EXPECT_EQ(declaration.object().class_name(), "VINDEX");
  EXPECT_EQ(declaration.object().Get("nTags").number(), 1);
  EXPECT_EQ(declaration.object().Get("cDescrip").text(), "Movimientos de Fondos");
}

}  // namespace
