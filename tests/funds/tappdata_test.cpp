/*
 * Checks the product's settings object: CreateTAppData declares each listed member with its type
 * letter and default, in order, after the framework's members; list defaults belong to each
 * instance; the working-date block reads the date of the instance it came from; and CreateTAppData
 * becomes the global settings only when no plain settings object was made first.
 */
#include "funds/tappdata.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "support/error_code.h"

namespace {

using xbase::Value;

class TAppDataTest : public ::testing::Test {
 protected:
  // The reset runs on both sides because CreateTAppData hands back an existing global and refuses
  // a plain one, so a global left over from one test would change the next.
  void SetUp() override { ResetAppData(); }
  void TearDown() override { ResetAppData(); }
};

struct DeclaredDefault {
  const char* member;
  char type;
  const char* text;  // text form; for lists the elements joined by "|"
};

// Non-lists give their text form; a list of elements a and b gives "a|b", and an empty list gives
// "".
std::string Shown(const Value& value) {
  if (!value.is_array()) return xbase::TextForm(value);
  std::string joined;
  for (const Value& element : value.array()) joined += (joined.empty() ? "" : "|") + xbase::TextForm(element);
  return joined;
}

TEST_F(TAppDataTest, DeclaresEveryMemberWithItsDefaultInOrder) {
  const DeclaredDefault expected[] = {
      {"dFechadeTrabajo", 'D', ""},  // checked below
      {"bFechadeTrabajo", 'B', ""},
      {"aTiendas", 'A', ""},
      {"lMultiEmpresas", 'L', ".F."},
      {"SucursalDatos", 'L', ".F."},
      {"MultiAlmacenes", 'L', ".F."},
      {"lAlmacenConect", 'L', ".T."},
      {"cAlmacen", 'C', "0"},
      {"cAlmacenClave", 'C', "  "},
      {"cAlmacenNombre", 'C', " "},
      {"nClienteDigs", 'N', "5"},
      {"nFolioDigs", 'N', "6"},
      {"nSerieDigs", 'N', "10"},
      {"hPACs", 'A', ""},
      {"PAC_Opciones", 'U', ""},
      {"FORMS_PagoComisiones", 'C', "VendedorPagoComisiones.V"},
      {"LPT_PagoComisiones", 'A', "Default|S\xED"},
      {"FORMS_CFDPagos", 'C', "CFDPagos10.V"},
      {"LPT_CFDPagos", 'A', "Default|S\xED"},
      {"Config_ProdPrecio5", 'L', ".F."},
      {"Config_Precio33", 'N', "2"},
      {"Config_Tasa33", 'N', "6"},
      {"Config_Cantidad33", 'N', "3"},
      {"Config_SucursalPrecios", 'L', ".F."},
      {"cFolioFiscalRel", 'C', ""},
      {"DEFAULT_MultiImpuestos", 'L', ".T."},
      {"CFD_VersionXML", 'C', ""},
  };
  TAppData& settings = funds::CreateTAppData();
  for (const DeclaredDefault& row : expected) {
    SCOPED_TRACE(row.member);
    const Value value = settings.Get(row.member);
    EXPECT_EQ(value.TypeLetter(), row.type);
    // Date and block rows carry no expected text: the date is compared with today below, and the
    // block's type letter is all that is checked here.
    if (row.type != 'D' && row.type != 'B') {
      EXPECT_EQ(Shown(value), row.text);
    }
  }
  EXPECT_EQ(settings.Get("dFechadeTrabajo").date(), xbase::Today());
  EXPECT_TRUE(settings.Get("cFHelp").is_text());

  // The product's members follow the framework's, in the order above (cFHelp redeclares the
  // framework's member and keeps its place).
  std::vector<std::string> names = settings.MemberNames();
  const size_t declared = std::size(expected);
  ASSERT_GE(names.size(), declared);
  // Only the last `declared` names are kept, so the framework's members before them are ignored;
  // with 27 rows and, say, 40 names, the first 13 are dropped.
  names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(declared));
  for (size_t i = 0; i < declared; ++i) EXPECT_EQ(names[i], expected[i].member);
}

TEST_F(TAppDataTest, ListsAreNotSharedBetweenInstances) {
  TAppData first;
  TAppData second;
  // Growing the first instance's lists must leave the second's defaults as declared: two elements
  // and an empty list.
  first.Get("LPT_CFDPagos").array().push_back(Value::Text("x"));
  first.Get("aTiendas").array().push_back(Value::Text("x"));
  EXPECT_EQ(second.Get("LPT_CFDPagos").array().size(), 2u);
  EXPECT_TRUE(second.Get("aTiendas").array().empty());
}

TEST_F(TAppDataTest, WorkingDateBlockAnswersTheCurrentWorkingDate) {
  TAppData& settings = funds::CreateTAppData();
  // The block is looked up through the global by an all-capitals name, and the test expects that
  // to find bFechadeTrabajo.
  const Value block = AppData().Get("BFECHADETRABAJO");
  ASSERT_TRUE(block.is_block());
  EXPECT_EQ(block.block().Call({}).date(), xbase::Today());

  // The working-date dialog changes only the date; the block follows it.
  settings.Set("dFechadeTrabajo", Value::FromDate(xbase::MakeDate(2024, 2, 29)));
  EXPECT_EQ(block.block().Call({}).date(), xbase::MakeDate(2024, 2, 29));
}

TEST_F(TAppDataTest, WorkingDateBlockOfAnotherInstanceReadsThatInstance) {
  auto other = std::make_shared<TAppData>();
  other->Set("dFechadeTrabajo", Value::FromDate(xbase::MakeDate(2023, 12, 31)));
  // The global is made after `other` and carries today's date, so a block that read the global
  // instead of its own instance would fail here.
  funds::CreateTAppData();
  EXPECT_EQ(other->Get("bFechadeTrabajo").block().Call({}).date(), xbase::MakeDate(2023, 12, 31));

  const Value kept = other->Get("bFechadeTrabajo");
  // With its only owner gone, the kept block answers nil rather than a date.
  other.reset();
  EXPECT_TRUE(kept.block().Call({}).is_nil());
}

TEST_F(TAppDataTest, CreateTAppDataMakesTheGlobalAppData) {
  TAppData& settings = funds::CreateTAppData();
  EXPECT_EQ(&AppData(), &settings);
  EXPECT_EQ(&funds::CreateTAppData(), &settings);
  EXPECT_EQ(AppData().class_name(), "TAPPDATA");
  // The framework's own members are there as well.
  EXPECT_TRUE(AppData().Get("lCuenxCob").logical());
}

// A plain settings object made before the product's (an AppData() call too early) is an error of
// the run time, never a failed assertion or, in a build without assertions, a null dereference.
TEST_F(TAppDataTest, CreateTAppDataRefusesAnEarlierPlainSettingsObject) {
  // This early call makes the plain settings object, of class VAPPDATA, which CreateTAppData must
  // then refuse.
  AppData();
  EXPECT_EQ(testing_support::ErrorCodeOf([] { funds::CreateTAppData(); }), xbase::ErrorCode::kCreate);
  EXPECT_EQ(AppData().class_name(), "VAPPDATA");
}

}  // namespace
