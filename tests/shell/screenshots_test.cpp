// The shell's windows as the user sees them: each opens with its title and its texts, none cut,
// and draws itself. The pictures go to <build>/screenshots/ for a person to look at (under
// xvfb-run with QT_QPA_PLATFORM=xcb, or offscreen).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/dates.h"
#include "shell/tdirdatos.h"
#include "shell/vacercade.h"
#include "shell/vsystemdate.h"
#include "support/qt_application.h"
#include "support/shown_texts.h"
#include "support/temp_folder.h"

namespace {

// Works from a temporary folder made current, because cFileIni names the INI file without a
// folder. The previous current path and a reset AppData are restored at the end, so neither leaks
// into other tests.
TEST(ScreenshotsTest, ShellWindows) {
  testing_support::QtApplication app;
  testing_support::TempFolder home;
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(home.path());
  ResetAppData();
  AppData().Set("cFileIni", xbase::Value::Text("FondoFijoV.Ini"));
  // The working date is set to today, the same day the calendar check below expects to find
  // selected.
  AppData().AddData("bFechadeTrabajo", xbase::Value::FromDate(xbase::Today()));
  std::ofstream(home.File("FondoFijoV.Ini"), std::ios::binary)
      << "[DIR]\r\nServidor=\r\nSistema=\r\nDatos=Datos\\\r\nFormatos=Formatos\\\r\nDrivers=Drivers\\\r\n"
         "Usuarios=Usuarios\\\r\nImagenes=Imagenes\\\r\n";

  auto splash = std::make_shared<vAcercade>();
  splash->New();
  splash->SetMessage(QStringLiteral("Abriendo Conceptos..."));
  testing_support::ShowAndCheck(*splash, "vAcercade.png", QStringLiteral("Acerca de ..."),
                                {QStringLiteral("Abriendo Conceptos..."), QStringLiteral("Versi\u00f3n: ")});

  auto date = std::make_shared<vSystemDate>();
  date->New();
  testing_support::ShowAndCheck(*date, "vSystemDate.png", QStringLiteral("Sistema"),
                                {QStringLiteral("Aplicar"), QStringLiteral("Cancelar")}, [](QWidget* window) {
                                  auto* calendar = window->findChild<QCalendarWidget*>();
                                  ASSERT_NE(calendar, nullptr);
                                  EXPECT_TRUE(calendar->isVisible());
                                  EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
                                });

  auto folders = std::make_shared<TDirDatos>();
  folders->New();
  testing_support::ShowAndCheck(*folders, "TDirDatos.png", QStringLiteral("Datos"),
                                {QStringLiteral("Datos\\"), QStringLiteral("Formatos\\"), QStringLiteral("Usuarios\\"),
                                 QStringLiteral("Aceptar")});

  ResetAppData();
  std::filesystem::current_path(saved);
}

}  // namespace
