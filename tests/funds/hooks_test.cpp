/*
 * Tests the fund product's script hooks, called both directly from C++ and through compiled xbase
 * expressions. The fixture registers the product's functions before each test and keeps concept
 * tables that tests fill with their own rows. InFormat compiles against the safe registry alone,
 * the set a print format may call, so BUSCACONCEPTO results are checked as a format would get
 * them. The last test compares, hook by hook, the full registry with the safe one, and checks
 * settings members the product declares on AppData.
 */
#include "funds/hooks.h"

#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "concept_tables.h"
#include "funds/concept_rules.h"
#include "funds/fondofijo.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tradiomenu.h"

namespace {

using funds_testing::Concept;
using xbase::Value;

// Evaluates `text` with the dataset as oSelf, against the functions a print format may call.
Value InFormat(const std::string& text, const std::shared_ptr<TDBFDataSet>& dataset) {
  // The dataset is passed as the context's self, so "oSelf" in the text names it; no other
  // variables are bound.
  xbase::EvalContext context;
  context.self = Value::FromObject(dataset);
  return xbase::Expression::Compile(text, {&xbase::SafeRegistry()}).Evaluate(context);
}

class HooksTest : public ::testing::Test {
 protected:
  // Registration runs in each fixture's constructor, so every test body, the registry checks
  // included, sees the hooks already in place.
  HooksTest() { funds::RegisterFundsFunctions(); }
  funds_testing::ConceptTables tables_;
};

TEST_F(HooksTest, BuscaConceptoSeeksTheWholeKeyAmongFundConcepts) {
  auto concepts = tables_.Open();
  tables_.Add(*concepts, {"01", "REPOSICION", "I"});
  tables_.Add(*concepts, {"10", "PAPELERIA"});
  // A deleted record: its case further down expects "(20) ", the same text as a key that is
  // absent.
  tables_.Add(*concepts, {"20", "BORRADO"}, /*deleted=*/true);
  // A record with extra field values after the description; its lookup also gives only "(30) ", as
  // for a miss.
  tables_.Add(*concepts, {"30", "DE OTRO PRODUCTO", "E", "A", "C"});
  concepts->engine().GoTop();
  struct Case {
    const char* expression;
    const char* expected;
  };
  // By default a hit gives "(key) " and the description at its field's width: "10" gives "(10)
  // PAPELERIA" plus 11 blanks (20 characters). With .F. the key prefix goes and a miss gives "".
  // "1", "0" and "100" match neither "01" nor "10", so the seek needs the whole key. The quoted
  // '1" .OR. .T.' is taken as a key, not as expression text, and finds nothing.
  const Case cases[] = {
      {R"(BUSCACONCEPTO("10", oSelf))", "(10) PAPELERIA           "},
      {R"(BUSCACONCEPTO("10", oSelf, .T., "H"))", "(10) PAPELERIA           "},
      {R"(BUSCACONCEPTO("10", oSelf, .F.))", "PAPELERIA           "},
      {R"(BUSCACONCEPTO("99", oSelf))", "(99) "},
      {R"(BUSCACONCEPTO("99", oSelf, .F.))", ""},
      {R"(BUSCACONCEPTO("1", oSelf))", "(1) "},
      {R"(BUSCACONCEPTO("0", oSelf, .F.))", ""},
      {R"(BUSCACONCEPTO("", oSelf))", "() "},
      {R"(BUSCACONCEPTO("", oSelf, .F.))", ""},
      {R"(BUSCACONCEPTO("20", oSelf))", "(20) "},
      {R"(BUSCACONCEPTO("30", oSelf))", "(30) "},
      {R"(BUSCACONCEPTO("100", oSelf))", "(100) "},
      {R"(BUSCACONCEPTO('1" .OR. .T.', oSelf, .F.))", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(InFormat(c.expression, concepts).text(), c.expected);
  }
  // Called directly with a nil dataset instead of an object, the hook raises xbase::Error rather
  // than returning a text.
  EXPECT_THROW(BUSCACONCEPTO(Value::Text("10"), Value()), xbase::Error);
}

TEST_F(HooksTest, StatusPositionsAndTheStatusRadio) {
  struct Case {
    const char* name;
    Value code;
    int document;
    int catalogue;
  };
  // DOCPOSSTATUS maps A, C, S to 1, 2, 3 and POSSTATUS maps A, B, S to 1, 2, 3; every other code,
  // empty text, nil or a number gives 1 in both.
  const Case cases[] = {
      {"A", Value::Text("A"), 1, 1}, {"C", Value::Text("C"), 2, 1}, {"S", Value::Text("S"), 3, 3},
      {"B", Value::Text("B"), 1, 2}, {"X", Value::Text("X"), 1, 1}, {"empty", Value::Text(""), 1, 1},
      {"nil", Value(), 1, 1},         {"number", Value::Integer(2), 1, 1},
  };
  // The three items are in catalogue order, so the radio's selected position can be compared
  // directly with POSSTATUS.
  auto radio_menu = std::make_shared<TRadioMenu>();
  TRadioMenu& status = *radio_menu;
  status.SetItems({QStringLiteral("Activo"), QStringLiteral("Baja"), QStringLiteral("Suspendido")});
  const Value radio = Value::FromObject(radio_menu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DOCPOSSTATUS(c.code), c.document);
    EXPECT_EQ(POSSTATUS(c.code), c.catalogue);
    // STATUSRADIO selects on the radio the position POSSTATUS gives for the same code, unknown
    // codes included.
    STATUSRADIO(radio, c.code);
    EXPECT_EQ(status.selected(), c.catalogue);
  }
  STATUSRADIO(radio, Value::Text("S"));
  EXPECT_EQ(status.selected_text(), QStringLiteral("Suspendido"));
  // A text where the radio object should be raises xbase::Error.
  EXPECT_THROW(STATUSRADIO(Value::Text("oStatus"), Value::Text("A")), xbase::Error);
}

TEST_F(HooksTest, BranchAndSalesmanListsAndTheDocumentFolder) {
  // With no salesman table and the mode off, both lists come back as empty arrays.
  EXPECT_TRUE(ALMACENESARRAY().array().empty());
  EXPECT_TRUE(VENDEDORESARRAY().array().empty());  // salesman mode off
  EXPECT_EQ(VDIRORGANIZA(Value::Text("C:\\Docs\\")).text(), "C:\\Docs\\");

  // With the setting on, VENDEDORESARRAY needs the Vendedor table and raises an error while it is
  // missing.
  AppData().AddData("lUsuarioVendedor", Value::Logical(true));
  EXPECT_THROW(VENDEDORESARRAY(), xbase::Error);  // this product has no table Vendedor

  {
    // A salesman table as another product of the family keeps it.
    const std::string path = tables_.folder() + "/Vendedor.dbf";
    // The table and its CLAVE tag are made inside this block so the exclusive handle is released
    // before the rows are added.
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path,
                                   {{"CLAVE", dbf::FieldType::kCharacter, 3, 0},
                                    {"NOMBRE", dbf::FieldType::kCharacter, 20, 0},
                                    {"STATUS", dbf::FieldType::kCharacter, 1, 0}})
                    .ok());
    dbf::IndexedOpenOptions options;
    options.table.mode = dbf::OpenMode::kExclusive;
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_TRUE(dbf::IndexedTable::Open(os::Env::Default(), path, options, table).ok());
    ASSERT_TRUE(table->AddTag({"CLAVE", "CLAVE", "", false, false}).ok());
  }
  {
    auto salesmen = tables_.Open("Vendedor");
    ASSERT_TRUE(salesmen);
    // "LUIS  " carries trailing blanks, and ANA has status B rather than A.
    for (const auto& [key, name, status] : {std::tuple{"002", "LUIS  ", "A"}, std::tuple{"001", "ANA", "B"},
                                            std::tuple{"003", "EVA", "A"}}) {
      ASSERT_TRUE(salesmen->engine().AddNew());
      salesmen->engine().FieldPut("CLAVE", Value::Text(key));
      salesmen->engine().FieldPut("NOMBRE", Value::Text(name));
      salesmen->engine().FieldPut("STATUS", Value::Text(status));
      ASSERT_TRUE(salesmen->engine().Update());
    }
    salesmen->Close();
  }
  // The list opens with a blank entry, then "key: name" with blanks trimmed for the status-A rows
  // only; ANA (status B) is left out, giving three entries.
  const Value list = VENDEDORESARRAY();
  ASSERT_EQ(list.array().size(), 3u);
  EXPECT_EQ(list.array()[0].text(), "");
  EXPECT_EQ(list.array()[1].text(), "002: LUIS");
  EXPECT_EQ(list.array()[2].text(), "003: EVA");
  // The table was closed: it opens exclusively again.
  EXPECT_TRUE(VDBUSE(nullptr, "Vendedor", false, tables_.source(), true));
}

TEST_F(HooksTest, EveryHookOfTheProductIsFoundByNameAndOnlyThePureOnesInFormats) {
  struct Hook {
    const char* name;
    bool safe;
  };
  // safe marks the hooks a print format may call; the others are only reachable through the full
  // registry.
  const Hook hooks[] = {
      {"INITSYSTEM", false},      {"CARGAINDICES", false}, {"DOCPOSSTATUS", true},   {"POSSTATUS", true},
      {"STATUSRADIO", false},     {"ALMACENESARRAY", true}, {"VENDEDORESARRAY", false}, {"VDIRORGANIZA", true},
      {"DATALMACEN", true},       {"BUSCACONCEPTO", true},
  };
  for (const Hook& hook : hooks) {
    SCOPED_TRACE(hook.name);
    EXPECT_TRUE(xbase::FullRegistry().Has(hook.name));
    EXPECT_EQ(xbase::SafeRegistry().Has(hook.name), hook.safe);
  }
  const char* const members[] = {"dFechadeTrabajo", "bFechadeTrabajo", "lMultiEmpresas", "nClienteDigs",
                                 "nFolioDigs",      "nSerieDigs",      "CFD_VersionXML", "cAlmacen",
                                 "cAlmacenNombre",  "FORMS_CFDPagos",  "LPT_CFDPagos"};
  for (const char* member : members) EXPECT_TRUE(AppData().HasMember(member)) << member;
  // No self is bound here, so these expressions depend on their arguments alone.
  const auto evaluate = [](const char* text) {
    return xbase::Expression::Compile(text, {&xbase::SafeRegistry()}).Evaluate();
  };
  // VDIRORGANIZA returns its first argument unchanged, whatever date and document name follow it.
  EXPECT_EQ(evaluate(R"(VDIRORGANIZA("PDF\", Date(), "Facturas"))").text(), "PDF\\");
  EXPECT_TRUE(evaluate(R"(DATALMACEN(1, 2, 3, .T.))").is_nil());
  // DOCPOSSTATUS("C") is 2 and POSSTATUS() with no argument falls to 1, giving 3.
  EXPECT_EQ(evaluate(R"(DOCPOSSTATUS("C") + POSSTATUS())").number(), 3);
}

}  // namespace
