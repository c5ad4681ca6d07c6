// The update check in the program's own start: a descriptor that announces this very version,
// and an update server that has stopped, leave the start as it is, with no message.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>
#include <gtest/gtest.h>

#include "funds/startup.h"
#include "funds/tfondofijomain.h"
#include "helpers/vappdata.h"
#include "platform/kit/forms/x_menu.h"
#include "support/ftp_server.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "first_start.h"

namespace {

// Runs the program until its main window is up, then leaves it.
void RunUntilUp(funds_testing::FirstStart& start) {
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker.stop();
    main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
  });
  walker.start(0);
  std::string refusal;
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  walker.stop();
}

// A first start whose update server announces `version`, or has stopped when `version` is null.
std::vector<std::string> FirstStartWithUpdateServer(const char* version, bool* logged_in_to_server) {
  auto app = std::make_unique<testing_support::QtApplication>();
  testing_support::TempFolder server_folder;
  const auto root = server_folder.path() / "servidor";
  testing_support::LoopbackFtpServer server(root);
  EXPECT_GT(server.port(), 0) << server.errors();
  std::filesystem::create_directories(root / "UpdateV");
  std::ofstream(root / "UpdateV" / "FondoFijoV.udv", std::ios::binary)
      << "[Update]\r\nversion=" << (version != nullptr ? version : "9") << "\r\nAlert=Nada nuevo\r\n";
  if (version == nullptr) server.Stop();

  funds_testing::FirstStart start;
  std::ofstream(start.home() / "FondoFijoV.Ini", std::ios::binary | std::ios::app)
      << "[Actualizar]\r\nServidor=" << server.address() << "\r\nUsuario=lector\r\nClave=" << server.password()
      << "\r\n";
  RunUntilUp(start);
  EXPECT_FALSE(AppData().Get("lUpdateVS").logical());
  *logged_in_to_server = server.Log().find("LOGIN lector") != std::string::npos;
  return start.steps();
}

TEST(UpdateRoadTest, NoNewerVersionOrNoServerShowsNothing) {
  const std::vector<std::string> quiet_start{"Instalaci\xF3n Finalizada", "primer usuario", "acceso"};
  bool asked = false;
  EXPECT_EQ(FirstStartWithUpdateServer("1.0.0.1", &asked), quiet_start);
  EXPECT_TRUE(asked);
  EXPECT_EQ(FirstStartWithUpdateServer(nullptr, &asked), quiet_start);
  EXPECT_FALSE(asked);
}

}  // namespace
