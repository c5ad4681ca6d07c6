/*
 * Exercises XMemDataSet, an in-memory record set, through its public calls. One test declares
 * fields with AddField, checks which declarations are refused, and checks how values are padded,
 * cut and rounded to the declared width, including for a field added after records exist. The
 * other walks records under a filter written with record functions, then checks deletion, hiding,
 * recall and Zap. Records are appended with AddNew/Update or FastAddNew/FastUpdate pairs, with
 * FieldPut calls between them.
 */
#include "platform/kit/data/x_mem_dataset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"

namespace kit {
namespace {

TEST(XMemDataSetTest, FieldDeclarations) {
  // Each case is one AddField call, and ok says whether the declaration is accepted; only accepted
  // fields appear in FieldNames.
  struct Case {
    const char* name;
    char type;
    uint32_t len;
    uint32_t dec;
    xbase::Value initial;
    bool ok;
  };
  const Case cases[] = {
      {"Nombre", 'C', 10, 0, xbase::Value::Text("ANA"), true},
      {"Importe", 'n', 8, 2, xbase::Value::Number(12.5), true},
      {"Fecha", 'D', 0, 0, xbase::Value(), true},
      {"Activo", 'L', 0, 0, xbase::Value::Logical(true), true},
      {"Nota", 'M', 0, 0, xbase::Value::Text("memo"), true},
      {"nombre", 'C', 5, 0, xbase::Value(), false},               // taken, any case
      {"1Campo", 'C', 5, 0, xbase::Value(), false},               // not a name
      {"Raro", 'X', 5, 0, xbase::Value(), false},                 // no such type
      {"Cuenta", 'N', 4, 0, xbase::Value::Text("1"), false},      // another type
      {"Grande", 'N', 4, 2, xbase::Value::Number(123.45), false}, // too wide
  };
  XMemDataSet dataset("Lista");
  for (const Case& c : cases) {
    EXPECT_EQ(dataset.AddField(c.name, c.type, c.len, c.dec, c.initial), c.ok) << c.name;
  }
  // Names come back upper-cased and in declaration order, and the five refused cases add nothing.
  EXPECT_EQ(dataset.FieldNames(), (std::vector<std::string>{"NOMBRE", "IMPORTE", "FECHA", "ACTIVO", "NOTA"}));
  // Index 2 is FECHA, declared with length 0, yet it reports width 8: a date field gets that width
  // whatever length is passed.
  EXPECT_EQ(dataset.Struct()[2].len, 8u);
  // The lookup ignores case, and the type declared as 'n' is stored as 'N'.
  EXPECT_EQ(dataset.FieldType("importe"), 'N');

  // New records start with the initial values, kept as a table keeps them.
  ASSERT_TRUE(dataset.AddNew());
  // The initial "ANA" is padded with spaces to the declared width of 10.
  EXPECT_EQ(dataset.FieldGet("NOMBRE").text(), "ANA       ");
  ASSERT_TRUE(dataset.Update());
  ASSERT_TRUE(dataset.FastAddNew());
  dataset.FieldPut("Nombre", xbase::Value::Text("UN NOMBRE MUY LARGO"));
  dataset.FieldPut("Importe", xbase::Value::Number(1.239));
  ASSERT_TRUE(dataset.FastUpdate());
  // The 19-character text is cut to its first 10 characters.
  EXPECT_EQ(dataset.FieldGet("NOMBRE").text(), "UN NOMBRE ");
  // IMPORTE has 2 decimals, so 1.239 is rounded to 1.24.
  EXPECT_EQ(dataset.FieldGet("IMPORTE").number(), 1.24);
  // FECHA was declared with an empty initial value, so the record holds an empty date.
  EXPECT_TRUE(dataset.FieldGet("FECHA").date().empty());
  EXPECT_TRUE(dataset.FieldGet("ACTIVO").logical());
  EXPECT_EQ(dataset.FieldGet("NOTA").text(), "memo");

  // A field declared later reaches the records already there.
  const xbase::Date day = xbase::MakeDate(2024, 1, 31);
  ASSERT_TRUE(dataset.AddField("Dia", 'D', 8, 0, xbase::Value::FromDate(day)));
  dataset.GoTop();
  // GoTop lands on record 1, which was added before DIA existed and now holds DIA's initial date.
  EXPECT_EQ(dataset.FieldGet("DIA").date(), day);
}

TEST(XMemDataSetTest, RecordFunctionsInFiltersAndNoOrders) {
  XMemDataSet dataset("Lista");
  ASSERT_TRUE(dataset.AddField("Nombre", 'C', 6));
  // Four records, ANA to JUAN, numbered 1 to 4 in the order they are added.
  for (const char* name : {"ANA", "LUIS", "EVA", "JUAN"}) {
    ASSERT_TRUE(dataset.FastAddNew());
    dataset.FieldPut("NOMBRE", xbase::Value::Text(name));
    ASSERT_TRUE(dataset.FastUpdate());
  }
  // Record 2 (LUIS) is marked deleted but still counts until deleted records are hidden.
  dataset.GoTo(2);
  ASSERT_TRUE(dataset.Delete());
  // The filter may call Deleted(), RecNo() and Alias(); Alias() answers the constructor's name in
  // upper case.
  ASSERT_TRUE(dataset.SetFilter("!Deleted() .And. RecNo() > 1 .And. Alias() == 'LISTA'")) << dataset.last_error();
  std::vector<uint32_t> seen;
  // Skip visits only the records that pass: record 1 fails RecNo() > 1 and record 2 is deleted,
  // which leaves 3 and 4.
  for (dataset.GoTop(); !dataset.Eof(); dataset.Skip()) seen.push_back(dataset.RecNo());
  EXPECT_EQ(seen, (std::vector<uint32_t>{3, 4}));
  // A filter that names an alias other than this data set's own is refused.
  EXPECT_FALSE(dataset.SetFilter("Lista->Nombre = 'ANA' .And. Otra->Nombre = 'X'"));

  // The data set has no orders, so Seek fails and leaves a message in last_error.
  EXPECT_FALSE(dataset.Seek(xbase::Value::Text("EVA")));
  EXPECT_FALSE(dataset.last_error().empty());
  dataset.ClearFilter();
  dataset.SetHideDeleted(true);
  // With deleted records hidden, KeyCount leaves out record 2, giving 3 of 4.
  EXPECT_EQ(dataset.KeyCount(), 3u);
  // GoTo still reaches the hidden record 2, and Recall undeletes it, so KeyCount goes back to 4.
  dataset.GoTo(2);
  EXPECT_TRUE(dataset.Recall());
  EXPECT_EQ(dataset.KeyCount(), 4u);

  dataset.Zap();
  // Zap removes every record, so the pointer is at both Eof and Bof, and Edit has no record to
  // work on.
  EXPECT_EQ(dataset.RecCount(), 0u);
  EXPECT_TRUE(dataset.Eof());
  EXPECT_TRUE(dataset.Bof());
  EXPECT_FALSE(dataset.Edit());
  EXPECT_EQ(dataset.FieldGet("NOMBRE").text(), "      ");  // the blank record at the end
}

}  // namespace
}  // namespace kit
