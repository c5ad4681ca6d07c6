// Speed of the batch paths over a million movements (FECHA D, CAJA C2, ALMACEN C2, MONTO N12,2,
// CONCEPTO C2 and a text): appending in an exclusive open, walking the date tag reading every
// record, and the tag's key count and key position in a shared open.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_movements.h"
#include "platform/dbf/cdx_cursor.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;

const std::vector<dbf::FieldSpec>& kFields = bench::kMovementFields;

std::string BenchFolder() {
  std::random_device random;
  auto folder = std::filesystem::temp_directory_path() / ("fondofijo-movements-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::unique_ptr<dbf::Table> OpenTable(const std::string& path, dbf::OpenMode mode) {
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), path, {mode, false}, table).ok()) std::abort();
  return table;
}

std::unique_ptr<dbf::IndexedTable> OpenIndexed(const std::string& path, dbf::OpenMode mode) {
  dbf::IndexedOpenOptions options;
  options.table.mode = mode;
  std::unique_ptr<dbf::IndexedTable> table;
  if (!dbf::IndexedTable::Open(os::Env::Default(), path, options, table).ok()) std::abort();
  return table;
}

using bench::AppendMovements;

void BM_AppendMovements(benchmark::State& state) {
  const auto mode = state.range(0) == 0 ? dbf::OpenMode::kShared : dbf::OpenMode::kExclusive;
  const std::string folder = BenchFolder();
  const std::string path = folder + "/movs.dbf";
  for (auto _ : state) {
    state.PauseTiming();
    if (!dbf::Table::Create(os::Env::Default(), path, kFields, {.replace_existing = true}).ok()) std::abort();
    auto table = OpenTable(path, mode);
    state.ResumeTiming();
    AppendMovements(*table, kRecords);
    table.reset();  // closing writes what is left
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendMovements)->Arg(0)->Arg(1)->ArgNames({"exclusive"})->Unit(benchmark::kMillisecond)->Iterations(1);

// A million movements with the tag FECHA (DtoS(Fecha)+Caja+Almacen for !Deleted()), removed at exit.
struct MovementsTable {
  MovementsTable() : folder(BenchFolder()), path(folder + "/movs.dbf") {
    if (!dbf::Table::Create(os::Env::Default(), path, kFields).ok()) std::abort();
    {
      auto table = OpenTable(path, dbf::OpenMode::kExclusive);
      AppendMovements(*table, kRecords);
    }
    auto table = OpenIndexed(path, dbf::OpenMode::kExclusive);
    if (!table->AddTag({"FECHA", "DtoS(Fecha)+Caja+Almacen", "!Deleted()"}).ok()) std::abort();
  }
  ~MovementsTable() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  std::string folder;
  std::string path;
};

const std::string& Movements() {
  static const MovementsTable table;
  return table.path;
}

// The ordered walk a dataset makes: every record of the tag, its fields read.
void BM_WalkTagReadingFields(benchmark::State& state) {
  const auto mode = state.range(0) == 0 ? dbf::OpenMode::kShared : dbf::OpenMode::kExclusive;
  auto table = OpenIndexed(Movements(), mode);
  const auto& fields = table->table().fields();
  auto cursor = dbf::NewTagCursor(table->index()->tag(0), table->records());
  int64_t visited = 0;
  for (auto _ : state) {
    double total = 0;
    size_t text_bytes = 0;
    int days = 0;
    for (cursor->First(); cursor->Valid(); cursor->Next()) {
      double amount = 0;
      (void)dbf::ReadNumber(fields[3], cursor->record(), amount);
      total += amount;
      dbf::CalendarDate date;
      (void)dbf::ReadDate(fields[0], cursor->record(), date);
      days += date.day;
      text_bytes += dbf::TrimmedText(fields[5], cursor->record()).size();
      ++visited;
    }
    if (!cursor->status().ok()) std::abort();
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(text_bytes);
    benchmark::DoNotOptimize(days);
  }
  state.SetItemsProcessed(visited);
}
BENCHMARK(BM_WalkTagReadingFields)
    ->Arg(0)->Arg(1)->ArgNames({"exclusive"})->Unit(benchmark::kMillisecond)->Iterations(3);

// The grid's row count: every key of the tag, in a shared open.
void BM_KeyCountShared(benchmark::State& state) {
  auto table = OpenIndexed(Movements(), dbf::OpenMode::kShared);
  dbf::CdxTag& tag = table->index()->tag(0);
  for (auto _ : state) {
    uint64_t count = 0;
    if (!tag.KeyCount(count).ok()) std::abort();
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_KeyCountShared)->Unit(benchmark::kMillisecond);

// The grid's scroll position at the last key, and going back to it by its number.
void BM_KeyPositionShared(benchmark::State& state) {
  auto table = OpenIndexed(Movements(), dbf::OpenMode::kShared);
  dbf::CdxTag& tag = table->index()->tag(0);
  for (auto _ : state) {
    if (!tag.GoBottom().ok()) std::abort();
    uint64_t number = 0;
    if (!tag.KeyNumber(number).ok()) std::abort();
    if (!tag.GoToKeyNumber(number).ok() || tag.eof()) std::abort();
    benchmark::DoNotOptimize(number);
  }
}
BENCHMARK(BM_KeyPositionShared)->Unit(benchmark::kMillisecond);

}  // namespace
