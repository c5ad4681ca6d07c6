/*
 * Drives the TDirDatos form against a real INI in a temporary working folder. The tests cover
 * loading the DIR entries into the edits, rewriting the folders below when the system or server
 * edit changes, and writing the entries back on accept. They also cover refusing names the INI
 * cannot hold and picking folders through the edit buttons' file dialog. The fixture makes the
 * temporary folder the current directory and sets cFileIni to a name differing in case from the
 * file it writes. Tests read that file back as raw bytes to check that untouched lines survive.
 */
#include "shell/tdirdatos.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QFileDialog>
#include <QTest>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/controls/x_editbtn.h"
#include "platform/kit/data/ini_file.h"
#include "screen/controls/teditbtn.h"
#include "screen/controls/tglassbtn.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

// This is the start of the message shown for a folder name the INI cannot store; the refusal test
// looks for it among the box's labels.
constexpr char kUnwritable[] = "El nombre de la carpeta tiene letras que la configuración no puede guardar:";

// An INI with a comment, sections around DIR and entries the form does not edit. The file name
// differs in case from the settings' name, as an installation copied from Windows may have it.
constexpr char kIni[] =
    "; configuración de la estación\r\n"
    "[CONFIG]\r\n"
    "TipoCaja=1\r\n"
    "[DIR]\r\n"
    "Servidor=\r\n"
    "Sistema=\r\n"
    "Datos=Datos\\\r\n"
    "Formatos=Formatos\r\n"
    "Temp=Temp\\\r\n"
    "[Claves]\r\n"
    "Empresa=Fj7#Kq\r\n";

// Reads the whole file as raw bytes, so \r\n line ends and non-ASCII letters are compared exactly.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TDirDatosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_folder_ = std::filesystem::current_path();
    // ini_path() is expected inside this folder, so it becomes the current directory, and the old
    // one is saved first so TearDown can restore it.
    std::filesystem::current_path(home_.path());
    ResetAppData();
    AppData().Set("cFileIni", xbase::Value::Text("FondoFijoV.Ini"));
    // The file is written in binary so the \r\n in kIni reach it unchanged.
    std::ofstream(ini_path_, std::ios::binary) << kIni;
  }
  void TearDown() override {
    ResetAppData();
    std::filesystem::current_path(saved_folder_);
  }
  std::shared_ptr<TDirDatos> NewForm() {
    auto form = std::make_shared<TDirDatos>();
    form->New();
    return form;
  }
  QString Home() const { return QString::fromStdString(home_.path().string()); }

  testing_support::QtApplication app_;
  testing_support::TempFolder home_;
  std::filesystem::path saved_folder_;
  // This is initialized from home_, which works only because home_ is declared above it.
  std::filesystem::path ini_path_ = home_.path() / "fondofijov.ini";
};

TEST_F(TDirDatosTest, LoadsTheHomeFoldersIniIntoTheEdits) {
  auto form = NewForm();
  // The settings' FondoFijoV.Ini is expected to resolve to the lower-case file that actually
  // exists.
  EXPECT_EQ(std::filesystem::path(form->ini_path()), ini_path_);
  // Entries are loaded as stored: Datos keeps its trailing backslash and Formatos has none.
  EXPECT_EQ(form->oDatos->text(), QStringLiteral("Datos\\"));
  EXPECT_EQ(form->oFormatos->text(), QStringLiteral("Formatos"));
  EXPECT_TRUE(form->oSistema->text().isEmpty());
  EXPECT_TRUE(form->oUsuarios->text().isEmpty());
  EXPECT_EQ(form->caption(), QStringLiteral("Datos"));
}

TEST_F(TDirDatosTest, TypingTheSystemOrChoosingAServerRewritesTheFoldersBelow) {
  auto form = NewForm();
  form->Show();
  // Typing Red into the system edit is expected to rewrite each folder below as Red, a backslash
  // and the folder's own name.
  QTest::keyClicks(form->oSistema->widget(), QStringLiteral("Red"));
  EXPECT_EQ(form->oDatos->text(), QStringLiteral("Red\\Datos"));
  EXPECT_EQ(form->oImagenes->text(), QStringLiteral("Red\\Imagenes"));
  QTest::keyClick(form->oSistema->widget(), Qt::Key_Backspace);
  EXPECT_EQ(form->oUsuarios->text(), QStringLiteral("Re\\Usuarios")) << "every keystroke rewrites them";

  // Setting the server from code, not by keystrokes, still rewrites the system edit and, through
  // it, every folder below.
  form->oServer->SetText(QStringLiteral("Compartida"));
  EXPECT_EQ(form->oSistema->text(), QStringLiteral("Compartida\\FondoFijo"));
  EXPECT_EQ(form->oFormatos->text(), QStringLiteral("Compartida\\FondoFijo\\Formatos"));
  EXPECT_EQ(form->oDrivers->text(), QStringLiteral("Compartida\\FondoFijo\\Drivers"));
  form->Close(true);
}

TEST_F(TDirDatosTest, AcceptWritesTheSevenEntriesWithABackslashAndKeepsTheRest) {
  auto form = NewForm();
  // Datos is set after the server, so it replaces the value the server wrote, and the file later
  // holds Caja\Datos\.
  form->oServer->SetText(QStringLiteral("Compartida"));
  form->oDatos->SetText(QStringLiteral("Caja\\Datos\\"));
  form->Show();
  form->oBtnAceptar->Click();
  EXPECT_EQ(form->modal_result(), 1);
  EXPECT_FALSE(form->widget()->isVisible());

  kit::IniFile ini(ini_path_.string());
  struct Entry {
    const char* name;
    const char* value;
  } expected[] = {
      {"Servidor", "Compartida\\"},
      {"Sistema", "Compartida\\FondoFijo\\"},
      {"Datos", "Caja\\Datos\\"},
      {"Formatos", "Compartida\\FondoFijo\\Formatos\\"},
      {"Drivers", "Compartida\\FondoFijo\\Drivers\\"},
      {"Usuarios", "Compartida\\FondoFijo\\Usuarios\\"},
      {"Imagenes", "Compartida\\FondoFijo\\Imagenes\\"},
  };
  for (const Entry& entry : expected) EXPECT_EQ(ini.ReadString("DIR", entry.name), entry.value) << entry.name;
  const std::string bytes = ReadFile(ini_path_);
  // The comment, the CONFIG section, the Temp entry the form does not edit and the Claves section
  // must all still be in the file, byte for byte.
  for (const char* kept : {"; configuración de la estación\r\n[CONFIG]\r\nTipoCaja=1\r\n[DIR]\r\n", "Temp=Temp\\\r\n",
                           "[Claves]\r\nEmpresa=Fj7#Kq\r\n"}) {
    EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
  }
}

TEST_F(TDirDatosTest, FoldersOutsideTheHomeAreWrittenAsGiven) {
  auto form = NewForm();
  // A path with forward slashes is expected to get a trailing slash rather than a backslash, and a
  // relative path that climbs out with .. is kept as typed.
  form->oUsuarios->SetText(QStringLiteral("/srv/fondo/Usuarios"));
  form->oDatos->SetText(QStringLiteral("..\\..\\compartido\\Datos\\"));
  form->Show();
  form->oBtnAceptar->Click();
  EXPECT_EQ(form->modal_result(), 1);
  const std::string bytes = ReadFile(ini_path_);
  for (const char* written : {"\r\nUsuarios=/srv/fondo/Usuarios/\r\n", "\r\nDatos=..\\..\\compartido\\Datos\\\r\n"}) {
    EXPECT_NE(bytes.find(written), std::string::npos) << written << bytes;
  }
}

TEST_F(TDirDatosTest, ANameTheIniCannotHoldIsRefusedAndNothingIsWritten) {
  auto form = NewForm();
  // A folder name with letters the INI cannot store.
  const QString name = QStringLiteral("/srv/\u0414\u0430\u043d\u043d\u044b\u0435");
  form->oUsuarios->SetText(name);
  form->Show();
  QString said;
  {
    // The labels' texts are gathered before Esc dismisses the box, and the driver's scope ends
    // before the checks.
    testing_support::BoxDriver driver([&](QWidget* box) {
      for (auto* label : box->findChildren<QLabel*>()) said += label->text();
      testing_support::PressEsc(box);
    });
    form->oBtnAceptar->Click();
    ASSERT_EQ(driver.shown(), 1);
  }
  EXPECT_TRUE(said.contains(QString::fromUtf8(kUnwritable))) << said.toStdString();
  EXPECT_TRUE(said.contains(name)) << said.toStdString();
  // After the refusal, the form stays open and the INI keeps exactly its original bytes.
  EXPECT_TRUE(form->widget()->isVisible());
  EXPECT_EQ(ReadFile(ini_path_), kIni);
  form->Close(true);
}

TEST_F(TDirDatosTest, TheFolderButtonStartsAtTheEditsFolderAndTakesAnyFolder) {
  // The two choices are a subfolder inside the home and a second temporary folder outside it.
  const std::filesystem::path inside = home_.path() / "Datos" / "2024";
  std::filesystem::create_directories(inside);
  testing_support::TempFolder elsewhere;
  auto form = NewForm();
  // The drivers folder written relative to the home, climbing out of it.
  QString climbing = QString::fromStdString(std::filesystem::relative(elsewhere.path(), home_.path()).string());
  // The relative path is rewritten with backslashes, as the entries are stored, and it must begin
  // with .. for the case to leave the home.
  climbing.replace(QLatin1Char('/'), QLatin1Char('\\'));
  ASSERT_TRUE(climbing.startsWith(QStringLiteral(".."))) << climbing.toStdString();
  form->oDrivers->SetText(climbing + QLatin1Char('\\'));
  form->Show();

  QString started_at;
  // choose builds a BoxDriver callback that records where the dialog opened, selects folder and
  // accepts; started_at is captured by reference so the checks after each click can read it.
  auto choose = [&started_at](const std::filesystem::path& folder) {
    return [folder, &started_at](QWidget* box) {
      auto* files = qobject_cast<QFileDialog*>(box);
      ASSERT_NE(files, nullptr);
      started_at = files->directory().absolutePath();
      files->selectFile(QString::fromStdString(folder.string()));
      static_cast<QDialog*>(files)->accept();
    };
  };
  {
    testing_support::BoxDriver driver(choose(inside));
    kit::edit_button::Click(*form->oDatos);
    EXPECT_EQ(driver.shown(), 1);
  }
  // A folder chosen inside the home comes back relative to it, with a backslash and no trailing
  // separator.
  EXPECT_EQ(form->oDatos->text(), QStringLiteral("Datos\\2024"));
  {
    testing_support::BoxDriver driver(choose(elsewhere.path()));
    kit::edit_button::Click(*form->oDrivers);
    EXPECT_EQ(driver.shown(), 1);
  }
  // The Drivers dialog opened at the folder its relative text points to, and a folder outside the
  // home comes back as its absolute path with a trailing slash.
  EXPECT_EQ(std::filesystem::path(started_at.toStdString()), elsewhere.path());
  EXPECT_EQ(form->oDrivers->text(), QString::fromStdString(elsewhere.path().string()) + QLatin1Char('/'));
  {
    testing_support::BoxDriver driver(choose(home_.path() / "Datos"));
    kit::edit_button::Click(*form->oServer);
  }
  // Choosing home/Datos for the server makes the server Datos and rewrites the system edit beneath
  // it.
  EXPECT_EQ(form->oServer->text(), QStringLiteral("Datos"));
  EXPECT_EQ(form->oSistema->text(), QStringLiteral("Datos\\FondoFijo"));
  form->Close(true);
}

}  // namespace
