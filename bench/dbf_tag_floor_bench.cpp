// A tag build and an ordered walk over a million movements, each against its floor measured in the
// same run:
//
// - the build of DtoS(Fecha)+Caja+Almacen FOR !Deleted() (an exclusive open, the file closed)
//   against a bare program doing the same work on as many threads (tag_build_floor.h): the table
//   read in the engine's blocks, the key's twelve stored bytes taken from each record kept and
//   sorted on the engine's threads, and the tag's leaf and interior pages written to a new file;
// - a key-only ordered skip of the whole tag in an exclusive open (GoTop, then Skip(1) to the
//   end, no record read), the first after the open and once more, against a walk of the same
//   leaf pages' keys, already in memory, each key written out in full with its record number.
//
// The build's figures are the medians of rounds that alternate the build and its floor; the
// walk's, the best of its iterations. The counters print milliseconds, the threads, and the ratio
// of the engine's time to its floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_median.h"
#include "bench_movements.h"
#include "bench_tables.h"
#include "tag_build_floor.h"
#include "platform/dbf/cdx_format.h"
#include "platform/dbf/entry_sorter.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;
constexpr size_t kKeyLength = 12;  // DtoS(Fecha)+Caja+Almacen
const dbf::TagDefinition kTag{"FECHA", "DtoS(Fecha)+Caja+Almacen", "!Deleted()"};

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Movements {
  Movements() : folder(bench::NewFolder("fondofijo-tagfloor-")), path((folder / "movs.dbf").string()) {
    auto table = bench::CreateForFilling(path, bench::kMovementFields);
    bench::AppendMovements(*table, kRecords);
  }
  ~Movements() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  std::string index_path() const { return (folder / "movs.cdx").string(); }

  std::filesystem::path folder;
  std::string path;
};

const Movements& Table() {
  static const Movements movements;
  return movements;
}

std::unique_ptr<dbf::IndexedTable> OpenExclusive(bool production_index) {
  dbf::IndexedOpenOptions options;
  options.table.mode = dbf::OpenMode::kExclusive;
  options.production_index = production_index;
  std::unique_ptr<dbf::IndexedTable> table;
  if (!dbf::IndexedTable::Open(os::Env::Default(), Table().path, options, table).ok()) std::abort();
  return table;
}

// Builds the tag in a new index file, the file closed at the end; answers the milliseconds.
double BuildTag() {
  std::filesystem::remove(Table().index_path());
  auto table = OpenExclusive(false);
  const auto start = Clock::now();
  if (!table->AddTag(kTag).ok()) std::abort();
  table.reset();
  return MillisecondsSince(start);
}

// The tag's leaf pages in key order, read from the file as it lies: down the first children
// from the root, then along the right siblings.
std::vector<unsigned char> LeafPages() {
  std::ifstream in(Table().index_path(), std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto page = [&](uint32_t offset) {
    if (offset == dbf::cdx::kNoPage || offset + dbf::cdx::kPageSize > file.size()) std::abort();
    dbf::cdx::Page bytes;
    std::memcpy(bytes.data(), file.data() + offset, bytes.size());
    return bytes;
  };
  // The first tag's header follows the file header and the directory's leaf.
  const uint32_t header = dbf::cdx::kHeaderSize + dbf::cdx::kPageSize;
  uint32_t offset = dbf::cdx::GetLe32(file.data() + header);
  dbf::cdx::Node node;
  for (;;) {
    if (!dbf::cdx::DecodeNode(page(offset), offset, kKeyLength, ' ', node).empty()) std::abort();
    if (node.leaf()) break;
    offset = node.children.front();
  }
  std::vector<unsigned char> leaves;
  while (offset != dbf::cdx::kNoPage) {
    const dbf::cdx::Page bytes = page(offset);
    leaves.insert(leaves.end(), bytes.begin(), bytes.end());
    offset = dbf::cdx::GetLe32(bytes.data() + 8);
  }
  return leaves;
}

// The build and its floor by turns; the medians of the rounds.
void BM_TagBuildAgainstFloor(benchmark::State& state) {
  std::vector<double> builds, scans, sorts, writes, totals;
  for (auto _ : state) {
    builds.push_back(BuildTag());
    const bench::TagBuildFloorTimes floor = bench::MeasureTagBuildFloor<kKeyLength>(
        Table().path, {"FECHA", "CAJA", "ALMACEN"}, dbf::BuildThreads(), (Table().folder / "floor.tmp").string());
    scans.push_back(floor.scan);
    sorts.push_back(floor.sort);
    writes.push_back(floor.write);
    totals.push_back(floor.total());
  }
  const double build = bench::Median(builds), floor = bench::Median(totals);
  state.counters["build_ms"] = build;
  state.counters["floor_ms"] = floor;
  state.counters["scan_ms"] = bench::Median(scans);
  state.counters["sort_ms"] = bench::Median(sorts);
  state.counters["write_ms"] = bench::Median(writes);
  state.counters["threads"] = double(dbf::BuildThreads());
  state.counters["ratio"] = build / floor;
}
BENCHMARK(BM_TagBuildAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(7);

// Walks the leaves' keys in memory: every key written out in full, with its record number.
double WalkLeaves(const std::vector<unsigned char>& leaves, uint64_t& keys, uint64_t& sum) {
  const auto start = Clock::now();
  unsigned char key[kKeyLength];
  for (size_t at = 0; at < leaves.size(); at += dbf::cdx::kPageSize) {
    const unsigned char* page = leaves.data() + at;
    const size_t count = size_t(page[2] | page[3] << 8);
    const int record_bits = page[20], duplicate_bits = page[21], entry_bytes = page[23];
    const uint64_t record_mask = dbf::cdx::GetLe32(page + 14);
    const uint64_t count_mask = page[18];
    const unsigned char* entry = page + 24;
    size_t key_end = dbf::cdx::kPageSize;
    for (size_t i = 0; i < count; ++i, entry += entry_bytes) {
      uint64_t field = 0;
      std::memcpy(&field, entry, size_t(entry_bytes));
      const uint32_t record = uint32_t(field & record_mask);
      const size_t duplicate = size_t(field >> record_bits & count_mask);
      const size_t trailing = size_t(field >> (record_bits + duplicate_bits) & count_mask);
      const size_t stored = kKeyLength - duplicate - trailing;
      key_end -= stored;
      std::memcpy(key + duplicate, page + key_end, stored);
      std::memset(key + kKeyLength - trailing, ' ', trailing);
      sum += record + key[kKeyLength - 1];
      ++keys;
    }
  }
  return MillisecondsSince(start);
}

// Skips the whole tag, keys only; answers the milliseconds and counts the keys.
double SkipAll(dbf::CdxTag& tag, uint64_t& keys) {
  keys = 0;
  const auto start = Clock::now();
  if (!tag.GoTop().ok()) std::abort();
  while (!tag.eof()) {
    ++keys;
    if (!tag.Skip(1).ok()) std::abort();
  }
  return MillisecondsSince(start);
}

// The first walk after the open (nothing decoded yet, the file's pages read from the system's
// cache), and the same walk again in that open, each against the floor.
void BM_KeyOnlySkipAgainstFloor(benchmark::State& state) {
  if (!std::filesystem::exists(Table().index_path())) BuildTag();
  const std::vector<unsigned char> leaves = LeafPages();
  double best_first = 1e300, best_again = 1e300, best_floor = 1e300;
  uint64_t skipped = 0, walked = 0;
  for (auto _ : state) {
    auto table = OpenExclusive(true);
    dbf::CdxTag& tag = table->index()->tag(0);
    best_first = std::min(best_first, SkipAll(tag, skipped));
    best_again = std::min(best_again, SkipAll(tag, skipped));
    uint64_t sum = 0;
    walked = 0;
    best_floor = std::min(best_floor, WalkLeaves(leaves, walked, sum));
    benchmark::DoNotOptimize(sum);
  }
  if (skipped != walked) std::abort();
  state.counters["keys"] = double(skipped);
  state.counters["skip_ms"] = best_first;
  state.counters["again_ms"] = best_again;
  state.counters["floor_ms"] = best_floor;
  state.counters["ratio"] = best_first / best_floor;
  state.counters["again_ratio"] = best_again / best_floor;
}
BENCHMARK(BM_KeyOnlySkipAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
