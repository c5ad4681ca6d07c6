/*
 * Checks `BuildFilter`, which turns rows of field, operator, value and junction into a filter
 * expression (`cFilter`), a readable text (`cTextFilter`) and refusal messages, all against the
 * same five-column table. The cases cover each field type, every operator on text, how values are
 * quoted, and how field types map to value types. A refused row is left out of both outputs while
 * the other rows are kept.
 */
#include "reports/filter_builder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The table every case filters: a text, a number, a date, a logical and a memo.
const std::vector<std::string> kHead = {"Nombre", "IMPORTE", "FECHA", "ACTIVO", "NOTA"};
// Matches `kHead` by position: 'C' for Nombre, 'N' for IMPORTE and so on.
const std::vector<char> kTypes = {'C', 'N', 'D', 'L', 'M'};

struct BuildCase {
  const char* name;
  std::vector<FilterCondition> rows;
  std::string filter;
  std::string text;
  // Holds the expected results of one call, with `refused` holding the message texts.
  std::vector<std::string> refused;  // the boxes' texts, in order
};

// Only the message texts are compared, in order.
std::vector<std::string> Refusals(const FilterResult& result) {
  std::vector<std::string> texts;
  for (const FilterRefusal& refusal : result.refused) texts.push_back(refusal.message.toStdString());
  return texts;
}

// Appended to every refusal of an operator that only works on text.
const std::string kOnlyText = "\r\n\r\nSolo se puede usar en campos cuyo contenido sea texto";

// Field names and text values are upper-cased and trimmed, so the 48 padding blanks vanish. "Y"
// joins rows with ".And.", while "O" or an empty junction gives ".Or.". A last "Y" leaves one
// trailing blank. The text form glues each row's junction straight to the next row, as in
// "YIMPORTE". "si"/"SI" become .T. and "NO" becomes .F.; letters on a number become 0; a date is
// wrapped in `CtoD`. Unknown fields, operators and junctions are refused, with rows counted from
// 1.
TEST(FilterBuilderTest, BuildsTheConditionsOfEachType) {
  const std::string padded_ab = "ab" + std::string(48, ' ');
  const BuildCase cases[] = {
      {"the golden contains", {{"nombre", "Contenga", "ab", "O"}}, "At(\"AB\",Alltrim(Upper(NOMBRE)))>0",
       "NOMBRE Contenga ab O", {}},
      {"a trailing Y leaves one blank", {{"NOMBRE", "Contenga", padded_ab, "Y"}},
       "At(\"AB\",Alltrim(Upper(NOMBRE)))>0 ", "NOMBRE Contenga ab Y", {}},
      {"two rows joined by Y",
       {{"NOMBRE", "Igual a", "Perez", "Y"}, {"IMPORTE", "Mayor que", "100", "O"}},
       "Alltrim(Upper(NOMBRE))==\"PEREZ\" .And. IMPORTE>100", "NOMBRE Igual a Perez YIMPORTE Mayor que 100 O", {}},
      {"an empty junction is .Or.", {{"NOMBRE", "Vacio", "", ""}, {"ACTIVO", "Igual a", "si", "O"}},
       "Empty(Alltrim(Upper(NOMBRE))) .Or. ACTIVO==.T.", "NOMBRE Vacio  ACTIVO Igual a si O", {}},
      {"begins with four letters", {{"NOMBRE", "Empiece por", "abcd", "O"}},
       "Left(Alltrim(Upper(NOMBRE)),4)=\"ABCD\"", "NOMBRE Empiece por abcd O", {}},
      {"empty on a number is refused", {{"IMPORTE", "Vacio", "", "Y"}}, "", "",
       {"No se puede utilizar 'Vacio/No vacio' con el campo IMPORTE" + kOnlyText}},
      {"SI on a logical", {{"ACTIVO", "Igual a", "SI", "O"}}, "ACTIVO==.T.", "ACTIVO Igual a SI O", {}},
      {"NO on a logical", {{"ACTIVO", "Distinto de", "NO", "O"}}, "ACTIVO!=.F.", "ACTIVO Distinto de NO O", {}},
      {"no rows", {}, "", "", {}},
      {"a decimal number", {{"IMPORTE", "Mayor o Igual que", "12.5", "O"}}, "IMPORTE>=12.5", "IMPORTE Mayor o Igual que 12.5 O",
       {}},
      {"letters on a number are 0", {{"IMPORTE", "Igual a", "abc", "O"}}, "IMPORTE==0", "IMPORTE Igual a abc O", {}},
      {"a date", {{"FECHA", "Menor que", "01/02/2024", "O"}}, "FECHA<CtoD(\"01/02/2024\")",
       "FECHA Menor que 01/02/2024 O", {}},
      {"contains on a date", {{"FECHA", "Contenga", "01", "O"}}, "", "",
       {"No se puede utilizar 'Contenga/No contenga' con el campo FECHA" + kOnlyText}},
      {"begins on a logical", {{"ACTIVO", "No empiece por", "S", "O"}}, "", "",
       {"No se puede utilizar 'Empiece por/No empiece por' con el campo ACTIVO" + kOnlyText}},
      {"ends on a number", {{"IMPORTE", "Termine en", "5", "O"}}, "", "",
       {"No se puede utilizar 'Termine por/No termine por' con el campo IMPORTE" + kOnlyText}},
      {"a memo is a type error", {{"NOTA", "Igual a", "x", "O"}, {"NOMBRE", "No Vacio", "", "O"}},
       "!Empty(Alltrim(Upper(NOMBRE)))", "NOMBRE No Vacio  O", {"Error de tipo de dato en búsqueda"}},
      {"a field of no table", {{"NOMBRE)) .Or. .T. .Or. ((", "Igual a", "x", "O"}}, "", "",
       {"El campo NOMBRE)) .Or. .T. .Or. (( no existe en la tabla."}},
      {"an operator of no list", {{"NOMBRE", "Igual a", "x", "O"}, {"NOMBRE", "Igual a .Or. .T.", "x", "O"}},
       "Alltrim(Upper(NOMBRE))==\"X\"", "NOMBRE Igual a x O", {"Condición no válida en el renglón 2."}},
      {"a junction of no list", {{"NOMBRE", "Igual a", "x", "X"}}, "", "", {"Condición no válida en el renglón 1."}},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds with the same table header and types.
    const FilterResult result = BuildFilter(c.rows, kHead, kTypes);
    EXPECT_EQ(result.cFilter, c.filter);
    EXPECT_EQ(result.cTextFilter, c.text);
    EXPECT_EQ(Refusals(result), c.refused);
  }
}

// The expectations follow the order of `FilterOperators`, so this test also pins that order.
// "Empiece por" and "Termine en" take their length, 2, from the value "ab".
TEST(FilterBuilderTest, TheFourteenOperatorsOnText) {
  const char* expected[] = {
      "Alltrim(Upper(NOMBRE))==\"AB\"", "Alltrim(Upper(NOMBRE))!=\"AB\"",  "Alltrim(Upper(NOMBRE))>\"AB\"",
      "Alltrim(Upper(NOMBRE))<\"AB\"",  "Alltrim(Upper(NOMBRE))>=\"AB\"",  "Alltrim(Upper(NOMBRE))<=\"AB\"",
      "At(\"AB\",Alltrim(Upper(NOMBRE)))>0", "At(\"AB\",Alltrim(Upper(NOMBRE)))=0", "Empty(Alltrim(Upper(NOMBRE)))",
      "!Empty(Alltrim(Upper(NOMBRE)))", "Left(Alltrim(Upper(NOMBRE)),2)=\"AB\"", "Left(Alltrim(Upper(NOMBRE)),2)!=\"AB\"",
      "Right(Alltrim(Upper(NOMBRE)),2)=\"AB\"", "Right(Alltrim(Upper(NOMBRE)),2)!=\"AB\"",
  };
  ASSERT_EQ(FilterOperators().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(FilterOperators()[i]);
    const FilterResult result = BuildFilter({{"NOMBRE", FilterOperators()[i], "ab", "O"}}, kHead, kTypes);
    EXPECT_EQ(result.cFilter, expected[i]);
    EXPECT_TRUE(result.refused.empty());
  }
}

// A value without a double quote is wrapped in double quotes, and one with only double quotes in
// single quotes. One with both kinds is split into joined pieces, each wrapped in a delimiter it
// lacks: brackets around `"'`, then single quotes around the rest. This way no value text ends up
// outside a literal.
TEST(FilterBuilderTest, ValuesOnlyEverBecomeLiterals) {
  const struct {
    const char* value;
    std::string literal;
  } cases[] = {
      {"O'HARA", "\"O'HARA\""},
      {"DIJO \"NO\"", "'DIJO \"NO\"'"},
      {"\"'] .OR. .T. .OR. [\"", "[\"'] + '] .OR. .T. .OR. [\"'"},
      {") .OR. .T. .OR. (", "\") .OR. .T. .OR. (\""},
      {"A\"+MYRUN(\"X\")+\"", "'A\"+MYRUN(\"X\")+\"'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const FilterResult result = BuildFilter({{"NOMBRE", "Igual a", c.value, "O"}}, kHead, kTypes);
    EXPECT_EQ(result.cFilter, "Alltrim(Upper(NOMBRE))==" + c.literal);
  }
}

// C maps to C. N, F, I, B and Y become N. D, L, T and X keep their letter, and M and G become M.
TEST(FilterBuilderTest, FieldTypesBecomeValueTypes) {
  const std::string types = "CNFIBYDLMGTX";
  const std::string values = "CNNNNNDLMMTX";
  for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(FilterValueType(types[i]), values[i]) << types[i];
}

}  // namespace
