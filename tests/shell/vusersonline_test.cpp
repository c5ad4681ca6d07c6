// "Usuarios Conectados" over real user files, some held by other stations (processes).

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/kit/app/x_timer.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/os/env.h"
#include "presence_home.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/vusersonline.h"

namespace {

using presence_testing::PresenceHome;

std::vector<std::string> GridRows(TArrayBrowse& grid) {
  std::vector<std::string> rows;
  for (const auto& row : grid.aArrayData) {
    rows.push_back(std::string(row[0].logical() ? "+" : "-") + row[1].text());
  }
  return rows;
}

TEST(VUsersOnLineTest, CountsTheViewerAndStationsHoldingTheirFilesAndAddsNewAccounts) {
  PresenceHome home;
  for (const char* user : {"ANA", "CAJERO", "LUIS"}) home.AddUser(user);
  auto viewer = home.LogIn("SUPERVISOR", 5, "sup.pc", "10.0.0.3");
  viewer->Lock();
  ASSERT_EQ(viewer->status(), 0);
  user_files::HeldInChild luis((home.root() / "Usuarios" / "LUIS.AcV").string());
  ASSERT_TRUE(luis.held());

  auto window = std::make_shared<VUsersOnLine>();
  window->New();
  window->Show();
  QApplication::processEvents();
  EXPECT_EQ(window->caption(), QStringLiteral("Usuarios Conectados"));
  auto sorted = GridRows(*window->oABUsers);
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return a.substr(1) < b.substr(1); });
  EXPECT_EQ(sorted, (std::vector<std::string>{"-ANA", "-CAJERO", "+LUIS", "+SUPERVISOR"}));
  EXPECT_EQ(window->oOnLine->text(), QStringLiteral("2"));
  EXPECT_EQ(window->oOffLine->text(), QStringLiteral("2"));
  EXPECT_EQ(window->oTimer1->interval(), 2000);
  EXPECT_TRUE(window->oTimer1->active());

  // An account made while the window is open is added at the next refresh; a deleted one stays.
  home.AddUser("NUEVO");
  std::filesystem::remove(home.root() / "Usuarios" / "ANA.AcV");
  window->Timer1Timer();
  EXPECT_EQ(window->oABUsers->aArrayData.size(), 5u);
  EXPECT_EQ(window->oABUsers->aArrayData.back()[1].text(), "NUEVO");
  EXPECT_EQ(window->oOffLine->text(), QStringLiteral("3"));
  window->Close(true);
}

TEST(VUsersOnLineTest, AStationLoggingInOverAndOverIsNeverRefusedByTheWindow) {
  PresenceHome home;
  home.AddUser("CAJERO");
  const std::string path = (home.root() / "Usuarios" / "CAJERO.AcV").string();
  auto window = std::make_shared<VUsersOnLine>();
  window->New();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    (void)!write(ready[1], "g", 1);
    int refused = 0;
    for (int login = 0; login < 3000; ++login) {
      std::unique_ptr<os::File> file;
      if (!os::Env::Default()->OpenFile(path, {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting}, file).ok()) {
        ++refused;
      }
    }
    _exit(refused > 0 ? 1 : 0);
  }
  close(ready[1]);
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  close(ready[0]);
  int status = 0;
  int polls = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    window->UpdateUsers();
    ++polls;
  }
  EXPECT_GT(polls, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a login was refused while the window looked";
  window->Close(true);
}

}  // namespace
