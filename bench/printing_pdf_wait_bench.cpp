// The cost of waiting for a PDF print queue that never writes its file: ten seconds of waiting
// (events running, the folder watched, a look once a second) should cost the processor next to
// nothing. The benchmark reports the wall time (about ten seconds) and the processor time of the
// wait (expected well under 50 ms; on a virtual machine each wake-up alone costs a fraction of a
// millisecond, so a look every 100 ms could not stay under it).

#include <chrono>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "offscreen_app.h"
#include "printing/pdf_wait.h"

namespace {

void BM_WaitForAPdfThatNeverComes(benchmark::State& state) {
  bench::App();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "fondofijo-pdf-wait-bench";
  std::filesystem::create_directories(folder);
  const printing::PdfArrival arrival{folder / "Nunca.PDF", {}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(printing::WaitForPdf(arrival, std::chrono::seconds(state.range(0))));
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WaitForAPdfThatNeverComes)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

