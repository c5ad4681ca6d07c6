// The presence's periodic work on shared tables: one heartbeat over a Usuarios of 1,000
// stations (its row the last, so the whole table is read), which must stay under 5 ms; and one
// refresh of "Usuarios Conectados" over 500 user files, which must stay under 50 ms.

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "helpers/vappdata.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdatasource.h"
#include "shell/presence_records.h"
#include "shell/presence_tables.h"

namespace {

// A folder with a random name under the system's temporary directory, with Datos and Usuarios
// inside; removal uses an error code so a failed cleanup does not throw from the destructor.
struct BenchFolder {
  std::filesystem::path path;
  BenchFolder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() / ("fondofijo-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path / "Datos");
    std::filesystem::create_directories(path / "Usuarios");
  }
  ~BenchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
};

void BM_HeartbeatOverAThousandStations(benchmark::State& state) {
  BenchFolder folder;
  auto source = std::make_shared<TCdxDataSource>((folder.path / "Datos").string());
  // SkipWithError returns nothing, so returning its call ends the benchmark after marking it
  // skipped.
  if (!shell::EnsureSharedTable(shell::UsersTable(), source)) return state.SkipWithError("no Usuarios");
  const std::string path = (folder.path / "Datos" / "Usuarios.dbf").string();
  std::unique_ptr<kit::XDbfDataSet> table;
  if (!kit::XDbfDataSet::Open(os::Env::Default(), path, {}, table).ok()) return state.SkipWithError("no open");
  const xbase::Date day = xbase::MakeDate(2026, 12, 14);
  // Fills the table with stations estacion0 to estacion999, all on the same day and time; the
  // outcomes are ignored.
  for (int station = 0; station < 1000; ++station) {
    (void)shell::WriteStationRow(*table, {"USUARIO", "10.0.0.1", "estacion" + std::to_string(station)}, day,
                                 "09:00:00", true);
  }
  for (auto _ : state) {
    // estacion999 was written last, so each heartbeat with a later time updates the table's final
    // row.
    const auto outcome = shell::WriteStationRow(*table, {"USUARIO", "10.0.0.1", "estacion999"}, day, "09:00:10", true);
    if (outcome != shell::BeatOutcome::kWritten) state.SkipWithError("the row was not written");
  }
}
BENCHMARK(BM_HeartbeatOverAThousandStations)->Unit(benchmark::kMillisecond);

void BM_UpdateUsersOverFiveHundredFiles(benchmark::State& state) {
  BenchFolder folder;
  AppData().AddData("DIR_Usuarios", xbase::Value::Text((folder.path / "Usuarios").string() + "/"));
  // 500 account files of 400 bytes each, USUARIO0.AcV to USUARIO499.AcV, in the folder named by
  // DIR_Usuarios.
  for (int user = 0; user < 500; ++user) {
    std::ofstream(folder.path / "Usuarios" / ("USUARIO" + std::to_string(user) + ".AcV"), std::ios::binary)
        << std::string(400, 'x');
  }
  // The rows vector is kept across iterations, and every merge must still count all 500 users as
  // absent.
  std::vector<std::vector<xbase::Value>> rows;
  for (auto _ : state) {
    const shell::PresenceCounts counts = shell::MergeUserRows(rows, shell::ProbeUserAccounts());
    if (counts.absent != 500) state.SkipWithError("not every user was listed");
  }
  // Clears the application data, including DIR_Usuarios set above.
  ResetAppData();
}
BENCHMARK(BM_UpdateUsersOverFiveHundredFiles)->Unit(benchmark::kMillisecond);

}  // namespace
