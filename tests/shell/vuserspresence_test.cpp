// The presence heartbeat on a real Usuarios table shared by stations (processes).

#include <chrono>
#include <thread>

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/kit/app/x_timer.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"
#include "presence_home.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "shell/presence_records.h"
#include "shell/presence_tables.h"
#include "shell/vuserspresence.h"

namespace {

using presence_testing::PresenceHome;
using presence_testing::ReadRows;
using shell::BeatOutcome;

// The fixed day of most beats, which DATELOGIN shows as 20261214.
const xbase::Date kBeatDay = xbase::MakeDate(2026, 12, 14);

std::shared_ptr<VUsersPresence> StartedPresence(const std::shared_ptr<shell::FixedTaskClock>& clock) {
  auto presence = std::make_shared<VUsersPresence>();
  presence->New(nullptr);
  // The fixed clock is set before Activate, so the beats read the test's day and time.
  presence->set_clock(clock);
  presence->Activate();
  return presence;
}

std::string UsersPath(const PresenceHome& home) { return home.data() + "/Usuarios.dbf"; }

// A station of its own in a child: its own open of Usuarios, one beat.
int ChildBeat(const std::string& folder, const shell::StationRow& row, std::string_view time) {
  std::unique_ptr<kit::XDbfDataSet> table;
  // The return codes tell the parent what failed: 10 when the table did not open, 11 when a beat
  // failed other than by a refused lock, and 12 when all 200 beats were refused.
  if (!kit::XDbfDataSet::Open(os::Env::Default(), folder + "/Usuarios.dbf", {}, table).ok()) return 10;
  // A refused beat is the next beat's work: the station tries again until its row is written.
  for (int beat = 0; beat < 200; ++beat) {
    const BeatOutcome outcome = shell::WriteStationRow(*table, row, kBeatDay, time, true);
    if (outcome == BeatOutcome::kWritten || outcome == BeatOutcome::kAppended) return 0;
    if (outcome != BeatOutcome::kLockRefused) return 11;
    // With 5 ms between tries, 200 tries give the other stations about a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 12;
}

TEST(VUsersPresenceTest, StationsKeepOneRowEachAndTheLastWordIsAbsent) {
  PresenceHome home;
  auto clock = std::make_shared<shell::FixedTaskClock>(kBeatDay, "09:00:00");
  home.LogIn("ANA", 5, "ana.pc", "192.168.0.23");
  auto presence = StartedPresence(clock);
  ASSERT_TRUE(presence->enabled());
  ASSERT_TRUE(std::filesystem::exists(home.data() + "/Usuarios.cdx"));
  // The first beat finds no row for ana.pc and appends one.
  presence->TaskCheck(true);
  EXPECT_EQ(presence->last_outcome(), BeatOutcome::kAppended);

  // A second station with another network name: a row of its own.
  EXPECT_EQ(ChildBeat(home.data(), {"LUIS", "192.168.0.45", "luis.pc"}, "09:00:05"), 0);
  // The same network name at another station (the same person moved): the row is overwritten.
  EXPECT_EQ(ChildBeat(home.data(), {"ANA", "192.168.0.77", "ana.pc"}, "09:00:07"), 0);
  auto rows = ReadRows(UsersPath(home));
  ASSERT_EQ(rows.size(), 2u);
  // Row 0 belongs to ana.pc by network name, and now has the moved station's address and time.
  EXPECT_EQ(rows[0]["IP"], "192.168.0.77");
  EXPECT_EQ(rows[0]["LOGIN"], "09:00:07");
  EXPECT_EQ(rows[0]["DATELOGIN"], "20261214");
  EXPECT_EQ(rows[1]["USER"], "LUIS");

  // The timer's beat ten seconds later, then the release: IAmHere .F., still one row.
  clock->Set(xbase::MakeDate(2026, 12, 15), "09:00:10");
  // This station's beat puts its own address back over the one the child wrote.
  presence->TaskCheck();
  rows = ReadRows(UsersPath(home));
  EXPECT_EQ(rows[0]["IP"], "192.168.0.23");
  EXPECT_EQ(rows[0]["LOGIN"], "09:00:10");
  EXPECT_EQ(rows[0]["IAMHERE"], "T");
  EXPECT_EQ(rows[0]["DATELOGIN"], "20261214") << "the date of the row's making stays";
  // Free writes the row's last word, IAMHERE false, and drops the table from AppData.
  presence->Free();
  rows = ReadRows(UsersPath(home));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["IAMHERE"], "F");
  EXPECT_FALSE(AppData().Get("oDBFUsuarios").is_object());
  // Freed, nothing more is written.
  presence->TaskCheck(true);
  EXPECT_EQ(ReadRows(UsersPath(home))[0]["IAMHERE"], "F");
}

TEST(VUsersPresenceTest, LongNetworkNamesCountByTheirFirstTwentyCharacters) {
  PresenceHome home;
  auto clock = std::make_shared<shell::FixedTaskClock>(kBeatDay, "10:00:00");
  home.LogIn("ANA", 1, "dominio.largo.usuario1", "10.0.0.3");  // 22 characters
  auto presence = StartedPresence(clock);
  presence->TaskCheck(true);
  // Another station whose name differs only past the twentieth character is the same row.
  EXPECT_EQ(ChildBeat(home.data(), {"ANA", "10.0.0.4", "dominio.largo.usuario2"}, "10:00:01"), 0);
  auto rows = ReadRows(UsersPath(home));
  ASSERT_EQ(rows.size(), 1u);
  // The name is stored cut to 20 characters: dominio.largo.usuario1 becomes dominio.largo.usuari,
  // which usuario2 shares.
  EXPECT_EQ(rows[0]["NETNAME"], "dominio.largo.usuari");
  EXPECT_EQ(rows[0]["IP"], "10.0.0.4");
  presence->Free();
}

TEST(VUsersPresenceTest, StationsOfOneNameStartingTogetherMakeOneRow) {
  PresenceHome home;
  // The table is made once before the rounds, so the six children of each round only open it.
  ASSERT_TRUE(shell::EnsureSharedTable(shell::UsersTable(), shell::DataFolderSource()));
  for (int round = 0; round < 3; ++round) {
    // SCOPED_TRACE tags every failure with the round it came from.
    SCOPED_TRACE(round);
    const std::string name = "estacion" + std::to_string(round);
    const auto codes = presence_testing::RunTogether(
        6, [&](int i) { return ChildBeat(home.data(), {"U" + std::to_string(i), "10.0.0.9", name}, "11:00:00"); });
    EXPECT_EQ(codes, std::vector<int>(6, 0));
    int rows_of_name = 0;
    for (auto& row : ReadRows(UsersPath(home))) rows_of_name += row["NETNAME"] == name;
    // However the six interleave, the name ends with exactly one row.
    EXPECT_EQ(rows_of_name, 1);
  }
}

TEST(VUsersPresenceTest, ARowAnotherStationHoldsWaitsForTheNextBeatWithoutABox) {
  PresenceHome home;
  auto clock = std::make_shared<shell::FixedTaskClock>(kBeatDay, "12:00:00");
  home.LogIn("ANA", 1, "ana.pc", "10.0.0.3");
  auto presence = StartedPresence(clock);
  presence->TaskCheck(true);
  {
    presence_testing::HeldChild holder([&] {
      std::unique_ptr<kit::XDbfDataSet> table;
      return kit::XDbfDataSet::Open(os::Env::Default(), UsersPath(home), {}, table).ok() &&
             table->indexed_table().table().LockRecord(1).ok() && (table.release(), true);
    });
    ASSERT_TRUE(holder.ok());
    clock->Set(kBeatDay, "12:00:10");
    presence->TaskCheck();
    EXPECT_EQ(presence->last_outcome(), BeatOutcome::kLockRefused);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The row keeps the time of the last beat that was written.
    EXPECT_EQ(ReadRows(UsersPath(home))[0]["LOGIN"], "12:00:00");
  }
  clock->Set(kBeatDay, "12:00:20");
  // With the holder gone, the next beat writes the row.
  presence->TaskCheck();
  EXPECT_EQ(presence->last_outcome(), BeatOutcome::kWritten);
  EXPECT_EQ(ReadRows(UsersPath(home))[0]["LOGIN"], "12:00:20");
  presence->Free();
}

TEST(VUsersPresenceTest, DisabledTheTableClosesAndTheTimerStops) {
  PresenceHome home;
  auto clock = std::make_shared<shell::FixedTaskClock>(kBeatDay, "13:00:00");
  home.LogIn("ANA", 1, "ana.pc", "10.0.0.3");
  auto presence = StartedPresence(clock);
  ASSERT_NE(presence->timer(), nullptr);
  EXPECT_TRUE(presence->timer()->active());
  EXPECT_EQ(presence->timer()->interval(), 10000);
  // Disable stops the timer and, as the AppData check shows, lets go of the table.
  presence->Disable();
  EXPECT_FALSE(presence->timer()->active());
  EXPECT_FALSE(AppData().Get("oDBFUsuarios").is_object());
  // While disabled a beat writes nothing, so the table stays empty.
  presence->TaskCheck();
  EXPECT_TRUE(ReadRows(UsersPath(home)).empty());
  presence->Enable();
  EXPECT_TRUE(presence->timer()->active());
  // After Enable, the next beat appends the only row.
  presence->TaskCheck();
  EXPECT_EQ(ReadRows(UsersPath(home)).size(), 1u);
  presence->Free();
}

}  // namespace
