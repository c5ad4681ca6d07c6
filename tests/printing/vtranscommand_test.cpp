/*
 * Checks how script commands are turned into messages sent to the document object `oSelf`, and how
 * those messages are run. `Translate` returns the rewritten text, plus a flag for parentheses it
 * had to close and a flag for text it dropped after the closing parenthesis. `VDOCOMMAND`
 * evaluates a string against a given self value and returns nil on failure, writing the failing
 * command to the debug output. `RunScriptStatements` runs compiled statements in order and reports
 * a failing one with its file and line before going on to the next.
 */
#include "printing/vtranscommand.h"

#include <gtest/gtest.h>

#include "print_docs_support.h"
#include "printing_test_support.h"

namespace {

using printing_test::ScriptDocument;
using printing_test::ScriptFolders;
using xbase::Value;

TEST(VTransCommandTest, StatementsBecomeMessagesToTheDocument) {
  // `unclosed` expects `Translate` to close a parenthesis the command left open, and `trailing`
  // expects text after the first closed group to be dropped, as in " (a) .AND. (b)" giving just
  // "a".
  struct Case {
    std::string command;
    std::string text;
    bool unclosed = false;
    bool trailing = false;
  };
  // A bare name, or empty parentheses, becomes a call with NIL. A parenthesised expression loses
  // its outer parentheses and is not sent to `oSelf`. Names such as ":oDocumento" and ":NumDatas"
  // gain the `oSelf` prefix even inside string literals, while ":cOtro" is left as it is. Without
  // parentheses the whole text, here "Texto 1, 2", gets "(NIL)" appended.
  const Case cases[] = {
      {"Texto(10, 20, \"Hola\")", "oSelf:Texto(10, 20, \"Hola\")"},
      {"Linea", "oSelf:Linea(NIL)"},
      {":Linea()", "oSelf:Linea(NIL)"},
      {"  Linea (  )", "oSelf:Linea(NIL)"},
      {"(nTotal > 0)", "nTotal > 0"},
      {" (f(a) > (1))", "f(a) > (1)"},
      {".t.(x)", ""},
      {".t.", ""},
      {"Texto(:oDocumento:Folio)", "oSelf:Texto(oSelf:oDocumento:Folio)"},
      {"Texto(oSelf:oDocumento:Folio)", "oSelf:Texto(oSelf:oDocumento:Folio)"},
      {"Texto(\":oEmisor:Nombre\")", "oSelf:Texto(\"oSelf:oEmisor:Nombre\")"},
      {"Texto(:oCartaPorte:Id, :oFigTransporte:Tipo)", "oSelf:Texto(oSelf:oCartaPorte:Id, oSelf:oFigTransporte:Tipo)"},
      {"Texto(:oPago:Monto, :NumDatas, :oRepartidor)", "oSelf:Texto(oSelf:oPago:Monto, oSelf:NumDatas, oSelf:oRepartidor)"},
      {"Texto(:cOtro)", "oSelf:Texto(:cOtro)"},
      {"Texto(1, (2)", "oSelf:Texto(1, (2))", true, false},
      {"Texto(\"(\"", "oSelf:Texto(\"(\")", true, false},
      {" (a) .AND. (b)", "a", false, true},
      {"Texto 1, 2", "oSelf:Texto 1, 2(NIL)"},
  };
  for (const Case& c : cases) {
    const printing::Translation translation = printing::Translate(c.command, printing::DefaultCommRepl());
    EXPECT_EQ(translation.text, c.text) << c.command;
    EXPECT_EQ(translation.unclosed, c.unclosed) << c.command;
    EXPECT_EQ(translation.trailing, c.trailing) << c.command;
  }
  // Pins the default replacement list at 30 entries.
  EXPECT_EQ(printing::DefaultCommRepl().size(), 30u);
  // With the listed name ":oTotales", "::oTotales" keeps its first colon, and the rest becomes
  // ":oSelf:oTotales".
  EXPECT_EQ(VTRANSCOMMAND("Caja(::oTotales:x)", {":oTotales"}), "oSelf:Caja(:oSelf:oTotales:x)");
  EXPECT_EQ(VTRANSCOMMAND("Caja(::cX)", {":cX"}), "oSelf:Caja(:oSelf:cX)");
}

TEST(VTransCommandTest, VDoCommandRunsOnTheObjectAndReportsFailuresToTheDebugOutput) {
  ScriptFolders folders;
  ScriptDocument printer;
  const Value self = Value::FromObject(printer.document);
  // The count is taken first so the successful runs below can be shown to add no debug lines.
  const size_t lines_before = folders.DebugLines().size();

  EXPECT_TRUE(VDOCOMMAND("oSelf:DevOut(1, \"a\")", self).is_nil());
  EXPECT_EQ(printer.Items(), std::vector<std::string>{"text a"});
  // A division by zero is not reported here: the quotient counts as 0, so 0 + 1 gives 1 and no
  // debug line is written.
  const Value zero = VDOCOMMAND("10 / (2 - 2) + 1", self);
  ASSERT_TRUE(zero.is_number());
  EXPECT_EQ(zero.number(), 1);
  EXPECT_EQ(folders.DebugLines().size(), lines_before);

  // A syntax error, a function that is not safe, a failure while running; nothing is drawn.
  for (const char* bad : {"oSelf:DevOut(", "MYRUN('rm -rf x')", "VERASE('x')", "oSelf:x:y(1)"}) {
    // Each failing command returns nil rather than throwing.
    EXPECT_TRUE(VDOCOMMAND(bad, self).is_nil()) << bad;
  }
  EXPECT_EQ(printer.Items(), std::vector<std::string>{"text a"});
  const std::vector<std::string> lines = folders.DebugLines();
  for (const char* bad : {"oSelf:DevOut(", "MYRUN('rm -rf x')", "VERASE('x')", "oSelf:x:y(1)"}) {
    // Each failing command appears as a whole debug line of its own.
    EXPECT_NE(std::find(lines.begin(), lines.end(), bad), lines.end()) << bad;
  }
}

TEST(VTransCommandTest, AFailingStatementIsReportedWithItsFileAndLineAndTheNextOneRuns) {
  ScriptFolders folders;
  ScriptDocument printer;
  // Each statement is compiled with `SafeRegistry` and a null second option.
  const xbase::CompileOptions safe{&xbase::SafeRegistry(), nullptr};
  const std::vector<printing::ScriptStatement> statements = {
      {"oSelf:DevOut(1, \"uno\")", xbase::Expression::Compile("oSelf:DevOut(1, \"uno\")", safe), "Factura.v", 3},
      {"Len(5)", xbase::Expression::Compile("Len(5)", safe), "Factura.v", 4},
      {"oSelf:DevOut(2, \"dos\")", xbase::Expression::Compile("oSelf:DevOut(2, \"dos\")", safe), "Factura.v", 5},
  };
  // "Len(5)" fails, yet "dos" is still drawn after "uno".
  printing::RunScriptStatements(statements, printer.Context());
  EXPECT_EQ(printer.Items(), (std::vector<std::string>{"text uno", "text dos"}));
  std::string all;
  for (const std::string& line : folders.DebugLines()) all += line + "\n";
  const size_t where = all.find("Factura.v");
  ASSERT_NE(where, std::string::npos) << all;
  // Reads the last character of the line holding "Factura.v", stepping back one more if the line
  // ends in '\r', and expects the failing statement's line number 4.
  EXPECT_EQ(all.substr(where, all.find('\n', where) - where).back() == '\r' ? all[all.find('\n', where) - 2] : all[all.find('\n', where) - 1], '4') << all;
  // The failing statement's source text is also written as its own line.
  EXPECT_NE(all.find("\nLen(5)\n"), std::string::npos) << all;
}

}  // namespace
