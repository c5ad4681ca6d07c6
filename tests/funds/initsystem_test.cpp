/*
 * Tests INITSYSTEM, which fills the settings object with the product's defaults, lays an INI file
 * over them, creates working folders and writes a first INI. Each test runs inside ProductHome: a
 * fresh TAppData and an empty temporary folder made the current one, so relative folder names
 * resolve inside it and nothing leaks between tests. Tests that start the system more than once
 * reset AppData and call CreateTAppData again before each call, so every run begins from an empty
 * settings object. The checks read members back through their type letter and text form.
 */
#include "funds/initsystem.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "funds/tappdata.h"
#include "funds_test_support.h"
#include "helpers/vappdata.h"
#include "platform/xbase/convert.h"
#include "support/temp_folder.h"

namespace {

using funds_testing::ProductHome;
using funds_testing::WriteFile;
using xbase::Value;

// One expected setting: type is the value's type letter (C text, L logical, N number) and text is
// its xbase text form, such as ".T." or "0.16".
struct Expected {
  const char* member;
  char type;
  const char* text;  // the value's text form
};

// An ASSERT failure returns from this helper, so a missing member stops the checks of the rows
// that follow it, while a wrong type or text is only recorded.
void ExpectSettings(std::initializer_list<Expected> rows) {
  for (const Expected& row : rows) {
    SCOPED_TRACE(row.member);
    ASSERT_TRUE(AppData().HasMember(row.member));
    const Value value = AppData().Get(row.member);
    EXPECT_EQ(value.TypeLetter(), row.type);
    EXPECT_EQ(xbase::TextForm(value), row.text);
  }
}

// The path is taken relative to the test's home folder, not to the process's current folder.
bool FolderExists(const ProductHome& home, const std::string& relative) {
  return std::filesystem::is_directory(home.path() / relative);
}

class INITSYSTEMTest : public ::testing::Test {
 protected:
  ProductHome home_;
};

TEST_F(INITSYSTEMTest, WithoutIniEveryDefaultIsPresentWithItsType) {
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  // DIR_ entries end in a backslash, except DIR_Sistema, which is empty. DIR_CatSAT and DIR_XSLT
  // are derived from the SAT folder: "SAT\\" and "SAT\\XSLT\\".
  ExpectSettings({
      {"DIR_Datos", 'C', "Datos\\"},
      {"DIR_Imagenes", 'C', "Imagenes\\"},
      {"DIR_Importados", 'C', "Importados\\"},
      {"DIR_Usuarios", 'C', "Usuarios\\"},
      {"DIR_Formatos", 'C', "Formatos\\"},
      {"DIR_SAT", 'C', "SAT\\"},
      {"DIR_Temp", 'C', "Temp\\"},
      {"DIR_XML", 'C', "XML\\"},
      {"DIR_CBB", 'C', "CBB\\"},
      {"DIR_Drivers", 'C', "Drivers\\"},
      {"DIR_PDF", 'C', "PDF\\"},
      {"DIR_FichaTec", 'C', "FichaTec\\"},
      {"DIR_Admon", 'C', "Admon\\"},
      {"DIR_Sistema", 'C', ""},
      {"Desktop_Image", 'C', ""},
      {"Desktop_Position", 'C', "Centrar"},
      {"EMPRESA_Nombre", 'C', "EMPRESA INVALIDA"},
      {"CONFIG_Terminal", 'L', ".F."},
      {"CONFIG_SerieFactura", 'C', "A"},
      {"CONFIG_Salir", 'L', ".F."},
      {"CONFIG_Eliminar", 'L', ".T."},
      {"CONFIG_Cambios", 'L', ".F."},
      {"CONFIG_DatosMostrador", 'L', ".F."},
      {"CONFIG_ClaveMostrador", 'C', "00001"},
      {"CONFIG_MultiAlmacenes", 'L', ".F."},
      {"CONFIG_Decimales", 'N', "3"},
      {"CONFIG_PrecioDecimales", 'N', "2"},
      {"CONFIG_TipoCaja", 'N', "1"},
      {"CONFIG_TasaIVA", 'N', "0.16"},
      {"CONFIG_TasaIEPS", 'N', "0"},
      {"CONFIG_TasaISH", 'N', "0.03"},
      {"CONFIG_TasaCNIC", 'N', "0.05"},
      {"CONFIG_TasaCongreso", 'N', "0.005"},
      {"CONFIG_TasaPuntos", 'N', "0.05"},
      {"CONFIG_Dolar", 'N', "0"},
      {"CONFIG_DesgloceKits", 'L', ".F."},
      {"CONFIG_FechaSesionPC", 'L', ".F."},
      {"SAT_Certificado", 'C', ""},
      {"SAT_Llave", 'C', ""},
      {"SAT_Clave", 'C', ""},
      {"REPORTES_TextoColor", 'N', "0"},  // NEGRO
      {"REPORTES_LineaColor", 'N', "0"},
      {"Sellos_Cancelado", 'C', "Cancelado.gif"},
      {"Sellos_LogoEmpresa", 'C', ""},
      {"Fuentes_StdNombre", 'C', "MS Sans Serif"},
      {"Fuentes_StdAlto", 'N', "10"},
      {"Fuentes_StdAncho", 'N', "10"},
      {"Fuentes_BldNombre", 'C', "Georgia"},
      {"Fuentes_BldAlto", 'N', "11"},
      {"Fuentes_TituloNombre", 'C', "Arial"},
      {"Fuentes_TituloAlto", 'N', "12"},
      {"Fuentes_PartNombre", 'C', "Lucida Sans Unicode"},
      {"Fuentes_PartAlto", 'N', "10"},
      {"Fuentes_PartAncho", 'N', "10"},
      {"CFD_NotaCreditos", 'L', ".F."},
      {"DEFAULT_TEXTO", 'C', "Minusculas"},
      {"CONFIG_CxC_Forzar", 'L', ".F."},
      {"DIR_CatSAT", 'C', "SAT\\"},
      {"DIR_XSLT", 'C', "SAT\\XSLT\\"},
      {"CONFIG_TipoCosteo", 'N', "3"},
  });
}

TEST_F(INITSYSTEMTest, CreatesTheWorkingFoldersInTheHomeFolderOnly) {
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  // Only these five default folders are created; the folders in the next list get a name but no
  // folder, and DIR_Sistema is empty.
  for (const char* folder : {"Datos", "Usuarios", "Formatos", "Temp", "Drivers"}) {
    EXPECT_TRUE(FolderExists(home_, folder)) << folder;
  }
  for (const char* folder : {"Imagenes", "SAT", "PDF", "XML", "Sistema"}) {
    EXPECT_FALSE(FolderExists(home_, folder)) << folder;
  }
}

TEST_F(INITSYSTEMTest, IniOverridesTheDefaults) {
  // The section "[empresa]" and key "nombre" are lower case yet reach EMPRESA_Nombre. A colour
  // name becomes its number: "azul" is 128 * 65536 = 8388608. XSLT is replaced by SAT's folder
  // plus "XSLT\\".
  WriteFile(home_.File("FondoFijoV.Ini"),
            "[CONFIG]\r\nTipoCaja=2\r\nSalir=.T.\r\nEliminar=.F.\r\n"
            "[DIR]\r\nDatos=Otros\\Datos\\\r\nSAT=Fiscal\\\r\nXSLT=Nada\\\r\n"
            "[DEFAULT]\r\nTEXTO=Mayusculas\r\n"
            "[REPORTES]\r\nTextoColor=azul\r\nLineaColor=0#128\r\n"
            "[empresa]\r\nnombre=Papeler\xED" "a del Centro\r\n"
            "[CFD]\r\nVersionXML=CFDV4.0\r\n");
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  ExpectSettings({
      {"CONFIG_TipoCaja", 'N', "2"},
      {"CONFIG_Salir", 'L', ".T."},
      {"CONFIG_Eliminar", 'L', ".F."},
      {"DIR_Datos", 'C', "Otros\\Datos\\"},
      {"DIR_CatSAT", 'C', "Fiscal\\"},
      {"DIR_XSLT", 'C', "Fiscal\\XSLT\\"},  // an INI value is replaced
      {"DEFAULT_TEXTO", 'C', "Mayusculas"},
      {"REPORTES_TextoColor", 'N', "8388608"},  // AZUL: blue 128
      {"REPORTES_LineaColor", 'N', "128"},
      {"EMPRESA_Nombre", 'C', "Papeler\xED" "a del Centro"},
      {"CFD_VersionXML", 'C', "CFDV4.0"},  // a declared member of the product
      {"CONFIG_Decimales", 'N', "3"},      // untouched defaults stand
  });
  // A data folder named elsewhere is never made empty: the start refuses it while it is missing.
  EXPECT_FALSE(FolderExists(home_, "Otros"));
  // With DIR_Datos set to another folder, the default Datos folder is not created either.
  EXPECT_FALSE(FolderExists(home_, "Datos"));
}

TEST_F(INITSYSTEMTest, OnlyTheHomesOwnDataFolderIsCreated) {
  testing_support::TempFolder elsewhere;
  const std::string absolute = (elsewhere.path() / "Fondo" / "Datos").string() + "/";
  // Two spellings of the home's own data folder (plain and through ".." and the home's name) are
  // created; an absolute folder elsewhere, one above the home and a subfolder of the home are not.
  struct Case {
    std::string entry;
    bool created;
  } cases[] = {
      {"Datos\\", true},
      {"..\\" + home_.path().filename().string() + "\\Datos\\", true},
      {absolute, false},
      {"..\\..\\compartido\\Datos\\", false},
      {"Caja\\Datos\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Each case starts from a fresh settings object and no Datos folder, so a folder left by the
    // case before cannot make the next one pass.
    ResetAppData();
    funds::CreateTAppData();
    std::filesystem::remove_all(home_.path() / "Datos");
    WriteFile(home_.File("FondoFijoV.Ini"), "[DIR]\r\nDatos=" + c.entry + "\r\n");
    INITSYSTEM(Value::Text("FondoFijoV.Ini"));
    EXPECT_EQ(FolderExists(home_, "Datos"), c.created);
    // The other working folders are created whatever DIR_Datos holds.
    EXPECT_TRUE(FolderExists(home_, "Usuarios"));
  }
  // Nothing was made outside the home, whichever case ran.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  EXPECT_FALSE(std::filesystem::exists(home_.path().parent_path().parent_path() / "compartido"));
  EXPECT_FALSE(FolderExists(home_, "Caja"));
}

TEST_F(INITSYSTEMTest, TheFirstStartWritesTheIniWithTheFolderDefaultsAndNeverRewritesOne) {
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  const std::string written = funds_testing::ReadFile(home_.File("FondoFijoV.Ini"));
  // Only the [DIR] section is written, with CR LF endings, in the order of the defaults, and
  // Sistema with an empty value.
  EXPECT_EQ(written,
            "[DIR]\r\nDatos=Datos\\\r\nImagenes=Imagenes\\\r\nImportados=Importados\\\r\nUsuarios=Usuarios\\\r\n"
            "Formatos=Formatos\\\r\nSAT=SAT\\\r\nTemp=Temp\\\r\nXML=XML\\\r\nCBB=CBB\\\r\nDrivers=Drivers\\\r\n"
            "PDF=PDF\\\r\nFichaTec=FichaTec\\\r\nAdmon=Admon\\\r\nSistema=\r\n");

  // An INI with a comment line, a byte outside ASCII and no [DIR] section: a second start must
  // leave its bytes exactly as they are.
  const std::string own = "; mi estaci\xF3n\r\n[CONFIG]\r\nTipoCaja=2\r\n";
  WriteFile(home_.File("FondoFijoV.Ini"), own);
  ResetAppData();
  funds::CreateTAppData();
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  EXPECT_EQ(funds_testing::ReadFile(home_.File("FondoFijoV.Ini")), own);
  EXPECT_EQ(AppData().Get("CONFIG_TipoCaja").number(), 2);
  // Folders missing from the user's INI keep their defaults.
  EXPECT_EQ(AppData().Get("DIR_Datos").text(), "Datos\\");
}

TEST_F(INITSYSTEMTest, LateMembersFollowTheIni) {
  struct Case {
    const char* ini;
    const char* cat_sat;
    const char* xslt;
  };
  // An explicit CatSAT wins over the SAT folder; XSLT is always SAT's folder plus "XSLT\\", and a
  // separator is added when SAT lacks one ("Fiscal" gives "Fiscal\\XSLT\\").
  const Case cases[] = {
      {"[DIR]\r\nSAT=Fiscal\\\r\nCatSAT=Catalogos\\\r\n", "Catalogos\\", "Fiscal\\XSLT\\"},
      {"[DIR]\r\nSAT=Fiscal\r\n", "Fiscal", "Fiscal\\XSLT\\"},  // no final backslash: still a subfolder
      {"[CONFIG]\r\nTipoCosteo=1\r\n", "SAT\\", "SAT\\XSLT\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ResetAppData();
    funds::CreateTAppData();
    WriteFile(home_.File("FondoFijoV.Ini"), c.ini);
    INITSYSTEM(Value::Text("FondoFijoV.Ini"));
    EXPECT_EQ(AppData().Get("DIR_CatSAT").text(), c.cat_sat);
    EXPECT_EQ(AppData().Get("DIR_XSLT").text(), c.xslt);
  }
  // After the loop the settings hold the last case's run, whose INI set TipoCosteo to 1.
  EXPECT_EQ(AppData().Get("CONFIG_TipoCosteo").number(), 1);
}

TEST_F(INITSYSTEMTest, OnlyTheIniMakesTextUpperCase) {
  // Both members are set before the start: DEFAULT_TEXTO is overwritten by its default, while
  // EMPRESA_Nombre keeps the value already there.
  AppData().AddData("DEFAULT_TEXTO", Value::Text("Mayusculas"));
  AppData().AddData("EMPRESA_Nombre", Value::Text("Ya puesta"));
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  EXPECT_EQ(AppData().Get("DEFAULT_TEXTO").text(), "Minusculas");
  EXPECT_EQ(AppData().Get("EMPRESA_Nombre").text(), "Ya puesta");  // other defaults only fill gaps
}

TEST_F(INITSYSTEMTest, ReadsTheIniOfTheFolderGiven) {
  std::filesystem::create_directory(home_.path() / "Conf");
  WriteFile(home_.File("Conf/Fondo.ini"), "[CONFIG]\r\nTipoCaja=2\r\n");
  WriteFile(home_.File("Fondo.ini"), "[CONFIG]\r\nTipoCaja=7\r\n");
  // The second argument names the INI's folder: Conf's file (2) is read, not the home's (7).
  INITSYSTEM(Value::Text("Fondo.ini"), Value::Text("Conf"));
  EXPECT_EQ(AppData().Get("CONFIG_TipoCaja").number(), 2);
}

TEST_F(INITSYSTEMTest, MalformedIniValuesDoNotStopTheStart) {
  // Lines without a section, an empty key and a lone "[" are skipped. An empty Datos names no
  // folder, Temp=2024 names "2024" and Drivers=T names none.
  WriteFile(home_.File("FondoFijoV.Ini"),
            "garbage without section\r\n[DIR]\r\nDatos=\r\nTemp=2024\r\nDrivers=T\r\n[REPORTES]\r\nTextoColor=.T.\r\n[\r\n=x\r\n");
  INITSYSTEM(Value::Text("FondoFijoV.Ini"));
  EXPECT_TRUE(FolderExists(home_, "2024"));  // a number names its folder by its digits
  EXPECT_TRUE(FolderExists(home_, "Usuarios"));
  // Four entries: the INI file, "2024", "Usuarios" and "Formatos".
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.path()), {}), 4);  // a logical names none
  EXPECT_EQ(AppData().Get("REPORTES_TextoColor").TypeLetter(), 'N');
  // A logical given for a colour leaves the number 0.
  EXPECT_EQ(AppData().Get("REPORTES_TextoColor").number(), 0);
}

}  // namespace
