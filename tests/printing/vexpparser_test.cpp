/*
 * Checks the free functions behind format expressions. It covers splitting text into tokens,
 * deciding which tokens are variables, splitting at top-level .AND./.OR., the VGETWORD and
 * VFIRSTWORD helpers, rewriting lines through command and variable aliases, and staying bounded on
 * deep brackets, unclosed quotes and arbitrary bytes. The last test reaches the same functions
 * from expression text through the evaluator's safe registry.
 */
#include "printing/vexpparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xbase/expression.h"
#include "platform/xbase/parser.h"
#include "platform/xbase/registry.h"
#include "printing/vcompiler.h"

namespace {

using printing::CommandAlias;
using printing::VarAlias;
using xbase::Value;
using Texts = std::vector<std::string>;

TEST(VExpParserTest, TokensFollowTheirOuterTokenAndKeepBracketsAndQuotesWhole) {
  struct Case {
    std::string text;
    Texts tokens;
  };
  // A bracketed token is followed by the tokens inside it, depth first. Blanks, "=", ",", "!",
  // "%", "$" and ":" separate tokens and are dropped. Quoted runs stay whole even when unclosed. A
  // bracket closes only with its own kind, so "[a(b]" is one token.
  const Case cases[] = {
      {"Texto Col 10 Fila 20", {"Texto", "Col", "10", "Fila", "20"}},
      {"Say(10, f(a, b)) x", {"Say(10, f(a, b))", "10", "f(a, b)", "a", "b", "x"}},
      {"a=\"x y\",b!c%d$e", {"a", "\"x y\"", "b", "c", "d", "e"}},
      {"oSelf : x", {"oSelf", "x"}},
      {"[a(b]c)", {"[a(b]", "a(b", "c)"}},
      {"f(\"(\" ) z", {"f(\"(\" )", "\"(\"", "z"}},
      {"x 'it\"s' y", {"x", "'it\"s'", "y"}},
      {"x \"abc", {"x", "\"abc"}},
      {"{1,{2}}", {"{1,{2}}", "1", "{2}", "2"}},
      {"   ", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Texts tokens;
    printing::GetTokens(c.text, tokens);
    EXPECT_EQ(tokens, c.tokens) << c.text;
  }
}

// Tokens are looked for as deep as an expression may nest; deeper brackets are one token whole
// (every level of them again took time and memory by the square of their run).
TEST(VExpParserTest, DeepBracketsOpenQuotesAndAnyByteNeverOverflow) {
  const auto nested = [](size_t depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
  Texts tokens;
  // At kMaxNesting levels every bracket level gives a token, ending in "a". At 3000 levels the
  // last token is the unsplit rest, nested(3000 - kMaxNesting).
  printing::GetTokens(nested(xbase::kMaxNesting), tokens);
  EXPECT_EQ(tokens.size(), size_t(xbase::kMaxNesting) + 1);
  EXPECT_EQ(tokens.back(), "a");
  tokens.clear();
  printing::GetTokens(nested(3000), tokens);
  EXPECT_EQ(tokens.size(), size_t(xbase::kMaxNesting) + 1);
  EXPECT_EQ(tokens.back(), nested(3000 - xbase::kMaxNesting));
  // A statement of an alias with a long run of brackets is rewritten whole.
  const std::string deep = nested(200000);
  // The alias placeholder xV takes the whole 200000-deep run unchanged.
  EXPECT_EQ(printing::ReplaceCommands("Texto 1 Dice " + deep, {printing::MakeCommandAlias("Texto nX Dice xV", "DevOut(nX, xV)")}),
            "DevOut(1, " + deep + ")");
  EXPECT_EQ(printing::AddNoNILToVars(deep), deep);

  // An unclosed run of brackets comes back as one token.
  std::string open(200000, '(');
  tokens.clear();
  printing::GetTokens(open, tokens);
  EXPECT_EQ(tokens, Texts{open});

  // Every byte value appears, twice over. Tokens come back, no variable alias matches, and an
  // alias whose pattern is the bytes themselves replaces the whole text.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  tokens.clear();
  printing::GetTokens(bytes + bytes, tokens);
  EXPECT_FALSE(tokens.empty());
  EXPECT_EQ(printing::ReplaceVars(bytes, {{"a", Value::Text("b")}}), bytes);
  EXPECT_EQ(printing::ReplaceCommands(bytes, {printing::MakeCommandAlias(bytes, "x")}), "x");
}

TEST(VExpParserTest, IsVarRefusesPositiveNumbersLogicalsOperatorsAndMarkedTokens) {
  // "+", "0", "-5" and ".NOT." pass as variables. Positive numbers, .T./.F. forms, .or./.AND., and
  // tokens holding ":", "(", a quote, "]" or "{" do not.
  const std::pair<std::string, bool> cases[] = {
      {"cNombre", true}, {"+", true},      {"0", true},       {"-5", true},     {"10", false},
      {"12abc", false},  {".T.", false},   {".f.x", false},   {".or.", false},  {".AND.", false},
      {".NOT.", true},   {"a:b", false},   {"f(x)", false},   {"'x'", false},   {"a\"", false},
      {"x]", false},     {"{", false},
  };
  for (const auto& [token, expected] : cases) EXPECT_EQ(printing::IsVar(token), expected) << token;
  // GetVars tokenizes first, so "x" from inside f(x) is kept while f(x), ":y", "10" and ".T." are
  // not.
  EXPECT_EQ(printing::GetVars("Texto Col 10 Fila f(x) :y .T."), (Texts{"Texto", "Col", "Fila", "x"}));
}

TEST(VExpParserTest, GetExprSplitsAtTopLevelOperatorsWithABlankBefore) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> parts;
  };
  // Operator codes are 1 for .AND. and 2 for .OR., in any case, each given as an empty-text part.
  // A split needs a blank before the operator and happens only outside quotes and brackets.
  // Leading blanks are trimmed.
  const Case cases[] = {
      {"a > 1 .and. (b .OR. c) .OR.  d", {{"a > 1", 0}, {"", 1}, {"(b .OR. c)", 0}, {"", 2}, {"d", 0}}},
      {"x.AND.y", {{"x.AND.y", 0}}},
      {"\"p .AND. q\" .AND. r", {{"\"p .AND. q\"", 0}, {"", 1}, {"r", 0}}},
      {"  a", {{"a", 0}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, int>> parts;
    for (const printing::ExprPart& part : printing::GetExpr(c.text)) parts.emplace_back(part.text, part.operator_code);
    EXPECT_EQ(parts, c.parts) << c.text;
  }
  // Only a part that is a variable is wrapped as "( v != NIL .AND. v )"; the number 5 stays as it
  // is.
  EXPECT_EQ(printing::AddNoNILToVars("cNombre .OR. 5"), "( cNombre != NIL .AND. cNombre ) .OR. 5");
  EXPECT_EQ(printing::AddNoNILToVars("a .AND. b"), "( a != NIL .AND. a ) .AND. ( b != NIL .AND. b )");
}

TEST(VExpParserTest, VGetWordAndVFirstWord) {
  EXPECT_EQ(VGETWORD("  Hola mundo"), "Hola");
  EXPECT_EQ(VGETWORD("Texto(1,2)", 1, "("), "Texto");
  EXPECT_EQ(VGETWORD("  (a > 1)", 1, "("), "");
  // The second argument is a character position from 1, so "a b c" at 3 gives "b", and a position
  // past the end gives "".
  EXPECT_EQ(VGETWORD("a b c", 3), "b");
  EXPECT_EQ(VGETWORD("abc", 10), "");
  EXPECT_EQ(VGETWORD(""), "");
  // VFIRSTWORD returns the leading run of delimiter characters starting at the position. A text
  // with no such run, or an empty delimiter, gives "".
  EXPECT_EQ(VFIRSTWORD("   x"), "   ");
  EXPECT_EQ(VFIRSTWORD("abc"), "");
  EXPECT_EQ(VFIRSTWORD("a--x", 2, "-"), "--");
  EXPECT_EQ(VFIRSTWORD("abc", 1, ""), "");
}

TEST(VExpParserTest, ReplaceCommandsPutsEachKeywordsValueInItsPlaceholder) {
  // The first matching alias wins, so "texto otro" never applies. Keywords match in any case, but
  // placeholders in the replacement match exactly: NFILA stays. Extra words after a full pattern
  // are dropped, a missing keyword leaves an empty argument, and a line matching no pattern is
  // returned as it is.
  const std::vector<CommandAlias> aliases = {
      printing::MakeCommandAlias("Texto cTxt Fila nFila Col nCol", "Say(nFila, nCol, cTxt)"),
      printing::MakeCommandAlias("Marca nFila", "M(nFila, NFILA)"),
      printing::MakeCommandAlias("texto otro", "never chosen"),
      printing::MakeCommandAlias("Borra", ".t."),
  };
  const std::pair<std::string, std::string> cases[] = {
      {"Texto \"Hola\" Col 5 Fila 10", "Say(10, 5, \"Hola\")"},
      {"Texto \"Hola\" Fila 10", "Say(10, , \"Hola\")"},
      {"Texto \"a\" + cNombre + \"b\" Fila 1 Col 2", "Say(1, 2, \"a\" + cNombre + \"b\")"},
      {"Texto Left(cNombre, 3) Fila 1 Col 2", "Say(1, 2, Left(cNombre, 3))"},
      {"texto 'x' fila 1 COL 2", "Say(1, 2, 'x')"},
      {"Marca 7", "M(7, NFILA)"},
      {"Borra todo", ".t."},
      {"Linea(1, 2)", "Linea(1, 2)"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(printing::ReplaceCommands(text, aliases), expected) << text;
}

TEST(VExpParserTest, ReplaceVarsChangesOnlyAliasNamesBetweenAngleBrackets) {
  const std::vector<VarAlias> aliases = {
      {"Folio", Value::Text("oSelf:oDocumento:Folio")},
      {"n", Value::Integer(5)},
      {"Hoy", Value::Logical(true)},
      {"Nada", Value()},
      {"5 .AND. y", Value::Text("never")},
  };
  // Alias names match in any case, only between angle brackets, and not inside quotes. Numbers
  // come out right-aligned to ten places, true as "True", and NIL as nothing. Unknown or unclosed
  // names stay, and "<" used as an operator is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"Texto(<folio>, 1)", "Texto(oSelf:oDocumento:Folio, 1)"},
      {"Texto(\"<Folio>\")", "Texto(\"<Folio>\")"},
      {"x < 5 .AND. y > 3", "x < 5 .AND. y > 3"},
      {"a <> b", "a <> b"},
      {"<n>", "         5"},
      {"Si(<HOY>)", "Si(True)"},
      {"f(<Nada>)", "f()"},
      {"<nope> + 1", "<nope> + 1"},
      {"<Folio", "<Folio"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(printing::ReplaceVars(text, aliases), expected) << text;

  // A callable value is called with the cargo.
  const Value block = xbase::EvaluateText("{|x| 'ctx:' + x}", {&xbase::SafeRegistry(), nullptr});
  // A code block alias is evaluated with the cargo as its argument, so "ctx:" + "C" fills the
  // placeholder.
  EXPECT_EQ(printing::ReplaceVars("Ver(<b>)", {{"b", block}}, Value::Text("C")), "Ver(ctx:C)");
}

TEST(VExpParserTest, ExpressionsReachTheParserThroughTheSafeRegistry) {
  RegisterScriptFunctions();
  const xbase::CompileOptions safe{&xbase::SafeRegistry(), nullptr};
  // Word positions of plus or minus 10^300 neither fail nor crash; together they give "a". Arrays
  // index from 1, so GetTokens()[3] is "10". Array arguments work as alias lists.
  const std::pair<std::string, std::string> cases[] = {
      {"VGETWORD('  Hola mundo')", "Hola"},
      {"VFIRSTWORD('--x', 1, '-')", "--"},
      {"VGETWORD('a b', 10^300) + VGETWORD('a b', -(10^300))", "a"},
      {"VExpParser('Texto Col 10'):GetTokens()[3]", "10"},
      {"VExpParser():New('a .OR. b'):AddNoNILToVars()", "( a != NIL .AND. a ) .OR. ( b != NIL .AND. b )"},
      {"VExpParser():ReplaceVars('Texto(<F>)', {{'f', 'x'}})", "Texto(x)"},
      {"VExpParser():ReplaceCommands('Marca 3', {{'Marca nFila', 'M(nFila)'}})", "M(3)"},
      {"ValType(VExpParser():New('a'):GetExpr())", "A"},
  };
  for (const auto& [text, expected] : cases) {
    const Value answer = xbase::EvaluateText(text, safe);
    ASSERT_TRUE(answer.is_text()) << text;
    EXPECT_EQ(answer.text(), expected) << text;
  }
  // The command runner and the compiler stay out of the safe registry.
  EXPECT_FALSE(xbase::SafeRegistry().Has("VDOCOMMAND"));
  EXPECT_FALSE(xbase::SafeRegistry().Has("VCOMPILER"));
}

}  // namespace
