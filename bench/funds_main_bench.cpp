// Speed of the main window's table opening at start (UseDataBases, no installation) over 200,000
// movements, 3,000 fund headers and 300 concepts: each table opened shared with its index,
// added to the settings, the progress written into the splash, the company fields read.
// Offscreen.

#include <benchmark/benchmark.h>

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
#include "platform/kit/x_application.h"
#include "screen/mkreindex.h"
#include "screen/vdbuse.h"

namespace {

using bench::App;

const dbf::Field* FieldNamed(const dbf::Table& table, const std::string& name) {
  for (const dbf::Field& field : table.fields()) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Appends `count` records to the table `file` of the data folder; dates run forward, keys count.
void Fill(const std::filesystem::path& folder, const std::string& file, uint32_t count) {
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), (folder / (file + ".dbf")).string(), {dbf::OpenMode::kExclusive, false}, table)
           .ok()) {
    std::abort();
  }
  std::string record = dbf::BlankRecord(table->header());
  const dbf::Field* date = FieldNamed(*table, "FECHA");
  const dbf::Field* key = FieldNamed(*table, "CLAVE");
  const dbf::Field* kind = FieldNamed(*table, "TIPO");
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
  App();
  std::random_device random;
  const auto home = std::filesystem::temp_directory_path() / ("fondofijo-main-" + std::to_string(random()));
  std::filesystem::create_directories(home);
  std::filesystem::current_path(home);
  funds::RegisterSystemFunctions();
  if (!funds::PrepareToolSettings().empty()) std::abort();
  std::ifstream in(FONDO_SOURCE_DIR "/share/Instalar.Velko", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  admin::Dictionary dictionary;
  int bad_line = 0;
  if (!admin::ParseDictionary(bytes, admin::WidthsFromSettings(), dictionary, bad_line)) std::abort();
  const auto data = home / "Datos";
  admin::InstallHooks hooks;
  hooks.log = [](std::string_view) {};
  hooks.process_events = [] {};
  const admin::InstallOutcome outcome =
      admin::InstallTables(dictionary, data.string(), CARGAINDICES(), os::Env::Default(), hooks);
  if (!outcome.complete()) std::abort();
  Fill(data, "FondFMov", 200'000);
  Fill(data, "FondFijo", 3'000);
  Fill(data, "Concepto", 300);
  auto source = CDX_DATASOURCE();
  const xbase::Value declarations = CARGAINDICES();
  for (const xbase::Value& declaration : declarations.array()) {
    MKREINDEX(dynamic_cast<const vIndex&>(declaration.object()), source);
  }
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
