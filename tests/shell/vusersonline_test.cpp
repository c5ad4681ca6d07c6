// "Usuarios Conectados" over real user files, some held by other stations (processes).

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>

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

// Each grid row becomes its mark followed by its name: + when the first column is true, - when
// false, then the text of the second column.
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
  // The viewer's Lock holds its own file, so with LUIS held by a child, two users count as on
  // line.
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
  // Sorted by name alone, skipping the mark, because the grid's own order is not what is checked
  // here.
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return a.substr(1) < b.substr(1); });
  EXPECT_EQ(sorted, (std::vector<std::string>{"-ANA", "-CAJERO", "+LUIS", "+SUPERVISOR"}));
  EXPECT_EQ(window->oOnLine->text(), QStringLiteral("2"));
  EXPECT_EQ(window->oOffLine->text(), QStringLiteral("2"));
  EXPECT_EQ(window->oTimer1->interval(), 2000);
  EXPECT_TRUE(window->oTimer1->active());

  // An account made while the window is open is added at the next refresh; a deleted one stays.
  home.AddUser("NUEVO");
  std::filesystem::remove(home.root() / "Usuarios" / "ANA.AcV");
  // One refresh by hand appends NUEVO last and keeps ANA's row, giving five rows; the three not
  // held, ANA, CAJERO and NUEVO, count as off line.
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
  // The station logs in until the window has looked enough, and the window looks until the station
  // has logged in enough since its first look: the two overlap however the scheduler runs them.
  struct Shared {
    std::atomic<int> logins{0};
    std::atomic<bool> stop{false};
  };
  // A shared anonymous mapping stays one memory across fork, so the counters the child writes are
  // seen by the parent; placement new builds the atomics in it.
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Shared* shared = new (memory) Shared;
  const pid_t child = fork();
  if (child == 0) {
    int refused = 0;
    while (!shared->stop.load()) {
      std::unique_ptr<os::File> file;
      if (!os::Env::Default()->OpenFile(path, {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting}, file).ok()) {
        ++refused;
      }
      shared->logins.fetch_add(1);
    }
    // _exit ends the child without running the parent's exit handlers or test teardown; exit code
    // 1 tells of any refused open.
    _exit(refused > 0 ? 1 : 0);
  }
  constexpr int kLogins = 3000, kLooks = 100;
  window->UpdateUsers();
  const int logins_before = shared->logins.load();
  int status = 0;
  bool ended_early = false;
  // Looks go on until the station has made kLogins opens since the first look and kLooks looks are
  // done. For example, with 40 logins before, the loop stops only at 3040 logins or more and at
  // least 100 looks.
  for (int looks = 1; shared->logins.load() - logins_before < kLogins || looks < kLooks; ++looks) {
    // A non-zero answer means the child is gone; it is then not waited for again below.
    if (waitpid(child, &status, WNOHANG) != 0) {
      ended_early = true;
      break;
    }
    window->UpdateUsers();
  }
  shared->stop.store(true);
  if (!ended_early) ASSERT_EQ(waitpid(child, &status, 0), child);
  munmap(memory, sizeof(Shared));
  EXPECT_FALSE(ended_early) << "the station ended before the window stopped looking";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a login was refused while the window looked";
  window->Close(true);
}

}  // namespace
