// Pictures of the shell's windows as the user sees them, for a person to look at: run under
// xvfb-run (QT_QPA_PLATFORM=xcb) or offscreen; the PNGs go to <build>/screenshots/.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/dates.h"
#include "shell/tdirdatos.h"
#include "shell/vacercade.h"
#include "shell/vsystemdate.h"
#include "support/cut_texts.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

std::filesystem::path ShotFolder() {
  std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

void Save(kit::XForm& form, const char* name) {
  form.Show();
  QApplication::processEvents();
  EXPECT_EQ(testing_support::CutTexts(form.widget()), std::vector<std::string>()) << name;
  const std::filesystem::path file = ShotFolder() / name;
  ASSERT_TRUE(form.widget()->grab().save(QString::fromStdString(file.string()), "PNG")) << file;
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  form.Close(true);
}

TEST(ScreenshotsTest, ShellWindows) {
  testing_support::QtApplication app;
  testing_support::TempFolder home;
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(home.path());
  ResetAppData();
  AppData().Set("cFileIni", xbase::Value::Text("FondoFijoV.Ini"));
  AppData().AddData("bFechadeTrabajo", xbase::Value::FromDate(xbase::Today()));
  std::ofstream(home.File("FondoFijoV.Ini"), std::ios::binary)
      << "[DIR]\r\nServidor=\r\nSistema=\r\nDatos=Datos\\\r\nFormatos=Formatos\\\r\nDrivers=Drivers\\\r\n"
         "Usuarios=Usuarios\\\r\nImagenes=Imagenes\\\r\n";

  auto splash = std::make_shared<vAcercade>();
  splash->New();
  splash->SetMessage(QStringLiteral("Abriendo Conceptos..."));
  Save(*splash, "vAcercade.png");

  auto date = std::make_shared<vSystemDate>();
  date->New();
  Save(*date, "vSystemDate.png");

  auto folders = std::make_shared<TDirDatos>();
  folders->New();
  Save(*folders, "TDirDatos.png");

  ResetAppData();
  std::filesystem::current_path(saved);
}

}  // namespace
