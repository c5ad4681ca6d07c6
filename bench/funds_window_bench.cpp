// Speed of the fund window over a day of 100,000 movements among other days, months and years
// (about 176,000 movements in all): opening the window up to its first page of rows on screen,
// switching its tabs, and the period work underneath (the row of tabs, one seek per day, month
// and year looked at; a tab's scope, key count from the index and first rows; a period's
// totals). Offscreen.

#include <benchmark/benchmark.h>

#include "funds_bench_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include <QApplication>

#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds/fund_period.h"
#include "funds/startup.h"
#include "funds/tfondosfijos.h"
#include "helpers/vappdata.h"
#include "helpers/vindex.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/xbase/dates.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "screen/forms/ttabctrl.h"

namespace {

using xbase::Value;

constexpr int kYear = 2026, kMonth = 3, kDay = 15;
constexpr uint32_t kPeriodMovements = 100'000;

// Appends `count` movements dated `date` to `table` (FondFMov).
void AddMovements(dbf::Table& table, xbase::Date date, uint32_t count) {
  std::string record = funds_bench::MovementRecord(table, date);
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "MOVTO"), record, "I");
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "CONCEPTO"), record, "01");
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "MONTO"), record, "      100.00");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t number = 0;
    if (!table.AppendRecord(record, number).ok()) std::abort();
  }
}

// A home folder with the product's tables installed and the movements written, the current
// folder; the settings prepared as the program prepares them, daily periods, the working date
// 15 March 2026, and the data source AppData:oDataSource.
void PrepareHome() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  const auto data = funds_bench::InstallHome("fondofijo-window-");
  {
    std::unique_ptr<dbf::Table> table = funds_bench::OpenExclusive(data, "FondFMov");
    for (int day = 1; day < kDay; ++day) AddMovements(*table, xbase::MakeDate(kYear, kMonth, day), 2'000);
    AddMovements(*table, xbase::MakeDate(kYear, kMonth, kDay), kPeriodMovements);
    for (int month = 1; month < kMonth; ++month) AddMovements(*table, xbase::MakeDate(kYear, month, 10), 5'000);
    for (int year = kYear - 3; year < kYear; ++year) AddMovements(*table, xbase::MakeDate(year, 6, 1), 12'000);
  }
  funds_bench::ShareTables(xbase::MakeDate(kYear, kMonth, kDay));
}

std::shared_ptr<TDBFDataSet> OpenTable(const std::string& name) {
  auto table = VDBUSE(nullptr, name, true, nullptr, true);
  if (!table) std::abort();
  return table;
}

void BM_PeriodTabs(benchmark::State& state) {
  PrepareHome();
  auto movements = OpenTable("FondFMov");
  size_t tabs = 0;
  for (auto _ : state) {
    tabs = funds::PeriodTabs(xbase::MakeDate(kYear, kMonth, kDay), false, [&](const std::string& key) {
             return funds::MovementsExist(*movements, key);
           }).size();
  }
  state.counters["tabs"] = double(tabs);
}
BENCHMARK(BM_PeriodTabs)->Unit(benchmark::kMillisecond);

// A tab shown as the window shows it: scope on the tag Fecha, the first row, the key count and
// position of the record panel, thirty rows read, and the period's totals.
void BM_ShowPeriodTab(benchmark::State& state) {
  PrepareHome();
  auto movements = OpenTable("FondFMov");
  auto headers = OpenTable("FondFijo");
  const std::string keys[] = {"20260315", "202602", "2026", "20260314"};
  uint64_t shown = 0;
  size_t next = 0;
  for (auto _ : state) {
    const std::string& key = keys[next++ % std::size(keys)];
    movements->ClearScope(false);
    movements->OrdSetFocus(Value::Text("Fecha"), {}, true, false);
    movements->SetScope(Value::Text(key), Value::Text(key));
    kit::XDbfDataSet& engine = movements->engine();
    engine.GoTop();
    shown = engine.KeyCount();
    benchmark::DoNotOptimize(engine.KeyNo());
    for (int row = 0; row < 30 && !engine.Eof(); ++row) {
      benchmark::DoNotOptimize(engine.FieldGet("MONTO"));
      engine.Skip(1);
    }
    benchmark::DoNotOptimize(funds::ReadPeriodHeader(*headers, xbase::MakeDate(kYear, kMonth, kDay)));
  }
  state.counters["rows"] = double(shown);
}
BENCHMARK(BM_ShowPeriodTab)->Unit(benchmark::kMillisecond);

// The window built and shown, up to its first page of rows painted.
void BM_OpenWindow(benchmark::State& state) {
  PrepareHome();
  uint64_t shown = 0;
  for (auto _ : state) {
    auto window = TFondosFijos::OpenWindow();
    if (!window) std::abort();
    window->Show();
    QApplication::processEvents();
    shown = window->oDataSet->engine().KeyCount();
    state.PauseTiming();
    window->Close(true);
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(shown);
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// Each tab in turn, the grid painted: "Hoy" (100,000 rows), the earlier days, months and years.
void BM_SwitchTab(benchmark::State& state) {
  PrepareHome();
  auto window = TFondosFijos::OpenWindow();
  if (!window) std::abort();
  window->Show();
  QApplication::processEvents();
  const int tabs = window->oTabIndexs->count();
  int next = 0;
  for (auto _ : state) {
    const int index = next++ % tabs + 1;
    window->TabIndexsChange(window->oTabIndexs.get(), index, 0);
    QApplication::processEvents();
  }
  state.counters["tabs"] = double(tabs);
  window->Close(true);
}
BENCHMARK(BM_SwitchTab)->Unit(benchmark::kMillisecond);

}  // namespace
