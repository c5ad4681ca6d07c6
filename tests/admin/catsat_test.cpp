/*
 * Tests the catalogue functions that admin::RegisterCatalogueFunctions registers, calling them by
 * name with xbase values. Shown flattens each answer into one comparable line. SetUp resets the
 * settings, registers the functions, writes the fixture's catalogues, points the settings at them
 * and sends debug output to a file. Tests read that file to see which calls log an "Error" and
 * what the generic query logs. Caps lock is set per case because it upper-cases some answers, and
 * TearDown drops the override.
 */
#include "admin/catsat.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catsat_fixture.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/caps_lock.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/call_by_name.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// A value as one line: texts as they are, lists in brackets with "|" between entries, hashes in
// braces with "key=value;".
std::string Shown(const Value& value) {
  if (value.is_text()) return value.text();
  if (value.is_nil()) return "nil";
  if (value.is_array()) {
    std::string text = "[";
    // Entries recurse, so "[[   ]|[   ]]" is a list of two lists, each holding a single
    // three-blank entry.
    for (size_t i = 0; i < value.array().size(); ++i) text += (i ? "|" : "") + Shown(value.array()[i]);
    return text + "]";
  }
  if (value.is_hash()) {
    std::string text = "{";
    // Entries appear in the order entries() gives. The expected texts show first-insertion order
    // with a later key replacing the value in place: catBanco's rows 2, 12, 2 give {2=Banamex
    // Nuevo;12=BBVA;}.
    for (const auto& [key, entry] : value.hash().entries()) text += key + "=" + Shown(entry) + ";";
    return text + "}";
  }
  // Numbers, logicals and dates all show as "?", so the cases compare only texts, nil, lists and
  // hashes.
  return "?";
}

Value T(const char* text) { return Value::Text(text); }
Value L(bool logical) { return Value::Logical(logical); }
Value List(std::vector<Value> items) {
  Value list = Value::NewArray();
  list.array() = std::move(items);
  return list;
}

class CatalogueFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppData();
    admin::RegisterCatalogueFunctions();
    catsat_testing::WriteCatalogues(folder_.path());
    catsat_testing::UseCatalogueFolder(folder_.path());
    // The debug file lives in its own folder, so deleting every file of folder_ leaves the log in
    // place.
    os::SetDebugFile(debug_.File("debug.txt"));
  }
  void TearDown() override {
    os::SetDebugFile("");
    kit::SetCapsLockForTesting(std::nullopt);
    ResetAppData();
  }
  // Rereads the whole log each time; callers compare its size before and after a call to isolate
  // what that call wrote.
  std::string DebugText() const {
    std::ifstream in(debug_.File("debug.txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Call(const char* name, std::vector<Value> args) {
    return Shown(xbase::CallFunction(name, args));
  }

  testing_support::TempFolder folder_;
  testing_support::TempFolder debug_;
};

TEST_F(CatalogueFunctionsTest, AnswersEveryFunctionAsItsRulesSay) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    // Caps upper-cases descriptions for most functions, "Jalisco" becoming "JALISCO".
    // SQLREGIMENFISCALCARGA with caps on still answers mixed case.
    bool caps;
    const char* expected;
  };
  // A default Value is nil, used to skip positions: {nil, nil, L(true)} sets only the third
  // argument.
  const Value nil{};
  // Text arguments are trimmed and matched without regard to case: " JAL " and "jal" both find
  // JAL. For SQLUSOCFDICARGA a twelve-character key picks the moral column and thirteen the
  // physical one, so G01 and I01 come back for " AAA010101AAA ". Keys are zero-filled per
  // catalogue: "1" becomes "01" in formas de pago and "2" becomes "002" in bancos. On 15/03/2026
  // relation 02 (ended 14/03) and 04 (starts 16/03) drop out, while 03 and 05 stay. SQLIMPUESTOLEE
  // answers an unknown key itself, whereas SQLPAISLEE answers "".
  const Case cases[] = {
      // Pairs of lists: blank entries, keys in front, split.
      {"SQLPAISCARGA", {}, false, "[[   ]|[   |Argentina|Canad\xE1|M\xE9xico|Estados Unidos (los)]]"},
      {"SQLPAISCARGA", {L(false), L(true)}, false,
       "[[]|[ARG: Argentina|CAN: Canad\xE1|MEX: M\xE9xico|USA: Estados Unidos (los)]]"},
      {"SQLPAISCARGA", {nil, nil, L(true)}, false,
       "[[   |ARG|CAN|MEX|USA]|[   |Argentina|Canad\xE1|M\xE9xico|Estados Unidos (los)]]"},
      {"SQLESTADOCARGA", {nil, L(true)}, false, "[[   |JAL|CMX]|[   |Jalisco|Ciudad de M\xE9xico]]"},
      {"SQLESTADOCARGA", {L(false)}, true, "[[]|[JAL-JALISCO|CMX-CIUDAD DE M\xC9XICO]]"},
      {"SQLMUNICIPIOCARGA", {T(" JAL "), L(false), L(true)}, false, "[[039|120]|[Guadalajara|Zapopan]]"},
      {"SQLMUNICIPIOCARGA", {T("JAL"), L(false)}, true, "[[]|[039-GUADALAJARA|120-ZAPOPAN]]"},
      {"SQLLOCALIDADCARGA", {T("JAL"), L(false), L(true)}, false, "[[]|[01-Guadalajara|02-Zapopan]]"},
      {"SQLLOCALIDADCARGA", {T("jal"), L(false)}, false, "[[]|[Guadalajara|Zapopan]]"},
      {"SQLCOLONIACARGA", {T("44160 "), L(false), L(false), L(true)}, false,
       "[[0001|0002]|[Americana|Lafayette, Secci\xF3n]]"},
      {"SQLCOLONIACARGA", {T("44160"), L(false), L(true)}, false, "[[]|[0001-Americana|0002-Lafayette, Secci\xF3n]]"},
      // Person types.
      {"SQLUSOCFDICARGA", {T(" AAA010101AAA ")}, false, "[G01-Adquisici\xF3n de mercanc\xED" "as|I01-Construcciones]"},
      {"SQLUSOCFDICARGA", {T("AAAA010101AAA")}, false, "[G01-Adquisici\xF3n de mercanc\xED" "as|D01-Honorarios m\xE9" "dicos]"},
      {"SQLUSOCFDICARGA", {L(true)}, false, "[G01-Adquisici\xF3n de mercanc\xED" "as|I01-Construcciones]"},
      {"SQLUSOCFDICARGA", {}, false, "[G01-Adquisici\xF3n de mercanc\xED" "as|D01-Honorarios m\xE9" "dicos]"},
      {"SQLUSOCFDICARGA40", {T("x")}, true, "[S01-SIN EFECTOS FISCALES]"},
      {"SQLREGIMENFISCALCARGA", {T("AAA010101AAA")}, true, "[601-General de Ley Personas Morales]"},
      {"SQLREGIMENFISCALCARGA", {T("AAAA010101AAA")}, false, "[605-Sueldos y Salarios]"},
      {"SQLREGIMENFISCALCARGA", {T("")}, false, "[]"},
      {"SQLREGIMENFISCALCARGA", {L(true)}, false, "[]"},
      // Single lists, zero-fills, a row that fails alone.
      {"SQLMETODOPAGOCARGA", {}, false, "[   |PUE: Pago en una sola exhibici\xF3n]"},
      {"SQLFORMAPAGOCARGA", {}, false, "[   |01: Efectivo|03: Transferencia|99: Por definir]"},
      {"SQLFORMAPAGOCARGA", {L(false), L(false)}, false, "[99: Por definir]"},
      {"SQLBANCOCARGA", {L(false)}, false, "[002: Banamex|012: BBVA|002: Banamex Nuevo]"},
      {"SQLIMPUESTOCARGA", {L(false), T("cl")}, true, "[001|002]"},
      {"SQLIMPUESTOCARGA", {L(false), T("des")}, true, "[ISR|IVA]"},
      {"SQLIMPUESTOCARGA", {}, false, "[   |001: Isr|002: Iva]"},
      {"SQLIMPUESTOCARGA", {L(false), T("otro")}, false, "[]"},
      // Validity: the day before is out, both limits are in.
      {"SQLTIPORELACIONCARGA", {L(false)}, false, "[01: Nota de cr\xE9" "dito|03: Desde hoy|05: Hasta hoy]"},
      {"SQLTIPORELACIONCARGA", {L(false), List({T("03"), T("04")})}, false, "[03: Desde hoy]"},
      {"SQLFRACCIONARANCELARIACARGA", {L(true), L(false)}, false, "[01011001: Caballos]"},
      {"SQLMOTIVOTRASLADOCARGA", {L(false), L(false)}, false, "[Env\xEDo de mercanc\xED" "as]"},
      {"SQLUNIDADADUANACARGA", {T(" 06 "), L(true), L(false)}, false, "[06: Pieza]"},
      {"SQLTIPOOPERACIONCARGA", {}, false, "[   |Exportaci\xF3n]"},
      {"SQLINCOTERMCARGA", {L(true), L(false)}, false, "[CFR: Coste y flete]"},
      {"SQLINCOTERMLEE", {T("EXW"), L(true), L(false)}, false, "[]"},
      {"SQLINCOTERMLEE", {T("CFR")}, false, "[   |Coste y flete]"},
      {"SQLCLAVEPEDIMENTOCARGA", {L(true)}, false, "[   |A1: Importaci\xF3n]"},
      {"SQLPTIPOCADENAPAGOLEE", {}, false, "[01: Spei]"},
      {"SQLPTIPOCADENAPAGOLEE", {L(true)}, false, "[|01: Spei]"},
      // Look-ups of one text.
      {"SQLPAISLEE", {T("MEX"), L(true)}, false, "MEX-M\xE9xico"},
      {"SQLPAISLEE", {T("ZZZ")}, false, ""},
      {"SQLIDPAISLEE", {T(" M\xC9XICO ")}, false, "MEX"},
      {"SQLESTADOIDLEE", {T("CIUDAD DE M\xC9XICO")}, false, "CMX"},
      {"SQLESTADOLEE", {T("JAL")}, false, "Jalisco"},
      {"SQLESTADOLEE", {T("jal")}, true, "JALISCO"},
      {"SQLESTADOLEE", {T("JAL"), L(true)}, false, "JAL"},
      {"SQLMUNICIPIOLEE", {T("039"), T("JAL")}, false, "Guadalajara"},
      {"SQLIDMUNICIPIOLEE", {T("Zapopan")}, false, "120"},
      {"SQLLOCALIDADLEE", {T("01"), T("CMX")}, false, "Ciudad de M\xE9xico"},
      {"SQLIDLOCALIDADLEE", {T("Zapopan")}, false, "02"},
      {"SQLIDCOLONIALEE", {T(" Centro ")}, false, "0003"},
      {"SQLFOLFISTIPORELLEE", {T("01"), L(true)}, false, "01 - Nota de cr\xE9" "dito"},
      {"SQLUSOCFDILEE", {T("G01")}, true, "ADQUISICI\xD3N DE MERCANC\xCD" "AS"},
      {"SQLFORMAPAGOLEE", {T("99"), L(true)}, false, "99 - Por definir"},
      {"SQLMETODOPAGOLEE", {T("PUE")}, false, "Pago en una sola exhibici\xF3n"},
      {"SQLUNIMEDIDALEE", {T("H87"), L(true)}, false, "H87 - Pieza"},
      {"SQLPRODSERVICIOLEE", {T("01010101")}, false, "No existe en el cat\xE1logo"},
      {"SQLIMPUESTOLEE", {T("003")}, false, "003"},
      {"SQLIMPUESTOLEE", {T("002"), L(true)}, true, "002 - Iva"},
      {"SQLBANCOSLEE", {T("12")}, true, "BBVA"},
      {"SQLBANCOSLEE", {nil, T("BNM840515VB1"), L(false)}, false, "Banamex"},
      {"SQLFRACCIONARANCELARIALEE", {T("01011002")}, false, ""},
      {"SQLFRACCIONARANCELARIALEE", {T(" 01011001"), L(true)}, false, "01011001: Caballos"},
      {"SQLUNIDADADUANALEE", {T("01")}, false, "Kilo"},
      {"SQLTIPOOPERACIONLEE", {T("2"), L(true)}, false, "2: Exportaci\xF3n"},
      {"SQLCODPOSTALLEE", {T("44160")}, false, "[JAL|039|01]"},
      {"SQLCODPOSTALLEE", {T("99999")}, false, "[||]"},
      // Dictionaries (a later key replaces an earlier one) and the generic query.
      {"SQLKEYHASH", {T("catImpuestos")}, false, "{001=Isr;002=Iva;}"},
      {"SQLBANCOSHASH", {}, false, "{2=Banamex Nuevo;12=BBVA;}"},
      {"SQLFORMAPAGOHASH", {}, true, "{1=EFECTIVO;3=TRANSFERENCIA;X=MALA;99=POR DEFINIR;}"},
      {"SQLARRAY", {T("catEstados"), T("estado")}, false, "[JAL|CMX|TX]"},
      {"SQLARRAY", {T("catEstados.txt"), T("estado, nombre"), T("pais"), List({T("MEX")})}, false,
       "[[JAL|Jalisco]|[CMX|Ciudad de M\xE9xico]]"},
      {"SQLARRAY", {T("../catEstados"), T("estado")}, false, "[]"},
      {"SQLARRAY", {T("catEstados"), T("estado FROM catPais")}, false, "[]"},
  };
  // All cases share one set of files and one log, and none of them writes a catalogue.
  for (const Case& c : cases) {
    // The override persists between iterations, so every case sets its own.
    kit::SetCapsLockForTesting(c.caps);
    EXPECT_EQ(Call(c.name, c.args), c.expected) << c.name << " with " << c.args.size() << " arguments";
  }
  // The generic query names its statement, values as "?".
  EXPECT_NE(DebugText().find("SELECT estado, nombre FROM catEstados.txt WHERE pais = ?\n"), std::string::npos);
  // Bound values are kept out of the log; only the statement with its "?" placeholders is written.
  EXPECT_EQ(DebugText().find("'MEX'"), std::string::npos);
}

TEST_F(CatalogueFunctionsTest, CfdVersionThreeTwoAddsNotApplicable) {
  // With this version setting the list gains a trailing "NA" entry, which follows caps like the
  // rest.
  AppData().AddData("CFD_VersionXML", T("CFDV3.2"));
  kit::SetCapsLockForTesting(false);
  EXPECT_EQ(Call("SQLFORMAPAGOCARGA", {L(false)}), "[01: Efectivo|03: Transferencia|99: Por definir|NA: No Aplica]");
  kit::SetCapsLockForTesting(true);
  EXPECT_EQ(Call("SQLFORMAPAGOCARGA", {L(false), L(true)}), "[99: POR DEFINIR|NA: NO APLICA]");
}

// Nothing is cached: a changed file is read anew by the next call.
TEST_F(CatalogueFunctionsTest, EveryCallReadsItsFileAnew) {
  EXPECT_EQ(Call("SQLESTADOLEE", {T("JAL")}), "Jalisco");
  // The same file is overwritten between two identical calls, so a result kept from the first call
  // would fail the second check.
  catsat_testing::WriteCatalogue(folder_.path(), "catEstados.txt", "estado,nombre,pais\r\nJAL,Jalisco Nuevo,MEX\r\n");
  EXPECT_EQ(Call("SQLESTADOLEE", {T("JAL")}), "Jalisco Nuevo");
}

TEST_F(CatalogueFunctionsTest, EmptyFolderAnswersBlanksAndLogsAllButTheSilentOnes) {
  // Only catalogue files are removed; the debug log sits in debug_ and survives.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) std::filesystem::remove(entry.path());
  struct Case {
    const char* name;
    std::vector<Value> args;
    const char* expected;
    // Whether the call's log output must start with "Error".
    bool logs;
  };
  // Missing files still yield the blank "   " entry where the function normally adds one, and
  // SQLCODPOSTALLEE still yields three empty parts.
  const Case cases[] = {
      {"SQLPAISCARGA", {}, "[[   ]|[   ]]", true},
      {"SQLESTADOCARGA", {}, "[[   ]|[   ]]", true},
      {"SQLCOLONIACARGA", {T("44160")}, "[[   ]|[   ]]", true},
      {"SQLFORMAPAGOCARGA", {}, "[   ]", true},
      {"SQLUSOCFDICARGA", {T("x")}, "[]", true},
      {"SQLIMPUESTOCARGA", {}, "[   ]", false},
      {"SQLIMPUESTOLEE", {T("002")}, "", false},
      {"SQLBANCOSLEE", {T("002")}, "", false},
      {"SQLPAISLEE", {T("MEX")}, "", true},
      {"SQLESTADOIDLEE", {T("Jalisco")}, "", true},
      {"SQLCODPOSTALLEE", {T("44160")}, "[||]", false},
      {"SQLLOCALIDADLEE", {T("01"), T("JAL")}, "", false},
      {"SQLIDLOCALIDADLEE", {T("Zapopan")}, "", false},
      {"SQLMUNICIPIOLEE", {T("039"), T("JAL")}, "", false},
      {"SQLIDMUNICIPIOLEE", {T("Zapopan")}, "", false},
      {"SQLKEYHASH", {T("catBanco")}, "{}", true},
  };
  for (const Case& c : cases) {
    // Reading the size first lets the substring below hold only what this one call wrote.
    const size_t before = DebugText().size();
    EXPECT_EQ(Call(c.name, c.args), c.expected) << c.name;
    const std::string written = DebugText().substr(before);
    // An rfind at position 0 is a starts-with test on this call's output.
    EXPECT_EQ(written.rfind("Error", 0) == 0, c.logs) << c.name << ": " << written;
    if (!c.logs) {
      // Silent functions must write nothing at all, not merely something that lacks the "Error"
      // prefix.
      EXPECT_EQ(written, "") << c.name;
    }
  }
}

TEST_F(CatalogueFunctionsTest, DamagedFileAnswersItsPartialList) {
  // The quote opened in row 0002 is never closed. The expected answer keeps only 0001, so row
  // 0003, though well formed, is lost with it.
  catsat_testing::WriteCatalogue(folder_.path(), "catColonias.txt",
                                 "colonia,nombre,codpostal\r\n0001,Americana,44160\r\n0002,\"Lafayette,44160\r\n"
                                 "0003,Centro,44160\r\n");
  EXPECT_EQ(Call("SQLCOLONIACARGA", {T("44160"), L(false), L(false), L(true)}), "[[0001]|[Americana]]");
  EXPECT_NE(DebugText().find("Error"), std::string::npos);
  EXPECT_NE(DebugText().find("catColonias.txt"), std::string::npos);
}

TEST_F(CatalogueFunctionsTest, CatSatInitMakesASecondSourceOverTheSameFolder) {
  // The connect text is changed on the existing source first, so the check below shows CATSATINIT
  // copying it rather than using a fixed one.
  AppData().Get("oADODataSourceText").object().Set("cConnect", T("Data Source=SAT\\;"));
  xbase::CallFunction("CATSATINIT");
  const Value source = AppData().Get("oDataSourceCatSAT");
  const Value query = AppData().Get("oSQLQuerySAT");
  ASSERT_TRUE(source.is_object() && query.is_object());
  // A distinct object, not the text source stored again under a second name.
  EXPECT_NE(&source.object(), &AppData().Get("oADODataSourceText").object());
  EXPECT_EQ(source.object().Get("cConnect").text(), "Data Source=SAT\\;");
  // The new source's folder is the catalogue folder with a trailing "/".
  EXPECT_EQ(source.object().Get("cFolder").text(), folder_.path().string() + "/");
  EXPECT_EQ(query.object().Get("cProcess").text(), "GENERAL");
}

}  // namespace
