// Speed of the dataset over a shared DBF/CDX table: walking the current order under a filter,
// seeking keys and counting the records a filter lets through, as list windows do on every
// refresh.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/value.h"

namespace {

constexpr uint32_t kRecords = 20000;

// A movements table of kRecords records in 50 funds, with the tag CAJA (Caja+Folio).
const std::string& TablePath() {
  static const std::string path = [] {
    const auto folder = bench::NewFolder("fondofijo-bench-");
    const std::string table_path = (folder / "movs.dbf").string();
    const std::vector<dbf::FieldSpec> fields = {
        {"CAJA", dbf::FieldType::kCharacter, 4, 0},
        {"FOLIO", dbf::FieldType::kCharacter, 8, 0},
        {"IMPORTE", dbf::FieldType::kNumeric, 12, 2},
        {"STATUS", dbf::FieldType::kCharacter, 1, 0},
    };
    std::unique_ptr<dbf::Table> table = bench::CreateForFilling(table_path, fields);
    std::string record = dbf::BlankRecord(table->header());
    char caja[8];
    char folio[16];
    for (uint32_t i = 0; i < kRecords; ++i) {
      std::snprintf(caja, sizeof caja, "%04u", i % 50);
      std::snprintf(folio, sizeof folio, "%08u", i);
      dbf::PutFieldBytes(table->fields()[0], record, caja);
      dbf::PutFieldBytes(table->fields()[1], record, folio);
      (void)dbf::WriteNumber(table->fields()[2], record, (i % 1000) * 1.5);
      dbf::PutFieldBytes(table->fields()[3], record, i % 10 == 0 ? "C" : "A");
      uint32_t number = 0;
      if (!table->AppendRecord(record, number).ok()) std::abort();
    }
    table.reset();
    std::unique_ptr<kit::XDbfDataSet> dataset;
    kit::DbfDataSetOptions options;
    options.shared = false;
    if (!kit::XDbfDataSet::Open(os::Env::Default(), table_path, options, dataset).ok()) std::abort();
    if (!dataset->AddTag("CAJA", "Caja+Folio")) std::abort();
    return table_path;
  }();
  return path;
}

std::unique_ptr<kit::XDbfDataSet> OpenDataSet() {
  std::unique_ptr<kit::XDbfDataSet> dataset;
  if (!kit::XDbfDataSet::Open(os::Env::Default(), TablePath(), {}, dataset).ok()) std::abort();
  return dataset;
}

// One fund's active movements, walked in the order of the tag.
void BM_WalkScopeAndFilter(benchmark::State& state) {
  auto dataset = OpenDataSet();
  dataset->SetScope(xbase::Value::Text("0007"));
  if (!dataset->SetFilter("Status == 'A' .AND. Importe > 100")) std::abort();
  for (auto _ : state) {
    int64_t seen = 0;
    for (dataset->GoTop(); !dataset->Eof(); dataset->Skip()) ++seen;
    benchmark::DoNotOptimize(seen);
  }
}
BENCHMARK(BM_WalkScopeAndFilter);

void BM_SeekKey(benchmark::State& state) {
  auto dataset = OpenDataSet();
  uint32_t i = 0;
  char key[16];
  for (auto _ : state) {
    std::snprintf(key, sizeof key, "%04u%08u", i % 50, i);
    benchmark::DoNotOptimize(dataset->Seek(xbase::Value::Text(key)));
    i = (i * 7919 + 13) % kRecords;
  }
}
BENCHMARK(BM_SeekKey);

// The record count a list window shows under a filter over the whole table.
void BM_KeyCountUnderFilter(benchmark::State& state) {
  auto dataset = OpenDataSet();
  if (!dataset->SetFilter("Status == 'C'")) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(dataset->KeyCount());
}
BENCHMARK(BM_KeyCountUnderFilter)->Unit(benchmark::kMillisecond);

}  // namespace
