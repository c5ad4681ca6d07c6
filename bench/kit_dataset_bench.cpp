// Speed of the dataset over a shared DBF/CDX table: walking the current order under a filter,
// seeking keys and counting the records a filter lets through, as list windows do on every
// refresh.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_tables.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/value.h"

namespace {

constexpr uint32_t kRecords = 20000;

// The funds' movements, one in ten closed.
const std::string& TablePath() {
  static const std::string path = bench::MakeFundMovements({"fondofijo-bench-", kRecords, 10, {}});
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
