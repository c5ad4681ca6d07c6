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

constexpr char kOutside[] = "La carpeta debe estar dentro de la carpeta del programa:";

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
    std::filesystem::current_path(home_.path());
    ResetAppData();
    AppData().Set("cFileIni", xbase::Value::Text("FondoFijoV.Ini"));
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
  std::filesystem::path ini_path_ = home_.path() / "fondofijov.ini";
};

TEST_F(TDirDatosTest, LoadsTheHomeFoldersIniIntoTheEdits) {
  auto form = NewForm();
  EXPECT_EQ(std::filesystem::path(form->ini_path()), ini_path_);
  EXPECT_EQ(form->oDatos->text(), QStringLiteral("Datos\\"));
  EXPECT_EQ(form->oFormatos->text(), QStringLiteral("Formatos"));
  EXPECT_TRUE(form->oSistema->text().isEmpty());
  EXPECT_TRUE(form->oUsuarios->text().isEmpty());
  EXPECT_EQ(form->caption(), QStringLiteral("Datos"));
}

TEST_F(TDirDatosTest, TypingTheSystemOrChoosingAServerRewritesTheFoldersBelow) {
  auto form = NewForm();
  form->Show();
  QTest::keyClicks(form->oSistema->widget(), QStringLiteral("Red"));
  EXPECT_EQ(form->oDatos->text(), QStringLiteral("Red\\Datos"));
  EXPECT_EQ(form->oImagenes->text(), QStringLiteral("Red\\Imagenes"));
  QTest::keyClick(form->oSistema->widget(), Qt::Key_Backspace);
  EXPECT_EQ(form->oUsuarios->text(), QStringLiteral("Re\\Usuarios")) << "every keystroke rewrites them";

  form->oServer->SetText(QStringLiteral("Compartida"));
  EXPECT_EQ(form->oSistema->text(), QStringLiteral("Compartida\\FondoFijo"));
  EXPECT_EQ(form->oFormatos->text(), QStringLiteral("Compartida\\FondoFijo\\Formatos"));
  EXPECT_EQ(form->oDrivers->text(), QStringLiteral("Compartida\\FondoFijo\\Drivers"));
  form->Close(true);
}

TEST_F(TDirDatosTest, AcceptWritesTheSevenEntriesWithABackslashAndKeepsTheRest) {
  auto form = NewForm();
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
  for (const char* kept : {"; configuración de la estación\r\n[CONFIG]\r\nTipoCaja=1\r\n[DIR]\r\n", "Temp=Temp\\\r\n",
                           "[Claves]\r\nEmpresa=Fj7#Kq\r\n"}) {
    EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
  }
}

TEST_F(TDirDatosTest, AFolderOutsideTheHomeIsRefusedAndNothingIsWritten) {
  auto form = NewForm();
  form->oUsuarios->SetText(QStringLiteral("/tmp/otros-usuarios"));
  form->Show();
  QString said;
  {
    testing_support::BoxDriver driver([&](QWidget* box) {
      for (auto* label : box->findChildren<QLabel*>()) said += label->text();
      testing_support::PressEsc(box);
    });
    form->oBtnAceptar->Click();
    ASSERT_EQ(driver.shown(), 1);
  }
  EXPECT_TRUE(said.contains(QString::fromUtf8(kOutside))) << said.toStdString();
  EXPECT_TRUE(said.contains(Home())) << said.toStdString();
  EXPECT_TRUE(form->widget()->isVisible());
  EXPECT_EQ(ReadFile(ini_path_), kIni);
  form->Close(true);
}

TEST_F(TDirDatosTest, TheFolderButtonTakesFoldersInsideTheHomeOnly) {
  const std::filesystem::path inside = home_.path() / "Datos" / "2024";
  std::filesystem::create_directories(inside);
  testing_support::TempFolder elsewhere;
  auto form = NewForm();
  form->Show();

  auto choose = [](const std::filesystem::path& folder) {
    return [folder](QWidget* box) {
      if (auto* files = qobject_cast<QFileDialog*>(box)) {
        files->selectFile(QString::fromStdString(folder.string()));
        static_cast<QDialog*>(files)->accept();
      } else {
        testing_support::PressEsc(box);  // the refusal
      }
    };
  };
  {
    testing_support::BoxDriver driver(choose(inside));
    kit::edit_button::Click(*form->oDatos);
    EXPECT_EQ(driver.shown(), 1);
  }
  EXPECT_EQ(form->oDatos->text(), QStringLiteral("Datos\\2024"));
  {
    testing_support::BoxDriver driver(choose(elsewhere.path()));
    kit::edit_button::Click(*form->oFormatos);
    EXPECT_EQ(driver.shown(), 2) << "the dialog, then the refusal";
  }
  EXPECT_EQ(form->oFormatos->text(), QStringLiteral("Formatos"));
  {
    testing_support::BoxDriver driver(choose(home_.path() / "Datos"));
    kit::edit_button::Click(*form->oServer);
  }
  EXPECT_EQ(form->oServer->text(), QStringLiteral("Datos"));
  EXPECT_EQ(form->oSistema->text(), QStringLiteral("Datos\\FondoFijo"));
  form->Close(true);
}

}  // namespace
