// Speed of the main window's table opening at start (UseDataBases, no installation) over 200,000
// movements, 3,000 fund headers and 300 concepts: each table opened shared with its index,
// added to the settings, the progress written into the splash, the company fields read.
// Offscreen.

#include <benchmark/benchmark.h>

#include "funds_bench_home.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include <QApplication>

#include "offscreen_app.h"
#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds/startup.h"
#include "funds/tfondofijomain.h"
#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vindex.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/x_application.h"
#include "screen/data/mkreindex.h"
#include "screen/data/vdbuse.h"

namespace {

// Appends `count` records to the table `file` of the data folder; dates run forward, keys count.
void Fill(const std::filesystem::path& folder, const std::string& file, uint32_t count) {
  std::unique_ptr<dbf::Table> table = funds_bench::OpenExclusive(folder, file);
  std::string record = dbf::BlankRecord(table->header());
  const dbf::Field* date = funds_bench::FieldNamed(*table, "FECHA");
  const dbf::Field* key = funds_bench::FieldNamed(*table, "CLAVE");
  const dbf::Field* kind = funds_bench::FieldNamed(*table, "TIPO");
  for (uint32_t i = 0; i < count; ++i) {
    if (date != nullptr) (void)dbf::WriteDate(*date, record, {2015 + int(i / 20000), 1 + int(i / 1700 % 12), 1 + int(i % 28)});
    if (key != nullptr) {
      char text[8];
      std::snprintf(text, sizeof text, "%02u", unsigned(i % 100));
      dbf::PutFieldBytes(*key, record, text);
    }
    if (kind != nullptr) dbf::PutFieldBytes(*kind, record, "H");
    uint32_t number = 0;
    if (!table->AppendRecord(record, number).ok()) std::abort();
  }
}

// A home folder with the product's tables installed and filled, the current folder; the
// settings prepared as the program prepares them.
void PrepareHome() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  const auto data = funds_bench::InstallHome("fondofijo-main-");
  Fill(data, "FondFMov", 200'000);
  Fill(data, "FondFijo", 3'000);
  Fill(data, "Concepto", 300);
  funds_bench::Reindex();
}

void BM_UseDataBases(benchmark::State& state) {
  PrepareHome();
  auto window = std::make_shared<TFondoFijoMain>();
  window->New();  // opens the tables once, as the start does
  for (auto _ : state) {
    state.PauseTiming();
    VCLOSEDATABASES();
    AppData().Set("oDBF", xbase::Value::NewArray());
    state.ResumeTiming();
    window->UseDataBases();
  }
  state.counters["tables"] = double(AppData().Get("oDBF").array().size());
  window->Close(true);
}
BENCHMARK(BM_UseDataBases)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
