/*
 * Checks TMemDataSet, an in-memory dataset whose fields are declared at run time. A field can be
 * declared from a sample value, or with an explicit type, length and decimals, directly or through
 * the script message "Field"; sizes no field can have are refused. The second test covers three
 * things: an edit cancelled when the record moves before Update, InitTo copying between datasets
 * by field name, and field objects from AddField reading and writing the current record.
 */
#include "screen/data/tmemdataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"

namespace {

using xbase::Value;

TEST(TMemDataSetTest, FieldTakesItsTypeLengthAndDecimalsFromTheValue) {
  auto memory = std::make_shared<TMemDataSet>();
  struct Case {
    const char* name;
    Value initial;
    char type;
    uint32_t len, dec;
  };
  // Sizes come from the sample. "ABC" gives C 3; 123.45 with 2 decimals gives N 6 2, counting
  // digits, point and decimals; -42 gives N 3, counting the sign; a date is D 8.
  const Case cases[] = {
      {"NOMBRE", Value::Text("ABC"), 'C', 3, 0},
      {"IMPORTE", Value::Number(123.45, 2), 'N', 6, 2},
      {"CUENTA", Value::Integer(-42), 'N', 3, 0},
      {"FECHA", Value::FromDate(xbase::MakeDate(2024, 1, 15)), 'D', 8, 0},
      {"ACTIVO", Value::Logical(true), 'L', 1, 0},
  };
  for (const Case& test : cases) ASSERT_TRUE(memory->Field(test.name, test.initial)) << test.name;
  // An explicit type and length override the sample, so "X" makes a 10-wide field.
  ASSERT_TRUE(memory->Field("CLAVE", Value::Text("X"), 'C', 10));
  // The script form passes name, sample, type, length and decimals as values, giving the seventh
  // field N 12 2.
  const std::vector<Value> script_args = {Value::Text("TOTAL"), Value::Number(0), Value::Text("N"),
                                          Value::Integer(12), Value::Integer(2)};
  EXPECT_TRUE(memory->Send("Field", script_args).logical());
  const std::vector<kit::FieldInfo> fields = memory->engine().Struct();
  ASSERT_EQ(fields.size(), 7u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(fields[i].type, cases[i].type) << cases[i].name;
    EXPECT_EQ(fields[i].len, cases[i].len) << cases[i].name;
    EXPECT_EQ(fields[i].dec, cases[i].dec) << cases[i].name;
  }
  EXPECT_EQ(fields[5].len, 10u);
  EXPECT_EQ(fields[6].len, 12u);
  EXPECT_EQ(fields[6].dec, 2u);

  // A length or decimals no field can have is refused, never allocated.
  for (const double size : {1e12, 70000.0, -1.0, std::nan("")}) {
    // Each bad size is tried as the length of a character field and as the decimals of a numeric
    // one, and both calls must throw.
    const std::vector<Value> wide = {Value::Text("ANCHO"), Value::Text(""), Value::Text("C"), Value::Number(size)};
    EXPECT_THROW(memory->Send("Field", wide), xbase::Error) << size;
    const std::vector<Value> decimals = {Value::Text("DECS"), Value::Number(0), Value::Text("N"), Value::Integer(10),
                                         Value::Number(size)};
    EXPECT_THROW(memory->Send("Field", decimals), xbase::Error) << size;
  }
  // Still seven fields: none of the eight refused calls added one.
  EXPECT_EQ(memory->engine().FieldCount(), 7u);
}

TEST(TMemDataSetTest, UpdateIsRefusedAfterAMoveAndFieldsAreMembers) {
  auto memory = std::make_shared<TMemDataSet>();
  // A sample of ten blanks makes NOMBRE 10 wide, so values read back padded, as "UNO       ".
  ASSERT_TRUE(memory->Field("NOMBRE", Value::Text("          ")));
  for (const char* name : {"UNO", "DOS"}) {
    ASSERT_TRUE(memory->engine().AddNew());
    memory->Set("NOMBRE", Value::Text(name));
    ASSERT_TRUE(memory->Update());
  }
  memory->engine().GoTop();
  // Field names are matched without regard to case, so "nombre" reads NOMBRE.
  EXPECT_EQ(memory->Get("nombre").text(), "UNO       ");
  ASSERT_TRUE(memory->engine().Edit());
  memory->Set("NOMBRE", Value::Text("CAMBIO"));
  // Moving with Skip after editing makes Update fail and end the edit, and record one keeps its
  // old value.
  memory->engine().Skip();
  EXPECT_FALSE(memory->Update());
  EXPECT_EQ(memory->engine().last_error(), "Se ha modificado la fila en curso despu\xE9s de la edici\xF3n, 'Update' cancelado");
  EXPECT_FALSE(memory->engine().editing());
  memory->engine().GoTop();
  EXPECT_EQ(memory->Get("NOMBRE").text(), "UNO       ");

  // InitTo copies into the fields of the same name of another dataset.
  auto other = std::make_shared<TMemDataSet>("OTRO");
  ASSERT_TRUE(other->Field("NOMBRE", Value::Text("          ")));
  ASSERT_TRUE(other->Field("EXTRA", Value::Integer(7)));
  ASSERT_TRUE(other->engine().AddNew());
  // InitTo copies NOMBRE from memory's current record, "UNO". EXTRA keeps its sample 7 because
  // memory has no field of that name.
  memory->InitTo(*other);
  ASSERT_TRUE(other->Update(true));
  EXPECT_EQ(other->Get("NOMBRE").text(), "UNO       ");
  EXPECT_EQ(other->Get("EXTRA").number(), 7);
  EXPECT_EQ(memory->KeyVal(), "");

  // Field objects read and assign the current record's field.
  xbase::ObjectRef field = memory->AddField("nombre");
  // AddField returns the same object for a name in any case and nullptr for an unknown name;
  // aFields lists the one object made.
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(memory->AddField("NOMBRE"), field);
  EXPECT_EQ(memory->AddField("NOEXISTE"), nullptr);
  EXPECT_EQ(memory->Get("aFields").array().size(), 1u);
  memory->engine().GoBottom();
  // The field object follows the current record: after GoBottom it reads "DOS", and assigning its
  // Value inside FastEdit changes that record.
  EXPECT_EQ(field->Get("Value").text(), "DOS       ");
  ASSERT_TRUE(memory->engine().FastEdit());
  field->Set("Value", Value::Text("TRES"));
  ASSERT_TRUE(memory->engine().FastUpdate());
  EXPECT_EQ(memory->Get("NOMBRE").text(), "TRES      ");
}

}  // namespace
