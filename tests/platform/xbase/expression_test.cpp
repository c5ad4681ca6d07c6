#include "platform/xbase/expression.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"

namespace xbase {
namespace {

// A result as the language would print it: type letter, ":" and the text. Numbers go through
// Str() so that each case also pins the decimals (and width) that the result carries.
std::string Show(const Value& value) {
  std::string shown(1, value.TypeLetter());
  shown += ":";
  switch (value.type()) {
    case Type::kText: return shown + value.text();
    case Type::kNumber: return shown + FormatNumber(value);
    case Type::kDate: return shown + DateToText(value.date());
    case Type::kLogical: return shown + (value.logical() ? ".T." : ".F.");
    default: return shown;
  }
}

std::string Evaluated(const std::string& text) {
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  return Show(EvaluateText(text, {}, context));
}

struct Case {
  const char* expression;
  const char* expected;
};

// Code page 1252 bytes written out: \xF1 ñ, \xD1 Ñ, \xFA ú, \xDA Ú, \xC1 Á, \xE1 á.
const Case kCases[] = {
    // SET EXACT off: `=` holds when the left text begins with the right one.
    {"\"ABC\" = \"AB\"", "L:.T."},
    {"\"AB\" = \"ABC\"", "L:.F."},
    {"\"ABC\" = \"\"", "L:.T."},
    {"\"\" = \"ABC\"", "L:.F."},
    {"\"ABC\" == \"AB\"", "L:.F."},
    {"\"AB \" == \"AB\"", "L:.F."},
    {"\"ABC\" != \"AB\"", "L:.F."},
    {"\"ABC\" <> \"ABD\"", "L:.T."},
    {"\"ABC\" # \"AB\"", "L:.F."},
    {"\"ABC\" >= \"AB\"", "L:.T."},
    {"\"ABC\" > \"AB\"", "L:.F."},
    {"\"AB\" < \"ABC\"", "L:.T."},
    {"\"AB\" $ \"XABY\"", "L:.T."},
    {"\"\" $ \"ABC\"", "L:.F."},
    {"NIL = NIL", "L:.T."},
    {"NIL == 1", "L:.F."},
    // Text order is the collation of the indexes: accented letters after their base letter,
    // capitals before small letters.
    {"\"\xC1\" > \"A\" .AND. \"\xC1\" < \"B\"", "L:.T."},
    {"\"a\" < \"B\"", "L:.F."},
    {"\"\xD1\" > \"N\" .AND. \"\xD1\" < \"O\"", "L:.T."},
    // Numbers and the decimals Str() shows (SET DECIMALS 2).
    {"1 + 2", "N:         3"},
    {"1.5 + 1", "N:         2.5"},
    {"10 / 4", "N:         2.50"},
    {"10 / 3", "N:         3.33"},
    {"2 * 1.25", "N:         2.50"},
    {"1.10 * 1.1", "N:         1.210"},
    {"7 % 3", "N:         1"},
    {"2 ^ 3", "N:         8.00"},
    {"2 ** 3", "N:         8.00"},
    {"-2 ^ 2", "N:         4.00"},
    {"2 + 3 * 4", "N:        14"},
    {"(2 + 3) * 4", "N:        20"},
    {"1 / 0", "N:         0.00"},
    {"Str(5)", "C:         5"},
    {"Str(1.5)", "C:         1.5"},
    {"Str(3.14159, 6, 2)", "C:  3.14"},
    {"Str(3.7, 4)", "C:   4"},
    {"Str(2.5, 3)", "C:  3"},
    {"Str(-2.5, 3)", "C: -3"},
    {"Str(1.005, 10, 2)", "C:      1.01"},
    {"Str(12345, 3)", "C:***"},
    {"Str(-1.5, 5, 1)", "C: -1.5"},
    {"StrZero(5, 4)", "C:0005"},
    {"StrZero(-5, 4)", "C:-005"},
    {"StrZero(3.5, 6, 1)", "C:0003.5"},
    {"Val(\"12.50\")", "N:        12.50"},
    {"Val(\"  -3\")", "N:        -3"},
    {"Val(\"abc\")", "N:         0"},
    {"Round(2.345, 2)", "N:         2.35"},
    {"Round(-2.5, 0)", "N:        -3"},
    {"Int(-7.9)", "N:        -7"},
    {"Abs(-1.25)", "N:         1.25"},
    {"Mod(-1, 3)", "N:         2"},
    {"Max(3, 5)", "N:         5"},
    {"Min(\"b\", \"a\")", "C:a"},
    {"Sqrt(16)", "N:         4.00"},
    {"Len(\"abc\")", "N:         3"},
    {"Year(StoD(\"20240105\"))", "N: 2024"},
    {"Month(StoD(\"20240105\"))", "N:  1"},
    {"Day(StoD(\"20240105\"))", "N:  5"},
    // Dates: dd/mm/yyyy, epoch 2000.
    {"DtoC(StoD(\"20240105\"))", "C:05/01/2024"},
    {"DtoS(CtoD(\"05/01/24\"))", "C:20240105"},
    {"DtoS(CtoD(\"05/01/1999\"))", "C:19990105"},
    {"DtoC(CtoD(\"31/02/2024\"))", "C:  /  /    "},
    {"DtoS(CtoD(\"\"))", "C:        "},
    {"StoD(\"20240131\") + 1", "D:01/02/2024"},
    {"StoD(\"20240301\") - StoD(\"20240201\")", "N:        29"},
    {"StoD(\"20240301\") - 1", "D:29/02/2024"},
    {"StoD(\"20240105\") > StoD(\"20231231\")", "L:.T."},
    {"DoW(StoD(\"20240105\"))", "N:  6"},
    {"CMonth(StoD(\"20240105\"))", "C:January"},
    {"CDoW(StoD(\"20240107\"))", "C:Sunday"},
    {"Empty(CtoD(\"\"))", "L:.T."},
    // Texts; Upper folds the accented letters of code page 1252.
    {"Upper(\"\xF1" "and\xFA\")", "C:\xD1" "AND\xDA"},
    {"Lower(\"\xC1RBOL\")", "C:\xE1rbol"},
    {"\"ab\" + \"cd\"", "C:abcd"},
    {"\"ab  \" - \"cd\"", "C:abcd  "},
    {"SubStr(\"Hola\", 2, 2)", "C:ol"},
    {"SubStr(\"Hola\", -2)", "C:la"},
    {"SubStr(\"Hola\", 10)", "C:"},
    {"Left(\"Hola\", 2) + Right(\"Hola\", 3)", "C:Hoola"},
    {"At(\"la\", \"Hola\")", "N:         3"},
    {"RAt(\"a\", \"banana\")", "N:         6"},
    {"PadR(\"ab\", 4) + \"|\"", "C:ab  |"},
    {"PadL(\"ab\", 4, \"*\")", "C:**ab"},
    {"PadC(\"ab\", 5) + \"|\"", "C: ab  |"},
    {"PadR(12, 4) + \"|\"", "C:12  |"},
    {"StrTran(\"a.b.c\", \".\", \"\")", "C:abc"},
    {"Stuff(\"abcdef\", 2, 3, \"XY\")", "C:aXYef"},
    {"AllTrim(\"  x  \") + Trim(\" y \") + LTrim(\" z \")", "C:x yz "},
    {"Replicate(\"ab\", 3) + Space(2) + \"|\"", "C:ababab  |"},
    {"Chr(65) + Str(Asc(\"B\"), 3)", "C:A 66"},
    {"IsDigit(\"1a\") .AND. IsAlpha(\"\xF1\") .AND. IsUpper(\"\xD1\") .AND. IsLower(\"a\")", "L:.T."},
    {"'single' + [bracket]", "C:singlebracket"},
    // Logic, short-circuit and IIF: the branch not taken is not evaluated.
    {".T. .AND. .F.", "L:.F."},
    {".F. .OR. .T.", "L:.T."},
    {"!.T. .OR. .T.", "L:.T."},
    {".NOT. .F.", "L:.T."},
    {"!1 = 2", "L:.T."},
    {"1 < 2 .AND. 2 < 3", "L:.T."},
    {".F. .AND. \"x\"", "L:.F."},
    {".t. .or. 1/\"x\"", "L:.T."},
    {"IIF(.T., 1, 2)", "N:         1"},
    {"IF(.F., \"a\", \"b\")", "C:b"},
    {"IIF(.T., 1, Chr(\"x\"))", "N:         1"},
    // Arrays, blocks and hashes.
    {"Len({1, 2, 3})", "N:         3"},
    {"{1, 2, 3}[2]", "N:         2"},
    {"{\"a\", {\"b\", \"c\"}}[2][1]", "C:b"},
    {"{\"a\", {\"b\", \"c\"}}[2, 2]", "C:c"},
    {"AScan({\"AB\", \"CD\"}, \"C\")", "N:         2"},
    {"AScan({1, 2, 3}, {|n| n > 1})", "N:         2"},
    {"ASort({3, 1, 2})[1]", "N:         1"},
    {"a := ASort({\"b\", \"\xC1\", \"a\", \"B\"}), a[1] + a[2] + a[3] + a[4]", "C:\xC1" "Bab"},
    {"ASort({1, 2, 3},,, {|x, y| x > y})[1]", "N:         3"},
    {"Len(Array(2, 3)) + Len(Array(2, 3)[1])", "N:         5"},
    {"Eval({|a, b| a + b}, 1, 2)", "N:         3"},
    {"Eval(Eval({|x| {|y| x + y}}, 10), 5)", "N:        15"},
    {"Eval({|a, b| b}, 1)", "U:"},
    {"x := 0, AEval({1, 2, 3}, {|n| x += n}), x", "N:         6"},
    {"a := {1, 2}, AAdd(a, 3), ADel(a, 1), a[1] + Len(a)", "N:         5"},
    {"a := {1, 2, 3}, AIns(a, 1), ValType(a[1]) + Str(a[2], 1)", "C:U1"},
    {"a := AClone(b := {1, {2}}), a[2][1] := 9, b[2][1]", "N:         2"},
    {"a := {3, 1, 2}, ASort(a,,, {|x, y| ASize(a, 1), x < y}), Len(a)", "N:         1"},
    {"h := HB_Hash(\"a\", 1, \"b\", 2), h[\"b\"] + Len(h)", "N:         4"},
    {"HB_HKeys(HB_Hash(\"z\", 1, \"a\", 2))[1]", "C:z"},
    {"h := HB_Hash(), h[\"k\"] := \"v\", HB_HGetDef(h, \"k\", \"\") + HB_HGetDef(h, \"x\", \"-\")", "C:v-"},
    {"\"k\" $ HB_Hash(\"k\", 1)", "L:.T."},
    {"n := 0, HB_HEval(HB_Hash(\"a\", 1, \"b\", 2), {|k, v, i| n += v * i}), n", "N:         5"},
    {"h := HB_Hash(\"a\", 1, \"b\", 2), HB_HDel(h, \"a\"), HB_HPos(h, \"b\") + HB_HPairAt(h, 1)[2]", "N:         3"},
    {"HB_TtoS(HB_StoT(\"20240105123045\"))", "C:20240105123045000"},
    {"HB_Hour(HB_CtoT(\"05/01/2024 13:45:10.000\"))", "N:        13"},
    {"HB_TtoC(HB_StoT(\"20240105134510250\"))", "C:05/01/2024 13:45:10.250"},
    {"HB_TtoC(HB_StoT(\"20240105134510\"), \"yyyy-mm-dd\", \"hh:mm\")", "C:2024-01-05 13:45"},
    {"HB_TtoS(HB_CtoT(\"2024-01-05 07:08\", \"YYYY-MM-DD\", \"HH:MM\"))", "C:20240105070800000"},
    {"Empty(HB_CtoT(\"31/02/2024 10:00:00.000\"))", "L:.T."},
    // The milliseconds and seconds of a time are optional; a time cut inside a part is not.
    {"HB_TtoS(HB_CtoT(\"05/12/2024 09:15:00\"))", "C:20241205091500000"},
    {"HB_TtoS(HB_CtoT(\"05/12/2024 09:15\"))", "C:20241205091500000"},
    {"Empty(HB_CtoT(\"05/12/2024 09:1\")) .AND. Empty(HB_CtoT(\"05/12/2024 09:15:\"))", "L:.T."},
    // Assignment, increments, lists.
    {"x := 5, x += 2, x", "N:         7"},
    {"x := 1, y := x++, Str(x, 1) + Str(y, 1)", "C:21"},
    {"x := 1, y := ++x, Str(x, 1) + Str(y, 1)", "C:22"},
    {"x := \"ab\", x += \"c\"", "C:abc"},
    {"a := {1}, a[1] += 4, a[1]", "N:         5"},
    {"M->x := 3, M->x * 2", "N:         6"},
    // Type letters and emptiness.
    {"ValType(NIL) + ValType({}) + ValType(HB_Hash()) + ValType({|| 1}) + ValType(Date())", "C:UAHBD"},
    {"ValType(Eval({|| })) + ValType(Eval({|x| }, 1))", "C:UU"},
    {"ValType(HB_DateTime()) + ValType(.T.) + ValType(1) + ValType(\"\")", "C:TLNC"},
    {"Type(\"1 + 1\") + Type(\"nosuchname\") + Type(\"1 +\")", "C:NUUE"},
    {"Empty(\"  \") .AND. Empty(0) .AND. Empty({}) .AND. Empty(NIL) .AND. !Empty(\"a\")", "L:.T."},
    // Transform pictures.
    {"Transform(1234.5, \"@E 9,999.99\")", "C:1.234,50"},
    {"Transform(1234.5, \"9,999.99\")", "C:1,234.50"},
    {"Transform(1234567, \"9,999,999\")", "C:1,234,567"},
    // Large amounts keep their cents: no rounding allowance may reach one half.
    {"Transform(10000000, \"999,999,999.99\")", "C: 10,000,000.00"},
    {"Transform(999999999.99, \"999,999,999.99\")", "C:999,999,999.99"},
    {"Str(1.005, 10, 2)", "C:      1.01"},
    {"Transform(5, \"9,999\")", "C:    5"},
    {"Transform(-5, \"999\")", "C: -5"},
    {"Transform(-1234.5, \"@E 99,999.99\")", "C:-1.234,50"},
    {"Transform(12345, \"999\")", "C:***"},
    {"Transform(0, \"@Z 999\") + \"|\"", "C:   |"},
    {"Transform(0.5, \"99.99\")", "C: 0.50"},
    {"Transform(1234.5, \"@B 99999.99\") + \"|\"", "C:1234.50 |"},
    {"Transform(-5, \"@X 999\")", "C:  5 DB"},
    {"Transform(5, \"@C 999\")", "C:  5 CR"},
    {"Transform(12.5, \"$$$.99\")", "C:$12.50"},
    {"Transform(\"abc\", \"@!\")", "C:ABC"},
    {"Transform(\"abcd\", \"!!X\")", "C:ABc"},
    {"Transform(\"1234567890\", \"@R (999) 999-9999\")", "C:(123) 456-7890"},
    {"Transform(.T., \"Y\") + Transform(.F., \"L\")", "C:YF"},
    {"Transform(StoD(\"20240105\"), \"@D\")", "C:05/01/2024"},
};

TEST(ExpressionTest, TableOfExpressionsAndResults) {
  for (const Case& c : kCases) {
    try {
      EXPECT_EQ(Evaluated(c.expression), c.expected) << "expression: " << c.expression;
    } catch (const Error& error) {
      ADD_FAILURE() << "expression: " << c.expression << " raised " << error.what();
    }
  }
}

TEST(ExpressionTest, ExactSettingComparesWholeTextsIgnoringTrailingBlanks) {
  EvalContext exact;
  exact.exact = true;
  EXPECT_FALSE(EvaluateText("\"ABC\" = \"AB\"", {}, exact).logical());
  EXPECT_TRUE(EvaluateText("\"AB  \" = \"AB\"", {}, exact).logical());
  EXPECT_FALSE(EvaluateText("\"AB \" == \"AB\"", {}, exact).logical());
}

TEST(ExpressionTest, NamesResolveToVariablesThenContextObjectMembers) {
  auto self = NewObject();
  self->AddData("nTotal", Value::Integer(10));
  self->AddData("cName", Value::Text("obj"));
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  context.variables->Set("cName", Value::Text("var"));
  context.self = Value::FromObject(self);
  EXPECT_EQ(EvaluateText("CNAME + Str(ntotal, 3)", {}, context).text(), "var 10");
  EXPECT_EQ(EvaluateText(":cName + oSelf:cName", {}, context).text(), "objobj");
  EvaluateText("nTotal := 11, :cName := \"changed\"", {}, context);
  EXPECT_EQ(self->Get("NTOTAL").number(), 11);
  EXPECT_EQ(self->Get("cname").text(), "changed");
  EvaluateText("nNew := 1", {}, context);  // a new name becomes a variable, not a member
  EXPECT_NE(context.variables->Find("NNEW"), nullptr);
  EXPECT_FALSE(self->HasMember("nNew"));
}

TEST(ExpressionTest, CompiledOnceEvaluatesManyTimesWithItsBufferReused) {
  const Expression expression = Expression::Compile("Upper(cText) + \"-\" + Str(n, 2)");
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  Value out;
  for (int n = 1; n <= 3; ++n) {
    context.variables->Set("cText", Value::Text("linea muy larga de texto " + std::to_string(n)));
    context.variables->Set("n", Value::Integer(n));
    expression.Evaluate(context, out);
    EXPECT_EQ(out.text(), "LINEA MUY LARGA DE TEXTO " + std::to_string(n) + "- " + std::to_string(n));
  }
  EXPECT_EQ(expression.text(), "Upper(cText) + \"-\" + Str(n, 2)");
}

TEST(ExpressionTest, BlockStoredInItsOwnContextObjectDoesNotKeepItAlive) {
  std::weak_ptr<Object> watch;
  {
    auto self = NewObject();
    self->AddData("bAction", Value());
    self->AddData("nCount", Value::Integer(0));
    watch = self;
    EvalContext context;
    context.self = Value::FromObject(self);
    EvaluateText(":bAction := {|| :nCount := :nCount + 1}", {}, context);
    self->Get("bAction").block().Call({});
    EXPECT_EQ(self->Get("nCount").number(), 1);
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace xbase
