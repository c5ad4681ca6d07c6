// The format and printer parameters without windows: the rows and fonts read from the settings,
// the entries written, the level files and a level's save, on real INI files in a temporary home.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/data/ini_file.h"
#include "platform/xbase/convert.h"
#include "printing/params_levels.h"
#include "printing/params_rows.h"
#include "support/logged_user.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Binary mode keeps CR bytes and single-byte characters exactly as written.
std::string ParamsFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh settings object whose folders name a temporary home.
class ParamsRowsTest : public ::testing::Test {
 protected:
  // Usuarios must exist because user level files and the user list live there. The folder settings
  // end in "/", so file names are appended directly. lFondoFijo gives the one kind whose rows
  // every test expects.
  void SetUp() override {
    ResetAppData();
    std::filesystem::create_directory(home_.File("Usuarios"));
    AppData().AddData("cFileIni", Value::Text(home_.File("FondoFijoV.Ini")));
    AppData().AddData("DIR_Usuarios", Value::Text(home_.File("Usuarios") + "/"));
    AppData().AddData("DIR_Sistema", Value::Text(home_.path().string() + "/"));
    AppData().AddData("lFondoFijo", Value::Logical(true));
  }
  void TearDown() override { ResetAppData(); }

  testing_support::TempFolder home_;
};

// A voucher format setting gives its first ';'-separated item; a missing or non-text setting gives
// the kind's default file.
TEST_F(ParamsRowsTest, FormatRowsTakeTheFirstItemOrTheKindsDefault) {
  struct Case {
    const char* name;
    Value setting;  // nil: the member is never added
    const char* file;
  };
  const Case cases[] = {
      {"missing", Value(), "ComprobanteFondoFijo.v"},
      {"not a text", Value::Integer(3), "ComprobanteFondoFijo.v"},
      {"with further items", Value::Text("Vale.v;Otro.v;x"), "Vale.v"},
      {"plain", Value::Text("Recibo.V"), "Recibo.V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty app data, so lFondoFijo is added again and no earlier
    // FORMS_FondoFijo remains.
    ResetAppData();
    AppData().AddData("lFondoFijo", Value::Logical(true));
    if (!c.setting.is_nil()) AppData().AddData("FORMS_FondoFijo", c.setting);
    const std::vector<printing::FormatRow> rows = printing::FormatRowsFromSettings();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].caption, "Fondo Fijo");
    EXPECT_EQ(rows[0].file, c.file);
    // The entry written carries the kind's entry name and the chosen file.
    EXPECT_EQ(printing::FormatEntries(rows), (std::vector<kit::IniEntry>{{"FondoFijo", c.file}}));
  }
  // The kinds switched on later come in their order, with their own defaults.
  AppData().AddData("lCFDPagos", Value::Logical(true));
  // App data still holds the last case's settings here. Switching on two more kinds appends their
  // rows after the voucher row, in the order checked below.
  AppData().AddData("lCFDTraslados", Value::Logical(true));
  const std::vector<printing::FormatRow> rows = printing::FormatRowsFromSettings();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].caption, "CFDi Pagos");
  EXPECT_EQ(rows[1].file, "Traslado10.V");
  EXPECT_EQ(rows[2].entry, "Traslados");
}

// An assignment reads as printer;preview;copies. A lone field falls back to Default, preview on
// and one copy. Preview "No" is false, while the one-byte and UTF-8 forms of Sí are both true.
// Zero or non-numeric copies give 1 and more than 99 gives 99. The Cortes row keeps a comma list
// of printers but always one copy.
TEST_F(ParamsRowsTest, PrinterRowsReadEveryShapeOfAssignment) {
  struct Case {
    const char* name;
    const char* member;
    Value setting;
    const char* printer;
    bool preview;
    int copies;
  };
  const Case cases[] = {
      {"missing", "LPT_FondoFijo", Value(), "Default", true, 1},
      {"one field", "LPT_FondoFijo", Value::Text("HP"), "Default", true, 1},
      {"twelve copies", "LPT_FondoFijo", Value::Text("HP;No;12;Si"), "HP", false, 12},
      {"no copies", "LPT_FondoFijo", Value::Text("HP;S\xED"), "HP", true, 1},
      {"Sí in UTF-8", "LPT_FondoFijo", Value::Text("HP;S\xC3\xAD;2"), "HP", true, 2},
      {"zero copies", "LPT_FondoFijo", Value::Text("HP;No;0"), "HP", false, 1},
      {"text copies", "LPT_FondoFijo", Value::Text("HP;No;dos"), "HP", false, 1},
      {"too many copies", "LPT_FondoFijo", Value::Text("HP;No;150"), "HP", false, 99},
      {"the report asks for 3", "LPT_Cortes", Value::Text("Epson,HP;No;3"), "Epson,HP", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAppData();
    AppData().AddData("lFondoFijo", Value::Logical(true));
    if (!c.setting.is_nil()) AppData().AddData(c.member, c.setting);
    const std::vector<printing::PrinterRow> rows = printing::PrinterRowsFromSettings();
    // With only lFondoFijo on there are two rows: the voucher row first and the cut row second.
    ASSERT_EQ(rows.size(), 2u);
    // Picks the row the case's member feeds.
    const printing::PrinterRow& row = std::string(c.member) == "LPT_Cortes" ? rows[1] : rows[0];
    EXPECT_EQ(row.printer, c.printer);
    EXPECT_EQ(row.preview, c.preview);
    EXPECT_EQ(row.copies, c.copies);
  }
  EXPECT_EQ(printing::PrinterRowsFromSettings()[1].caption, "Corte");
  EXPECT_TRUE(printing::PrinterRowsFromSettings()[1].several);
  EXPECT_FALSE(printing::PrinterRowsFromSettings()[0].several);

  // The settings class's list shape ({"Default", "Sí"}) and the switched-off kinds' order.
  AppData().AddData("lCFDPagos", Value::Logical(true));
  AppData().AddData("lCFDTraslados", Value::Logical(true));
  // An array of printer and preview is read like the text form.
  auto list = std::make_shared<xbase::Array>(xbase::Array{Value::Text("Caja"), Value::Text("No")});
  AppData().AddData("LPT_CFDPagos", Value::FromArray(list));
  const std::vector<printing::PrinterRow> rows = printing::PrinterRowsFromSettings();
  // The traslados row comes before the payments row. The payments row reads LPT_CFDPagos by its
  // entry name, taking printer Caja and preview off.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].caption, "CFDi Traslados");
  EXPECT_EQ(rows[2].caption, "Recepci\xF3n Pagos");
  EXPECT_EQ(rows[2].code, "R.Pagos");
  EXPECT_EQ(rows[2].entry, "CFDPagos");
  EXPECT_EQ(rows[2].printer, "Caja");
  EXPECT_FALSE(rows[2].preview);
}

// A printer field is refused when it holds a ';', a comma on a single-printer row, an empty name
// in a comma list, a control character, a character outside code page 1252, or nothing.
TEST_F(ParamsRowsTest, PrinterNamesThatAnAssignmentCannotCarryAreRefused) {
  struct Case {
    const char* name;
    QString printer;
    bool several;
    bool valid;
  };
  const Case cases[] = {
      {"plain", QStringLiteral("HP LaserJet"), false, true},
      {"Default", QStringLiteral("Default"), false, true},
      {"semicolon", QStringLiteral("HP;No"), false, false},
      {"comma on a single row", QStringLiteral("HP,Epson"), false, false},
      {"comma where several are allowed", QStringLiteral("HP,Epson"), true, true},
      {"empty name among several", QStringLiteral("HP,"), true, false},
      {"control character", QStringLiteral("HP\tCaja"), false, false},
      {"outside code page 1252", QStringLiteral("HP \u4E2D"), false, false},
      {"empty", QString(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printing::IsPrinterFieldValid(c.printer, c.several), c.valid);
  }
}

TEST_F(ParamsRowsTest, FontsFallBackMemberByMemberAndKeepTheStoredNames) {
  // With no FUENTES settings every member takes its default.
  printing::DocumentFonts fallback = printing::FontsFromSettings();
  EXPECT_EQ(fallback.titulo_nombre, "Arial");
  EXPECT_EQ(fallback.titulo_alto, 12);
  EXPECT_EQ(fallback.part_nombre, "Courier");
  EXPECT_EQ(fallback.part_ancho, 8);
  EXPECT_EQ(fallback.bld_alto, 10);

  // Each member falls back on its own. The stored name is kept and a height of 0 is accepted. The
  // width 1500 falls back to 10 and the text height falls back to 12, while BldAlto 14 is kept.
  AppData().AddData("FUENTES_StdNombre", Value::Text("MS Sans Serif"));
  AppData().AddData("FUENTES_StdAlto", Value::Integer(0));
  AppData().AddData("FUENTES_StdAncho", Value::Integer(1500));     // outside 0 to 999
  AppData().AddData("FUENTES_TituloAlto", Value::Text("catorce"));  // not a number
  AppData().AddData("FUENTES_BldAlto", Value::Integer(14));
  const printing::DocumentFonts fonts = printing::FontsFromSettings();
  // Entries are written in title, standard, part and bold order, each with name, height and width
  // where the font has them.
  EXPECT_EQ(printing::FontEntries(fonts),
            (std::vector<kit::IniEntry>{{"TituloNombre", "Arial"},
                                        {"TituloAlto", "12"},
                                        {"StdNombre", "MS Sans Serif"},
                                        {"StdAlto", "0"},
                                        {"StdAncho", "10"},
                                        {"PartNombre", "Courier"},
                                        {"PartAlto", "10"},
                                        {"PartAncho", "8"},
                                        {"BldNombre", "Arial"},
                                        {"BldAlto", "14"}}));
}

// What a save writes, read back by an independent reader (python3's configparser, code page
// 1252): the values, "Sí" as one byte, CRLF lines, and the other sections as they were.
TEST_F(ParamsRowsTest, ASavedLevelReadsBackInCodePage1252WithTheOtherSectionsUntouched) {
  const std::string path = home_.File("FondoFijoV.Ini");
  // The file starts with a DIR section and an old voucher entry, so the save must keep DIR and
  // replace FondoFijo.
  std::ofstream(path, std::ios::binary) << "[DIR]\r\nDatos=D:\\Datos\\\r\n[LPT]\r\nFondoFijo=Viejo;No;2\r\n";
  // Written back as "Epson;No;1;Si": the cut row's copies become 1 and a fourth field "Si" is
  // added, as it is to the voucher row.
  AppData().AddData("LPT_Cortes", Value::Text("Epson;No;3"));
  AppData().AddData("LPT_FondoFijo", Value::Text("HP;No;12"));
  kit::IniFile ini(path);
  const std::vector<kit::IniSection> sections = {
      {"LPT", printing::PrinterEntries(printing::PrinterRowsFromSettings())},
      {"FUENTES", printing::FontEntries(printing::FontsFromSettings())}};
  // SaveLevel returns nullopt when the save succeeds.
  ASSERT_EQ(printing::SaveLevel(ini, sections), std::nullopt);

  const std::string bytes = ParamsFileBytes(path);
  // rfind with position 0 is a starts-with check.
  EXPECT_EQ(bytes.rfind("[DIR]\r\nDatos=D:\\Datos\\\r\n[LPT]\r\nFondoFijo=HP;No;12;Si\r\nCortes=Epson;No;1;Si\r\n", 0), 0u)
      << bytes;
  // The last byte is a line end.
  EXPECT_EQ(bytes.find('\n', bytes.size() - 1), bytes.size() - 1);
  // Every LF must follow a CR; the ASSERT keeps bytes[at - 1] from reading before the start.
  for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(bytes[at - 1], '\r') << "at " << at;
  }

  const std::string script = home_.File("read.py");
  // interpolation=None leaves '%' alone and optionxform=str keeps key case, so keys are read
  // exactly as written.
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser(interpolation=None)\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1], encoding='cp1252')\n"
                           "print(c['DIR']['Datos'])\n"
                           "print(c['LPT']['FondoFijo'])\n"
                           "print(c['LPT']['Cortes'])\n"
                           "print(c['FUENTES']['PartNombre'], c['FUENTES']['PartAncho'])\n";
  // The default row's "Sí" is written too: a missing voucher assignment gives the default row.
  ResetAppData();
  AppData().AddData("lFondoFijo", Value::Logical(true));
  // The user level file sits in the Usuarios folder and starts empty.
  kit::IniFile user(home_.File("Usuarios/ana.cfg"));
  ASSERT_EQ(printing::SaveLevel(user, {{"LPT", printing::PrinterEntries(printing::PrinterRowsFromSettings())}}),
            std::nullopt);
  EXPECT_EQ(ParamsFileBytes(user.path()), "[LPT]\r\nFondoFijo=Default;S\xED;1;Si\r\nCortes=Default;S\xED;1;Si\r\n");

  // stderr goes into the output so a Python error shows in the failure message.
  const std::string command = "python3 " + script + " " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(pclose(pipe), 0) << output;
  // configparser reads the DIR value unchanged and the saved LPT and FUENTES values.
  EXPECT_EQ(output, "D:\\Datos\\\nHP;No;12;Si\nEpson;No;1;Si\nCourier 8\n");
  const std::string user_command = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                                   "c.read(sys.argv[1], encoding='cp1252'); print(c['LPT']['fondofijo'] == "
                                   "'Default;S\\u00ed;1;Si')\" " + user.path();
  pipe = popen(user_command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  output.clear();
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(output, "True\n");
}

TEST_F(ParamsRowsTest, LevelFilesStayInsideTheirFolders) {
  // The general level is the cFileIni file.
  EXPECT_EQ(printing::GeneralLevelFile(), home_.File("FondoFijoV.Ini"));
  // Names are trimmed. The user file goes in DIR_Usuarios and the branch file in DIR_Sistema, both
  // with a .cfg extension.
  EXPECT_EQ(printing::UserLevelFile("  ana "), home_.File("Usuarios/ana.cfg"));
  EXPECT_EQ(printing::BranchLevelFile(" 01 "), home_.File("01.cfg"));
  // A name with a path separator, a drive colon or only spaces gives no file, so nothing outside
  // the folders is named.
  for (const char* name : {"../ana", "a/b", "a\\b", "c:x", "", "   "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(printing::UserLevelFile(name), std::nullopt);
    EXPECT_EQ(printing::BranchLevelFile(name), std::nullopt);
  }
  AppData().AddData("cAlmacen", Value::Text(" 07 "));
  // With no text, the code comes from cAlmacen, trimmed. A name with " - " parts gives the code
  // between them, and a bare code is taken as it is.
  EXPECT_EQ(printing::BranchCodeOf(QString()), "07");
  EXPECT_EQ(printing::BranchCodeOf(QStringLiteral("Centro - 03 - Norte")), "03");
  EXPECT_EQ(printing::BranchCodeOf(QStringLiteral("05")), "05");
}

TEST_F(ParamsRowsTest, TheUserListHoldsTheUserFilesWithTheLoggedInUserSelected) {
  // Only the acv files count, in any letter case, and their names are listed without the
  // extension.
  for (const char* name : {"pedro.AcV", "Ana.acv", "zoe.ACV", "notas.txt"}) {
    std::ofstream(home_.File(std::string("Usuarios/") + name)) << "x";
  }
  testing_support::LogInAs("PEDRO ");
  const printing::UserChoices choices = printing::UserChoicesFromFolder();
  EXPECT_EQ(choices.names, (QStringList{QStringLiteral("Ana"), QStringLiteral("pedro"), QStringLiteral("zoe")}));
  // The logged-in name in upper case with a trailing space still selects the matching file, at
  // index 1.
  EXPECT_EQ(choices.selected, 1);
}

// Two stations saving different entries of one file at the same moment both keep theirs.
TEST_F(ParamsRowsTest, TwoProcessesSavingOneLevelKeepEachOthersEntries) {
  const std::string path = home_.File("FondoFijoV.Ini");
  std::ofstream(path, std::ios::binary) << "[DIR]\r\nDatos=Datos\\\r\n";
  std::vector<pid_t> children;
  for (int station = 0; station < 2; ++station) {
    // Each child opens the file on its own and saves 25 times. One rewrites FondoFijo with rising
    // copies; the other adds a new FORMS entry each time.
    const pid_t pid = fork();
    if (pid == 0) {
      kit::IniFile ini(path);
      int failed = 0;
      for (int save = 0; save < 25; ++save) {
        const std::vector<kit::IniSection> sections =
            station == 0 ? std::vector<kit::IniSection>{{"LPT", {{"FondoFijo", "HP;No;" + std::to_string(save + 1)}}}}
                         : std::vector<kit::IniSection>{{"FORMS", {{"E" + std::to_string(save), "Vale.v"}}}};
        // has_value() means the save returned an error, which is counted.
        failed += printing::SaveLevel(ini, sections).has_value();
      }
      // The exit status is the failure count. _exit skips the parent's atexit handlers and stdio
      // flushing in the child.
      _exit(failed);
    }
    children.push_back(pid);
  }
  for (const pid_t child : children) {
    int status = 0;
    // Zero means every save in that child succeeded.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const kit::IniFile ini(path);
  // The last voucher save wins, all 25 FORMS entries from the other process are kept, and DIR is
  // untouched.
  EXPECT_EQ(ini.ReadString("LPT", "FondoFijo"), "HP;No;25");
  EXPECT_EQ(ini.SectionEntries("FORMS").size(), 25u);
  EXPECT_EQ(ini.ReadString("DIR", "Datos"), "Datos\\");
}

}  // namespace
