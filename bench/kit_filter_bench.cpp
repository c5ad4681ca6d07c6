// Speed of a dataset's filtered positions on 1,000,000 records with a filter that keeps 1 % of
// them, as a list window asks them on every refresh: the first count, the count again with
// nothing changed, the place of the last record and the jump to the last place; the first
// GoBottom of an exclusive open; the first count with the filter judged by the evaluator; and the
// same under the filter bar of a grid ordered by date. Shared and exclusive opens. The reads that
// reach the operating system are counted per file (dbf_reads, cdx_reads), with the bytes read of
// the table (dbf_bytes), and per record of the table.
//
// The first count of a shared open, status filter, is also measured against its floor in rounds
// that alternate the two (filtered_count_floor.h: the tag's leaves walked and the records read
// a megabyte at a time in record order, each tested on its byte, with none of the engine's
// code); the counters give the medians and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench_median.h"
#include "bench_tables.h"
#include "filtered_count_floor.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/value.h"

namespace {

constexpr uint32_t kRecords = 1000000;
// The records the filter keeps (i % 101 == 0).
constexpr uint32_t kKept = (kRecords - 1) / 101 + 1;

// Counts the reads each open file makes of the operating system.
struct ReadCounts {
  uint64_t dbf = 0;
  uint64_t cdx = 0;
  uint64_t dbf_bytes = 0;
};

ReadCounts& Counts() {
  static ReadCounts counts;
  return counts;
}

class CountingFile final : public os::FileWrapper {
 public:
  CountingFile(std::unique_ptr<os::File> file, uint64_t& counter, uint64_t* bytes)
      : FileWrapper(std::move(file)), counter_(counter), bytes_(bytes) {}
  os::Status ReadAt(uint64_t offset, std::span<std::byte> buffer) override {
    Count(buffer.size());
    return FileWrapper::ReadAt(offset, buffer);
  }
  os::Status ReadSomeAt(uint64_t offset, std::span<std::byte> buffer, size_t& bytes_read) override {
    Count(buffer.size());
    return FileWrapper::ReadSomeAt(offset, buffer, bytes_read);
  }

 private:
  void Count(size_t size) {
    ++counter_;
    if (bytes_ != nullptr) *bytes_ += size;
  }
  uint64_t& counter_;
  uint64_t* bytes_;
};

class CountingEnv final : public os::EnvWrapper {
 public:
  CountingEnv() : EnvWrapper(os::Env::Default()) {}
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options, std::unique_ptr<os::File>& file) override {
    os::Status status = EnvWrapper::OpenFile(path, options, file);
    if (!status.ok()) return status;
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".dbf") file = std::make_unique<CountingFile>(std::move(file), Counts().dbf, &Counts().dbf_bytes);
    if (extension == ".cdx") file = std::make_unique<CountingFile>(std::move(file), Counts().cdx, nullptr);
    return status;
  }
};

CountingEnv& Env() {
  static CountingEnv env;
  return env;
}

// The funds' movements, one in 101 closed, with the tags IMPORTE (the bare amount) and FECHA
// (as a grid sorts a date column).
const std::string& TablePath() {
  static const std::string path = bench::MakeFundMovements(
      {"fondofijo-filter-bench-", kRecords, 101, {{"IMPORTE", "Importe"}, {"FECHA", "Dtos( FECHA )"}}});
  return path;
}

// The dataset in the order `tag` under the filter, shared (range 0) or exclusive (range 1).
std::unique_ptr<kit::XDbfDataSet> OpenFiltered(const benchmark::State& state, const char* tag = "CAJA") {
  std::unique_ptr<kit::XDbfDataSet> dataset;
  kit::DbfDataSetOptions options;
  options.shared = state.range(0) == 0;
  if (!kit::XDbfDataSet::Open(&Env(), TablePath(), options, dataset).ok()) std::abort();
  dataset->OrdSetFocus(std::string_view(tag));
  if (!dataset->SetFilter("Status == 'C'")) std::abort();
  return dataset;
}

void StartCounting() { Counts() = {}; }

// The reads since StartCounting, per call when `calls` calls made them.
void ReportReads(benchmark::State& state, uint64_t calls = 1) {
  state.counters["dbf_reads"] = double(Counts().dbf) / double(calls);
  state.counters["cdx_reads"] = double(Counts().cdx) / double(calls);
  state.counters["dbf_bytes"] = double(Counts().dbf_bytes) / double(calls);
  state.counters["reads_per_record"] = double(Counts().dbf + Counts().cdx) / double(calls) / kRecords;
}

// A filtered dataset to measure: how it is opened, and the records it keeps.
struct Filtered {
  std::unique_ptr<kit::XDbfDataSet> (*open)(const benchmark::State& state);
  uint64_t (*kept)();
};

void BM_FirstKeyCount(benchmark::State& state, Filtered filtered) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dataset = filtered.open(state);
    StartCounting();
    state.ResumeTiming();
    if (dataset->KeyCount() != filtered.kept()) std::abort();
    state.PauseTiming();
    ReportReads(state);
    dataset.reset();
    state.ResumeTiming();
  }
}

void BM_KeyCountAgain(benchmark::State& state, Filtered filtered) {
  auto dataset = filtered.open(state);
  (void)dataset->KeyCount();
  StartCounting();
  for (auto _ : state) benchmark::DoNotOptimize(dataset->KeyCount());
  ReportReads(state, state.iterations());
}

void BM_KeyNoAtBottom(benchmark::State& state, Filtered filtered) {
  auto dataset = filtered.open(state);
  (void)dataset->KeyCount();
  dataset->GoBottom();
  StartCounting();
  for (auto _ : state) {
    if (dataset->KeyNo() != filtered.kept()) std::abort();
  }
  ReportReads(state, state.iterations());
}

void BM_KeyGotoLast(benchmark::State& state, Filtered filtered) {
  auto dataset = filtered.open(state);
  const uint64_t last = dataset->KeyCount();
  StartCounting();
  for (auto _ : state) {
    if (!dataset->KeyGoto(last)) std::abort();
  }
  ReportReads(state, state.iterations());
}

// The first GoBottom after opening, in the order of the tag IMPORTE: equal amounts lie 1,000
// records apart, so the hundred-odd entries it passes on its way to the last visible record
// lie in as many places of the file.
void BM_FirstGoBottom(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dataset = OpenFiltered(state, "IMPORTE");
    StartCounting();
    state.ResumeTiming();
    dataset->GoBottom();
    state.PauseTiming();
    if (dataset->Eof()) std::abort();
    ReportReads(state);
    dataset.reset();
    state.ResumeTiming();
  }
}

// The status filter in the order CAJA.
std::unique_ptr<kit::XDbfDataSet> OpenStatus(const benchmark::State& state) { return OpenFiltered(state); }

uint64_t StatusKept() { return kKept; }

// The same filter in words the compiled readers do not know: the evaluator judges it.
std::unique_ptr<kit::XDbfDataSet> OpenEvaluated(const benchmark::State& state) {
  auto dataset = OpenFiltered(state);
  if (!dataset->SetFilter("AllTrim(Status) == 'C'")) std::abort();
  return dataset;
}

// The filter bar of a grid ordered by its date column: ">=" the day that starts the last tenth
// of the movements typed on FECHA, and "77" (contained) on FOLIO, as the bar builds them. The
// date stands as the scope of the tag FECHA, the contains test as the filter over it.
constexpr uint32_t kBarFrom = kRecords / 10 * 9;

const std::string& BarDay() {
  static const std::string day = xbase::DateToKey(bench::MovementDay(kBarFrom));
  return day;
}

std::string BarFilter() { return "('77' $ Upper(FOLIO)) .AND. FECHA >= StoD(\"" + BarDay() + "\")"; }

uint64_t BarKept() {
  static const uint64_t kept = [] {
    uint64_t count = 0;
    char folio[16];
    for (uint32_t i = kBarFrom; i < kRecords; ++i) {
      std::snprintf(folio, sizeof folio, "%08u", i);
      if (std::string_view(folio).find("77") != std::string_view::npos) ++count;
    }
    return count;
  }();
  return kept;
}

// The bar's filter in the order FECHA as the bar sets it: the date a scope, the rest a filter.
std::unique_ptr<kit::XDbfDataSet> OpenBar(const benchmark::State& state) {
  auto dataset = OpenFiltered(state, "FECHA");
  if (!dataset->SetFilterScope(BarFilter(), "('77' $ Upper(FOLIO))", xbase::Value::Text(BarDay()), xbase::Value()) ||
      !dataset->filter_scoped()) {
    std::abort();
  }
  return dataset;
}

// The same with the date range a filter too: a count walks the whole order.
std::unique_ptr<kit::XDbfDataSet> OpenBarUnscoped(const benchmark::State& state) {
  auto dataset = OpenFiltered(state, "FECHA");
  if (!dataset->SetFilter(BarFilter())) std::abort();
  return dataset;
}

void BM_SharedFirstKeyCountAgainstFloor(benchmark::State& state) {
  // The index file beside the table, and where its tag CAJA's header lies (found once, as an
  // open finds it).
  const std::string index_path = TablePath().substr(0, TablePath().size() - 3) + "cdx";
  const int index = ::open(index_path.c_str(), O_RDONLY);
  if (index < 0) std::abort();
  const uint32_t tag_header = bench::FindFloorTag(index, "CAJA");
  ::close(index);
  std::vector<double> counts, floors;
  for (auto _ : state) {
    auto dataset = OpenFiltered(state);
    const auto start = std::chrono::steady_clock::now();
    if (dataset->KeyCount() != kKept) std::abort();
    counts.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    dataset.reset();
    uint64_t kept = 0;
    floors.push_back(bench::MeasureFilteredCountFloor(TablePath(), index_path, tag_header, "STATUS", 'C', kept));
    if (kept != kKept) std::abort();
  }
  state.counters["count_ms"] = bench::Median(counts);
  state.counters["floor_ms"] = bench::Median(floors);
  state.counters["ratio"] = bench::Median(counts) / bench::Median(floors);
}

constexpr Filtered kStatus{OpenStatus, StatusKept};
constexpr Filtered kEvaluated{OpenEvaluated, StatusKept};
constexpr Filtered kBar{OpenBar, BarKept};
constexpr Filtered kBarUnscoped{OpenBarUnscoped, BarKept};

void Modes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("exclusive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_SharedFirstKeyCountAgainstFloor)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_FirstKeyCount, status, kStatus)->Apply(Modes);
BENCHMARK_CAPTURE(BM_KeyCountAgain, status, kStatus)->Apply(Modes);
BENCHMARK_CAPTURE(BM_KeyNoAtBottom, status, kStatus)->Apply(Modes);
BENCHMARK_CAPTURE(BM_KeyGotoLast, status, kStatus)->Apply(Modes);
BENCHMARK(BM_FirstGoBottom)->Apply(Modes);
BENCHMARK_CAPTURE(BM_FirstKeyCount, evaluated, kEvaluated)->Apply(Modes);
BENCHMARK_CAPTURE(BM_FirstKeyCount, bar, kBar)->Apply(Modes);
BENCHMARK_CAPTURE(BM_FirstKeyCount, bar_unscoped, kBarUnscoped)->Apply(Modes);
BENCHMARK_CAPTURE(BM_KeyCountAgain, bar, kBar)->Apply(Modes);
BENCHMARK_CAPTURE(BM_KeyNoAtBottom, bar, kBar)->Apply(Modes);
BENCHMARK_CAPTURE(BM_KeyGotoLast, bar, kBar)->Apply(Modes);

}  // namespace
