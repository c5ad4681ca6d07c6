#include "helpers/vappdata.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/settings_functions.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;
using testing_support::TempFolder;
using xbase::Value;

std::vector<std::string> ListTexts(const Value& list) {
  std::vector<std::string> texts;
  for (const Value& value : list.array()) {
    texts.push_back(value.is_text() ? value.text() : "<" + std::string(1, value.TypeLetter()) + ">");
  }
  return texts;
}

// Sends the debug output to a file of the test's folder while it lives.
class DebugCapture {
 public:
  explicit DebugCapture(const TempFolder& folder) : path_(folder.File("debug.txt")), saved_(os::DebugFile()) {
    os::SetDebugFile(path_);
  }
  ~DebugCapture() { os::SetDebugFile(saved_); }
  std::string Text() const { return ReadWholeFile(path_); }

 private:
  std::string path_;
  std::string saved_;
};

class VAppDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAppData(); }
  void TearDown() override { ResetAppData(); }

  std::string WriteIni(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.File(name);
    WriteWholeFile(path, bytes);
    return path;
  }

  TempFolder folder_;
};

TEST_F(VAppDataTest, DeclaredMembersStartAtTheirDefaults) {
  VAppData& settings = AppData();
  EXPECT_TRUE(settings.Get("RDD").is_nil());
  EXPECT_EQ(settings.Get("cApplication").text(), "VelkoSoftware");
  EXPECT_EQ(settings.Get("nPDFType").number(), 2);
  EXPECT_TRUE(settings.Get("lConected").logical());
  EXPECT_TRUE(settings.Get("lCuenxCob").logical());
  EXPECT_TRUE(settings.Get("USERS_Version3").logical());
  for (const char* name : {"lMultiAlmacenes", "lUsuarioVendedor", "lMultiRFC", "lMultiCajas", "lWebConnect",
                           "lCFDPagos", "lCFDTraslados", "lMonoUser", "lCalendarEnabled", "lUserControlAccess",
                           "lMessenger", "lMessages", "lDashboard", "lMiniCalc", "lFondoFijo"}) {
    EXPECT_FALSE(settings.Get(name).logical()) << name;
  }
  EXPECT_TRUE(settings.Get("oDBF").is_array());
  EXPECT_TRUE(settings.Get("oDBF").array().empty());
}

TEST_F(VAppDataTest, EachSettingsObjectHasListsOfItsOwn) {
  AppData().Get("oDBF").array().push_back(Value::Text("Concepto"));
  AppData().Get("aClipBoardCodes").array().push_back(Value::Text("A1"));
  ResetAppData();
  EXPECT_TRUE(AppData().Get("oDBF").array().empty());
  EXPECT_TRUE(AppData().Get("aClipBoardCodes").array().empty());
}

TEST_F(VAppDataTest, DeclaredMembersTakeAnyTypeAndIgnoreCase) {
  VAppData& settings = AppData();
  settings.Set("lmulticajas", Value::Text("No"));
  EXPECT_EQ(settings.Get("lMultiCajas").text(), "No");
  settings.AddData("LCUENXCOB", Value::Integer(3));
  EXPECT_EQ(settings.Get("lCuenxCob").number(), 3);
  EXPECT_EQ(settings.MemberNames().size(), VAppData::Class()->members().size());
}

// One entry per conversion rule and the edge cases around them, as the file holds them.
struct ConversionCase {
  const char* entry;
  const char* raw;          // the text after "=" in the file
  char type;                // expected ValType letter
  const char* text;         // expected text (type C)
  double number;            // expected number (type N)
  bool logical;             // expected logical (type L)
};

const ConversionCase kConversions[] = {
    {"Vacio", "", 'C', "", 0, false},
    {"Blancos", "\"   \"", 'C', "   ", 0, false},
    {"Verdad", ".T.", 'L', nullptr, 0, true},
    {"VerdadMin", ".t.", 'L', nullptr, 0, true},
    {"SoloT", "T", 'L', nullptr, 0, false},
    {"Falso", ".F.", 'L', nullptr, 0, false},
    {"Punto", ".", 'L', nullptr, 0, false},
    {"TPuntoF", "T.F", 'L', nullptr, 0, false},
    {"Vista", "0&0110", 'C', "0110", 0, false},
    {"VistaMedio", "ab0&cd0&", 'C', "abcd", 0, false},
    {"Numeral", "0#007", 'N', nullptr, 7, false},
    {"NumeralDec", "0#12.50", 'N', nullptr, 12.5, false},
    {"Cero", "0", 'N', nullptr, 0, false},
    {"Importe", "12.50", 'N', nullptr, 12.5, false},
    {"Negativo", "-3", 'N', nullptr, -3, false},
    {"Positivo", "+7", 'N', nullptr, 7, false},
    {"Uno", "1", 'N', nullptr, 1, false},
    {"PuntoFinal", "5.", 'N', nullptr, 5, false},
    {"PuntoInicial", ".5", 'N', nullptr, 0.5, false},
    {"CerosIzquierda", "00001", 'C', "00001", 0, false},
    {"Medio", "0.5", 'C', "0.5", 0, false},
    {"Telefono", "55-1234-5678", 'C', "55-1234-5678", 0, false},
    {"Fecha", "2024-12-05", 'C', "2024-12-05", 0, false},
    {"DosPuntos", "1.2.3", 'C', "1.2.3", 0, false},
    {"SoloSigno", "-", 'C', "-", 0, false},
    {"Carpeta", "D:\\Datos\\", 'C', "D:\\Datos\\", 0, false},
    {"Palabra", "No", 'C', "No", 0, false},
    {"Acento", "Gesti\xF3n", 'C', "Gesti\xF3n", 0, false},  // code page 1252 bytes pass unchanged
};

TEST_F(VAppDataTest, DataFromIniConvertsValuesByTheSettingsRules) {
  std::string ini = "; casos de conversion\r\n[Casos]\r\n";
  for (const ConversionCase& c : kConversions) ini += std::string(c.entry) + "=" + c.raw + "\r\n";
  const std::string path = WriteIni("App.ini", ini);

  const Value result = DATAFROMINI(path, Value::Text("Casos"));
  const xbase::Array& values = result.array().at(3).array();
  ASSERT_EQ(values.size(), std::size(kConversions));
  for (size_t i = 0; i < std::size(kConversions); ++i) {
    const ConversionCase& c = kConversions[i];
    SCOPED_TRACE(std::string(c.entry) + "=" + c.raw);
    const Value member = AppData().Get(std::string("Casos_") + c.entry);
    EXPECT_EQ(member.TypeLetter(), c.type);
    if (member.TypeLetter() != c.type) continue;
    EXPECT_TRUE(member.Identical(values[i]));
    if (c.type == 'C') {
      EXPECT_EQ(member.text(), c.text);
    } else if (c.type == 'N') {
      EXPECT_DOUBLE_EQ(member.number(), c.number);
    } else {
      EXPECT_EQ(member.logical(), c.logical);
    }
  }
  EXPECT_EQ(result.array().at(0).text(), "Gesti\xF3n");  // the last converted value
}

TEST_F(VAppDataTest, DataFromIniAnswersSectionsEntriesAndValuesInFileOrder) {
  const std::string path = WriteIni("App.ini",
                                    "[CONFIG]\nSalir=.T.\nNombre=Caja\n[Vistas]\nFondo_General=0&1101\n"
                                    "Concepto_General=0&011\n");
  const Value result = DATAFROMINI(path);
  ASSERT_EQ(result.array().size(), 4u);
  EXPECT_EQ(result.array()[0].text(), "011");
  EXPECT_EQ(ListTexts(result.array()[1]), (std::vector<std::string>{"CONFIG", "Vistas"}));
  EXPECT_EQ(ListTexts(result.array()[2]), (std::vector<std::string>{"Fondo_General", "Concepto_General"}));
  EXPECT_EQ(ListTexts(result.array()[3]), (std::vector<std::string>{"<L>", "Caja", "1101", "011"}));
  EXPECT_TRUE(AppData().Get("CONFIG_Salir").logical());
  EXPECT_EQ(AppData().Get("Vistas_Fondo_General").text(), "1101");
}

TEST_F(VAppDataTest, SectionsAndEntriesFeedMembersWithoutRegardToCase) {
  const std::string app = WriteIni("App.ini",
                                   "[vistas]\r\nFondo_General=0&1\r\n[DIR]\r\nDatos=C:\\Datos\\\r\n"
                                   "[Configuraci\xF3n]\r\nA\xF1o=2024\r\n");
  const std::string company = WriteIni("Empresa.ini",
                                       "[Vistas]\r\nfondo_general=0&10\r\n[dir]\r\nDATOS=D:\\Datos\\\r\n"
                                       "[CONFIGURACI\xD3N]\r\na\xD1O=2025\r\n");
  DATAFROMINI(app);
  const size_t members_after_first = AppData().MemberNames().size();
  DATAFROMINI(company);

  EXPECT_EQ(AppData().MemberNames().size(), members_after_first);  // assigned, not added
  EXPECT_EQ(AppData().Get("Vistas_Fondo_General").text(), "10");
  EXPECT_EQ(AppData().Get("DIR_Datos").text(), "D:\\Datos\\");
  EXPECT_EQ(AppData().Get("dir_datos").text(), "D:\\Datos\\");
  EXPECT_EQ(AppData().Get("Configuraci\xF3n_A\xF1o").number(), 2025);
}

TEST_F(VAppDataTest, IniValueReplacesTheTypeOfADefault) {
  AppData().AddData("CONFIG_Letras", Value::Text("Minusculas"));
  AppData().AddData("CONFIG_Sonido", Value::Logical(false));
  const std::string path = WriteIni("App.ini", "[Config]\r\nLetras=Mayusculas\r\nSonido=No\r\n");
  DATAFROMINI(path);
  EXPECT_EQ(AppData().Get("CONFIG_Letras").text(), "Mayusculas");
  EXPECT_EQ(AppData().Get("CONFIG_Sonido").text(), "No");
}

TEST_F(VAppDataTest, OneSectionAndOneEntryByName) {
  const std::string path = WriteIni("App.ini", "[A]\r\nx=1\r\n[Vistas]\r\nUno=0&1\r\nDos=0&10\r\n");
  const Value section = DATAFROMINI(path, Value::Text("VISTAS"));
  EXPECT_EQ(ListTexts(section.array()[1]), (std::vector<std::string>{"Vistas"}));
  EXPECT_EQ(ListTexts(section.array()[2]), (std::vector<std::string>{"Uno", "Dos"}));
  EXPECT_FALSE(AppData().HasMember("A_x"));

  const Value entry = DATAFROMINI(path, Value::Text("A"), Value::Text("X"));
  EXPECT_EQ(ListTexts(entry.array()[2]), (std::vector<std::string>{"x"}));
  EXPECT_EQ(AppData().Get("A_x").number(), 1);

  // Every section, one entry: a missing entry loads as "" and creates its member.
  DATAFROMINI(path, Value(), Value::Text("Dos"));
  EXPECT_EQ(AppData().Get("A_Dos").text(), "");
  EXPECT_EQ(AppData().Get("Vistas_Dos").text(), "10");

  AppData().AddData("A_Falta", Value::Integer(5));
  DATAFROMINI(path, Value::Text("A"), Value::Text("Falta"));
  EXPECT_EQ(AppData().Get("A_Falta").text(), "");
}

TEST_F(VAppDataTest, OnAppendListsPlaceholdersAndAssignsNothing) {
  const std::string path = WriteIni("App.ini", "[Vistas]\r\nUno=0&1\r\nDos=7\r\n");
  const Value result = DATAFROMINI(path, Value::Text("Vistas"), Value(), true);
  EXPECT_EQ(ListTexts(result.array()[2]), (std::vector<std::string>{"Uno", "Dos"}));
  EXPECT_EQ(ListTexts(result.array()[3]), (std::vector<std::string>{"<U>", "<U>"}));
  EXPECT_FALSE(AppData().HasMember("Vistas_Uno"));
}

TEST_F(VAppDataTest, MissingFileLoadsNothing) {
  const Value all = DATAFROMINI(folder_.File("NoExiste.ini"));
  EXPECT_TRUE(all.array()[0].is_nil());
  EXPECT_TRUE(all.array()[1].array().empty());
  EXPECT_TRUE(all.array()[2].array().empty());
  EXPECT_TRUE(all.array()[3].array().empty());
  const Value one = DATAFROMINI(folder_.File("NoExiste.ini"), Value::Text("CONFIG"), Value::Text("Salir"));
  EXPECT_EQ(ListTexts(one.array()[1]), (std::vector<std::string>{"CONFIG"}));
  EXPECT_TRUE(one.array()[3].array().empty());
  EXPECT_FALSE(AppData().HasMember("CONFIG_Salir"));
}

TEST_F(VAppDataTest, FileNameIsMatchedWithoutRegardToCase) {
  WriteIni("fondofijov.ini", "[CONFIG]\r\nSalir=.T.\r\n");
  DATAFROMINI(folder_.File("FondoFijoV.Ini"));
  EXPECT_TRUE(AppData().Get("CONFIG_Salir").logical());
}

// Names as the settings write them resolve inside the home folder (the current folder) as every
// file helper resolves them: a leading backslash (DIR_Sistema empty + "\EmpresaV.Ini"),
// backslashes between folders, any case, and code-page 1252 letters for the UTF-8 names on disk.
TEST_F(VAppDataTest, NamesAsTheSettingsWriteThemResolveInTheHomeFolder) {
  std::filesystem::create_directory(folder_.path() / "Usuarios");
  WriteIni("EmpresaV.Ini", "[EMPRESA]\r\nNombre=Papeleria\r\n");
  WriteIni("Usuarios/juan.CFG", "[Vistas]\r\nMovtos_General=0&1101\r\n");
  WriteIni("Configuraci\xC3\xB3n.ini", "[CONFIG]\r\nSalir=.T.\r\n");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  const struct {
    const char* file;
    const char* section;
    const char* member;
  } cases[] = {
      {"\\EmpresaV.Ini", nullptr, "EMPRESA_Nombre"},
      {"Usuarios\\JUAN.cfg", "Vistas", "Vistas_Movtos_General"},
      {"CONFIGURACI\xD3N.INI", nullptr, "CONFIG_Salir"},  // "Ó" in code page 1252
  };
  for (const auto& c : cases) {
    const Value section = c.section != nullptr ? Value::Text(c.section) : Value();
    const Value loaded = DATAFROMINI(c.file, section);
    EXPECT_EQ(loaded.array()[3].array().size(), 1u) << c.file;
    EXPECT_TRUE(AppData().HasMember(c.member)) << c.file;
  }
  std::filesystem::current_path(saved);
  EXPECT_EQ(AppData().Get("Vistas_Movtos_General").text(), "1101");
}

// A product settings class with a member that only takes a list, and a read-only one.
class StrictSettings : public VAppData {
 public:
  StrictSettings() : VAppData(Class()) {}
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    static const auto info = xbase::ClassBuilder<StrictSettings>("STRICTSETTINGS", VAppData::Class())
                                 .Data("SEGURIDAD_Lista", xbase::MemberType::kArray, Value::NewArray())
                                 .Property("SEGURIDAD_Fija", xbase::MemberType::kText, &StrictSettings::Fixed, nullptr)
                                 .Build();
    return info;
  }
  Value Fixed() const { return Value::Text(std::string_view("fija")); }
};

TEST_F(VAppDataTest, FailedAssignmentIsLoggedWithoutTheValueAndLoadingGoesOn) {
  kit::XAppData::Initialize([] { return std::make_shared<StrictSettings>(); });
  const std::string path = WriteIni("App.ini",
                                    "[Seguridad]\r\nLista=Secreto123\r\nFija=OtroSecreto\r\nDespues=ok\r\n");
  DebugCapture debug(folder_);
  DATAFROMINI(path);
  const std::string log = debug.Text();

  EXPECT_EQ(AppData().Get("SEGURIDAD_Despues").text(), "ok");
  EXPECT_EQ(AppData().Get("SEGURIDAD_Fija").text(), "fija");
  EXPECT_NE(log.find("DataFromIni: Seguridad_Lista\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("DataFromIni: Seguridad_Fija\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Error stack trace."), std::string::npos) << log;
  EXPECT_EQ(log.find("Secreto"), std::string::npos) << log;
}

TEST_F(VAppDataTest, FunctionsAreCallableFromProgramTextOnly) {
  RegisterSettingsFunctions();
  const std::string path = WriteIni("App.ini", "[CONFIG]\r\nSalir=.T.\r\n");
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  const Value result = xbase::EvaluateText("DATAFROMINI('" + path + "', 'CONFIG')", full);
  EXPECT_TRUE(result.array()[0].logical());
  EXPECT_TRUE(xbase::EvaluateText("VAPPDATA():CONFIG_Salir", full).logical());

  for (const char* name : {"DATAFROMINI", "ERRORCATCH", "VINDEX", "VAPPDATA"}) {
    EXPECT_TRUE(xbase::FullRegistry().Has(name)) << name;
    EXPECT_FALSE(xbase::SafeRegistry().Has(name)) << name;
  }
}

}  // namespace
