#include "printing/vtranscommand.h"

#include <gtest/gtest.h>

#include "printing_test_support.h"

namespace {

using printing_test::RecordingDocument;
using printing_test::ScriptFolders;
using xbase::Value;

TEST(VTransCommandTest, StatementsBecomeMessagesToTheDocument) {
  struct Case {
    std::string command;
    std::string text;
    bool unclosed = false;
    bool trailing = false;
  };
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
  EXPECT_EQ(printing::DefaultCommRepl().size(), 30u);
  EXPECT_EQ(VTRANSCOMMAND("Caja(::oTotales:x)", {":oTotales"}), "oSelf:Caja(:oSelf:oTotales:x)");
  EXPECT_EQ(VTRANSCOMMAND("Caja(::cX)", {":cX"}), "oSelf:Caja(:oSelf:cX)");
}

TEST(VTransCommandTest, VDoCommandRunsOnTheObjectAndReportsFailuresToTheDebugOutput) {
  ScriptFolders folders;
  auto document = std::make_shared<RecordingDocument>();
  const Value self = Value::FromObject(document);

  EXPECT_TRUE(VDOCOMMAND("oSelf:Texto(1, \"a\")", self).is_nil());
  EXPECT_EQ(document->calls, std::vector<std::string>{"Texto 1 a"});
  const Value zero = VDOCOMMAND("10 / (2 - 2) + 1", self);
  ASSERT_TRUE(zero.is_number());
  EXPECT_EQ(zero.number(), 1);
  EXPECT_TRUE(folders.DebugLines().empty());

  // A syntax error, a function that is not safe, a failure while running.
  for (const char* bad : {"oSelf:Texto(", "MYRUN('rm -rf x')", "VERASE('x')", "oSelf:x:y(1)"}) {
    EXPECT_TRUE(VDOCOMMAND(bad, self).is_nil()) << bad;
  }
  const std::vector<std::string> lines = folders.DebugLines();
  for (const char* bad : {"oSelf:Texto(", "MYRUN('rm -rf x')", "VERASE('x')", "oSelf:x:y(1)"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), bad), lines.end()) << bad;
  }
}

TEST(VTransCommandTest, AFailingStatementIsReportedWithItsFileAndLineAndTheNextOneRuns) {
  ScriptFolders folders;
  auto document = std::make_shared<RecordingDocument>();
  const xbase::CompileOptions safe{&xbase::SafeRegistry(), nullptr};
  const std::vector<printing::ScriptStatement> statements = {
      {"oSelf:Uno(1)", xbase::Expression::Compile("oSelf:Uno(1)", safe), "Factura.v", 3},
      {"Len(5)", xbase::Expression::Compile("Len(5)", safe), "Factura.v", 4},
      {"oSelf:Dos(2)", xbase::Expression::Compile("oSelf:Dos(2)", safe), "Factura.v", 5},
  };
  printing::RunScriptStatements(statements, document->Context());
  EXPECT_EQ(document->calls, (std::vector<std::string>{"Uno 1", "Dos 2"}));
  std::string all;
  for (const std::string& line : folders.DebugLines()) all += line + "\n";
  const size_t where = all.find("Factura.v");
  ASSERT_NE(where, std::string::npos) << all;
  EXPECT_EQ(all.substr(where, all.find('\n', where) - where).back() == '\r' ? all[all.find('\n', where) - 2] : all[all.find('\n', where) - 1], '4') << all;
  EXPECT_NE(all.find("\nLen(5)\n"), std::string::npos) << all;
}

}  // namespace
