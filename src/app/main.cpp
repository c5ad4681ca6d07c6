// Entry point: finds the application's home folder, makes it the current folder and shows the
// main window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>

#include "funds/fondofijo.h"
#include "funds/startup.h"
#include "helpers/vappdata.h"
#include "platform/os/debug_output.h"
#include "screen/vmessage.h"

namespace {

// The folder where "FondoFijoV.Ini" lives and against which the relative folders of the
// settings resolve: $FONDOFIJO_HOME, or ~/FondoFijo.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("FONDOFIJO_HOME"); home != nullptr && *home != '\0') return home;
  const char* user_home = std::getenv("HOME");
  return std::filesystem::path(user_home != nullptr ? user_home : ".") / "FondoFijo";
}

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HaveDisplay()) {
    std::fprintf(stderr, "fondofijo: no hay pantalla gráfica (DISPLAY no está definido); no se puede iniciar.\n");
    return 2;
  }

  if (const char* debug_file = std::getenv("FONDOFIJO_DEBUG_FILE"); debug_file != nullptr && *debug_file != '\0') {
    os::SetDebugFile(debug_file);
  }

  const std::filesystem::path home = HomeFolder();
  std::error_code error;
  std::filesystem::create_directories(home, error);
  std::filesystem::current_path(home, error);
  if (error) {
    std::fprintf(stderr, "fondofijo: no se puede usar la carpeta %s: %s\n", home.c_str(), error.message().c_str());
    return 2;
  }

  QApplication application(argc, argv);
  funds::RegisterSystemFunctions();
  InstallMessageBoxes();
  funds::PrepareSettings();
  funds::SetApplicationIdentity();
  funds::OpenFirstData(QCoreApplication::applicationDirPath().toStdString() + "/share/Instalar.Velko");

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Gestión Fondo Fijo"));
  window.setCentralWidget(new QMdiArea(&window));
  // Without a window manager a maximise request is not honoured: start at the screen's size.
  window.setGeometry(window.screen()->availableGeometry());
  window.showMaximized();
  const int exit_code = application.exec();
  ResetAppData();
  return exit_code;
}
