/*
 * Tests the product's table list and index declarations, the period key, the start settings and
 * the application's title and icon. The CARGADBFS and CARGAINDICES results are unpacked into plain
 * strings and compared entry by entry with literal expectations. These include the company suffix
 * the multi-RFC settings add to Params and the Params declaration that CARGAINDICES(.F.) drops.
 * PeriodKey is traced through every fund mode, both when the mode is passed in and when INITSYSTEM
 * loads it from the ini file.
 */
#include "funds/fondofijo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include "funds/initsystem.h"
#include "funds/tappdata.h"
#include "funds_test_support.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/x_application.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "support/qt_application.h"

namespace {

using funds_testing::DebugCapture;
using funds_testing::ProductHome;
using funds_testing::WriteFile;
using xbase::Value;

// A non-text entry becomes "<?>", so a wrong type shows up in the failure message instead of being
// read as text.
std::vector<std::string> Texts(const Value& list) {
  std::vector<std::string> texts;
  for (const Value& value : list.array()) texts.push_back(value.is_text() ? value.text() : "<?>");
  return texts;
}

class FondoFijoTest : public ::testing::Test {
 protected:
  ProductHome home_;
};

TEST_F(FondoFijoTest, CargaDbfsListsTheProductTablesInOpeningOrder) {
  // Starting from a text value shows that CARGADBFS replaces its argument with the array instead
  // of adding to it.
  Value tables = Value::Text("replaced");
  CARGADBFS(tables);
  ASSERT_TRUE(tables.is_array());
  const std::vector<std::vector<std::string>> expected = {{"Params", "Params"},
                                                          {"Concepto", "Conceptos"},
                                                          {"MultOpcs", "MultiOpciones"},
                                                          {"FondFijo", "FondoFijo"},
                                                          {"FondFMov", "FondoFMovimientos"}};
  ASSERT_EQ(tables.array().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Texts(tables.array()[i]), expected[i]);

  // With multi-RFC on and company "02", the Params entry's second name gains the company code:
  // {"Params", "Params02"}.
  AppData().Set("lMultiRFC", Value::Logical(true));
  AppData().Set("MultiEmpresa", Value::Text("02"));
  CARGADBFS(tables);
  EXPECT_EQ(Texts(tables.array()[0]), (std::vector<std::string>{"Params", "Params02"}));
}

struct Tag {
  std::string name, key, condition;
};
struct Declaration {
  std::string table, description;
  std::vector<Tag> tags;
};

// Flattens each declaration object's cDBF, cDescrip and its first nTags tag names, keys and FOR
// conditions. Along the way it checks that every tag is ascending and has no unique flag. It
// assumes the tag arrays hold at least nTags entries.
std::vector<Declaration> Read(const Value& declarations) {
  std::vector<Declaration> read;
  for (const Value& item : declarations.array()) {
    xbase::Object& index = item.object();
    Declaration declaration{index.Get("cDBF").text(), index.Get("cDescrip").text(), {}};
    const size_t tags = static_cast<size_t>(index.Get("nTags").number());
    for (size_t i = 0; i < tags; ++i) {
      EXPECT_FALSE(index.Get("aDescend").array()[i].logical());
      EXPECT_TRUE(index.Get("aUnique").array()[i].is_nil());
      declaration.tags.push_back({index.Get("aTagsName").array()[i].text(), index.Get("aTagsKey").array()[i].text(),
                                  index.Get("aTagsFor").array()[i].text()});
    }
    read.push_back(declaration);
  }
  return read;
}

TEST_F(FondoFijoTest, CargaIndicesDeclaresTheProductTags) {
  const std::vector<Declaration> expected = {
      {"Params", "Par\xE1metros del Sistema", {}},
      {"MultOpcs", "Conceptos Varios", {{"Tipo", "Tipo", "!Deleted()"}}},
      {"Concepto",
       "Conceptos",
       {{"FondoFijo", "Clave", "Tipo == \"H\" .AND. !Deleted()"}, {"Papelera", "Clave", "Deleted()"}}},
      {"FondFijo", "Fondos Fijos", {{"Fecha", "DtoS(Fecha)", "!Deleted()"}}},
      {"FondFMov",
       "Fondos Fijos, Movimientos ",
       {{"Fecha", "DtoS(Fecha)", "!Deleted()"}, {"Cajas", "DtoS(Fecha)+Caja+Almacen", "!Deleted()"}}},
  };
  // Run once with the Params declaration and once without it.
  for (bool with_params : {true, false}) {
    SCOPED_TRACE(with_params);
    const std::vector<Declaration> read = Read(CARGAINDICES(with_params));
    // Without Params the result is one entry shorter and starts at MultOpcs, so read[i] is
    // compared with expected[i + 1]. For example, false gives 4 entries that match expected[1..4].
    const size_t skip = with_params ? 0 : 1;
    ASSERT_EQ(read.size(), expected.size() - skip);
    for (size_t i = 0; i < read.size(); ++i) {
      const Declaration& want = expected[i + skip];
      EXPECT_EQ(read[i].table, want.table);
      EXPECT_EQ(read[i].description, want.description);
      ASSERT_EQ(read[i].tags.size(), want.tags.size()) << want.table;
      for (size_t t = 0; t < want.tags.size(); ++t) {
        EXPECT_EQ(read[i].tags[t].name, want.tags[t].name);
        EXPECT_EQ(read[i].tags[t].key, want.tags[t].key);
        EXPECT_EQ(read[i].tags[t].condition, want.tags[t].condition);
      }
    }
  }
}

TEST_F(FondoFijoTest, CargaIndicesAnswersACopyEachTime) {
  Value first = CARGAINDICES();
  // Calling with no argument behaves like the false case: four declarations, starting with
  // MultOpcs.
  ASSERT_EQ(first.array().size(), 4u);  // one per table: four tables with tags
  // Renaming and dropping entries in the first result must not show up in the second, so each call
  // builds its own array.
  first.array()[0].object().Set("cDBF", Value::Text("Cambiada"));
  first.array().pop_back();
  const Value second = CARGAINDICES();
  EXPECT_EQ(second.array().size(), 4u);
  EXPECT_EQ(second.array()[0].object().Get("cDBF").text(), "MultOpcs");
}

TEST_F(FondoFijoTest, FrameworkReachesTheFunctionsByName) {
  funds::RegisterFundsFunctions();
  // Once RegisterFundsFunctions has run, the registry resolves the name from an expression. With
  // .T. the result includes Params, giving 5 declarations.
  const Value declarations = xbase::Expression::Compile("CARGAINDICES(.T.)", {&xbase::FullRegistry()}).Evaluate();
  ASSERT_TRUE(declarations.is_array());
  EXPECT_EQ(declarations.array().size(), 5u);
  xbase::Expression::Compile("INITSYSTEM(\"FondoFijoV.Ini\")", {&xbase::FullRegistry()}).Evaluate();
  EXPECT_TRUE(AppData().HasMember("DIR_Datos"));
}

TEST_F(FondoFijoTest, PeriodKeyByFundMode) {
  struct Case {
    Value tipo_caja;
    xbase::Date date;
    const char* key;
    bool logged;
  };
  const xbase::Date leap_day = xbase::MakeDate(2024, 2, 29);
  // Mode 1 keys by DtoS day (8 characters), mode 2 by year and month (6). An empty date gives
  // blanks of the same width. Any other value falls back to the day key and logs a CONFIG_TipoCaja
  // note; this includes 3, 0, the text "2" and nil.
  const Case cases[] = {
      {Value::Integer(1), leap_day, "20240229", false},
      {Value::Integer(2), leap_day, "202402", false},
      {Value::Integer(2), xbase::MakeDate(1999, 12, 31), "199912", false},
      {Value::Integer(1), xbase::Date{}, "        ", false},
      {Value::Integer(2), xbase::Date{}, "      ", false},
      {Value::Integer(3), leap_day, "20240229", true},
      {Value::Integer(0), leap_day, "20240229", true},
      {Value::Text("2"), leap_day, "20240229", true},
      {Value(), leap_day, "20240229", true},
  };
  for (const Case& c : cases) {
    // The trace names the expected key and the type letter of the mode, so "20240229 C" and
    // "20240229 N" can be told apart.
    SCOPED_TRACE(c.key + std::string(" ") + c.tipo_caja.TypeLetter());
    // Each case gets a new capture and its file is removed afterwards, so a note logged by one
    // case cannot satisfy the next.
    DebugCapture debug(home_.File("debug.txt"));
    EXPECT_EQ(funds::PeriodKey(c.date, c.tipo_caja), c.key);
    EXPECT_EQ(debug.Text().find("CONFIG_TipoCaja") != std::string::npos, c.logged);
    std::filesystem::remove(home_.File("debug.txt"));
  }
}

TEST_F(FondoFijoTest, PeriodKeyFollowsTheIniSetting) {
  const xbase::Date day = xbase::MakeDate(2025, 7, 4);
  // With no TipoCaja in the ini, PeriodKey without an explicit mode keys by day: "20250704".
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  EXPECT_EQ(funds::PeriodKey(day), "20250704");

  // The settings are rebuilt before the second INITSYSTEM, so the mode it reads from the newly
  // written ini is the one in effect: 2 gives "202507".
  ResetAppData();
  funds::CreateTAppData();
  WriteFile(home_.File("FondoFijoV.Ini"), "[CONFIG]\r\nTipoCaja=2\r\n");
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  EXPECT_EQ(funds::PeriodKey(day), "202507");
}

TEST_F(FondoFijoTest, ProductSettingsOfTheStart) {
  funds::SetProductSettings();
  EXPECT_EQ(AppData().Get("RDD").text(), "DBFCDX");
  EXPECT_EQ(AppData().Get("cFHelp").text(), "ayuda\\FondoFijo.Hlp");
  EXPECT_EQ(AppData().Get("cFileIni").text(), "FondoFijoV.Ini");
  EXPECT_TRUE(AppData().Get("lPdfButton").logical());
  EXPECT_TRUE(AppData().Get("lMailButton").logical());
  EXPECT_EQ(AppData().Get("cApplication").text(), "Gesti\xF3n Fondo Fijo");
  EXPECT_EQ(AppData().Get("cAppRegister").text(), "FondoFijoV");
}

TEST_F(FondoFijoTest, ApplicationTitleAndIcon) {
  // A Qt application object must exist for the display name and the window icon to be set and
  // read.
  testing_support::QtApplication application;
  funds::SetApplicationIdentity();
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Gestión de Fondo Fijo"));
  // The program carries the picture "Application_icoVelko": the application's icon is set.
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
  // A non-null pixmap at 32×32 shows that the icon can actually be drawn, not just that an icon
  // object exists.
  EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(32, 32).isNull());
  // Application:cVersion, which the status bar's "Ver.:" panel shows, is the build's version.
  EXPECT_EQ(kit::Application().version(), "1.0.0.1");
  // The application is reset so that later tests do not see this identity.
  kit::ResetApplication();
}

}  // namespace
