// Speed of the import of the fund's movements into a SQL server: 100 000 movements of a FondFMov
// DBF table (memos, empty dates, deleted records) sent to the test servers' MariaDB (started by
// the same code the tests use), in transactions of 1 000 rows, beside the same rows sent one by
// one in autocommit. Each run starts from an empty server table.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_end.h"

#include "admin/install_sql.h"
#include "admin/install_tables.h"
#include "admin/sql_movements.h"
#include "admin/table_dictionary.h"
#include "offscreen_app.h"
#include "support/mariadb_server.h"
#include "support/temp_folder.h"

namespace {

// The DBF installation without a log.
admin::InstallHooks QuietHooks() {
  admin::InstallHooks hooks;
  hooks.log = [](std::string_view) {};
  hooks.process_events = [] {};
  return hooks;
}

constexpr int kMovements = 100'000;

struct Stage {
  testing_support::TempFolder folder;
  testing_support::MariaDbServer::Account account;
  admin::Dictionary dictionary;
  std::string source;
  kit::XSqlDataSource sql;
};

// Ends the program on a failure, with the server stopped and its folder removed.
[[noreturn]] void Stop(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  testing_support::MariaDbServer::StopShared();
  std::exit(1);
}

Stage& Prepared() {
  static Stage* stage = [] {
    bench::App();
    auto* made = new Stage();
    testing_support::MariaDbServer& server = testing_support::MariaDbServer::Shared();
    // The connection and the tables go before the server stops.
    bench::AtEndOfRun([made] { delete made; });
    bench::AtEndOfRun([] {
      const auto stopping = std::chrono::steady_clock::now();
      testing_support::MariaDbServer::StopShared();
      std::fprintf(stderr, "MariaDB stopped in %.2f s\n",
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count());
    });
    if (!server.ok()) Stop(server.problem());
    std::fprintf(stderr, "MariaDB started in %.2f s\n", server.start_seconds());
    made->account = server.NewAccount();
    int bad_line = 0;
    if (admin::ReadDictionary(*os::Env::Default(), FONDO_SOURCE_DIR "/share/Instalar.Velko", {}, made->dictionary,
                              bad_line) != admin::DictionaryRead::kOk) {
      Stop("the dictionary cannot be read");
    }
    // Only the movements.
    std::erase_if(made->dictionary.tables, [](const admin::DictionaryTable& table) { return table.name != "FondFMov"; });
    made->source = made->folder.path().string() + "/";
    if (!admin::InstallTables(made->dictionary, made->source, xbase::Value::NewArray(), os::Env::Default(), QuietHooks())
             .complete()) {
      Stop("the DBF table cannot be made");
    }
    sql_testing::WriteMovements(made->source + "FondFMov.dbf", kMovements);
    if (!made->sql.Open({server.socket(), 0, made->account.database, made->account.user, made->account.password})) {
      Stop(made->sql.last_error().Line());
    }
    admin::InstallSqlTables(made->dictionary, made->sql, true, {});
    return made;
  }();
  return *stage;
}

void Import(benchmark::State& state) {
  Stage& stage = Prepared();
  for (auto _ : state) {
    state.PauseTiming();
    if (!stage.sql.Execute("DELETE FROM FondFMov")) Stop(stage.sql.last_error().Line());
    state.ResumeTiming();
    const admin::SqlRunOutcome outcome =
        admin::ImportSqlTables(stage.dictionary, stage.source, stage.sql, os::Env::Default(), {});
    if (outcome.refused != 0 || outcome.stored + outcome.deleted != kMovements) Stop("rows were lost");
  }
  state.SetItemsProcessed(state.iterations() * kMovements);
}
BENCHMARK(Import)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
