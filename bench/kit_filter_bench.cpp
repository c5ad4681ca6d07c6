// Speed of a dataset's filtered positions on 1,000,000 records with a filter that keeps 1 % of
// them, as a list window asks them on every refresh: the first count, the count again with
// nothing changed, the place of the last record and the jump to the last place; and the first
// GoBottom of an exclusive open. Shared and exclusive opens. The reads that reach the operating
// system are counted per file (dbf_reads, cdx_reads), with the bytes read of the table
// (dbf_bytes), and per record of the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"

namespace {

constexpr uint32_t kRecords = 1000000;
// The records the filter keeps (i % 101 == 7).
constexpr uint32_t kKept = (kRecords - 8) / 101 + 1;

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

// Movements of 50 funds, interleaved, with the tag CAJA (Caja+Folio): the tag's order jumps
// about the file. One record in 101 has the status 'C', in every fund.
const std::string& TablePath() {
  static const std::string path = [] {
    const auto folder = bench::NewFolder("fondofijo-filter-bench-");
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
      dbf::PutFieldBytes(table->fields()[3], record, i % 101 == 7 ? "C" : "A");
      uint32_t number = 0;
      if (!table->AppendRecord(record, number).ok()) std::abort();
    }
    table.reset();
    std::unique_ptr<kit::XDbfDataSet> dataset;
    kit::DbfDataSetOptions options;
    options.shared = false;
    if (!kit::XDbfDataSet::Open(os::Env::Default(), table_path, options, dataset).ok()) std::abort();
    if (!dataset->AddTag("CAJA", "Caja+Folio")) std::abort();
    if (!dataset->AddTag("IMPORTE", "Importe")) std::abort();
    static const std::filesystem::path made = folder;
    std::atexit([] { std::filesystem::remove_all(made); });
    return table_path;
  }();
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

void BM_FirstKeyCount(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dataset = OpenFiltered(state);
    StartCounting();
    state.ResumeTiming();
    if (dataset->KeyCount() != kKept) std::abort();
    state.PauseTiming();
    ReportReads(state);
    dataset.reset();
    state.ResumeTiming();
  }
}

void BM_KeyCountAgain(benchmark::State& state) {
  auto dataset = OpenFiltered(state);
  (void)dataset->KeyCount();
  StartCounting();
  for (auto _ : state) benchmark::DoNotOptimize(dataset->KeyCount());
  ReportReads(state, state.iterations());
}

void BM_KeyNoAtBottom(benchmark::State& state) {
  auto dataset = OpenFiltered(state);
  (void)dataset->KeyCount();
  dataset->GoBottom();
  StartCounting();
  for (auto _ : state) {
    if (dataset->KeyNo() != kKept) std::abort();
  }
  ReportReads(state, state.iterations());
}

void BM_KeyGotoLast(benchmark::State& state) {
  auto dataset = OpenFiltered(state);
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

void Modes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("exclusive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_FirstKeyCount)->Apply(Modes);
BENCHMARK(BM_KeyCountAgain)->Apply(Modes);
BENCHMARK(BM_KeyNoAtBottom)->Apply(Modes);
BENCHMARK(BM_KeyGotoLast)->Apply(Modes);
BENCHMARK(BM_FirstGoBottom)->Apply(Modes);

}  // namespace
