// The main of every benchmark program. The run gets a temporary folder of its own (TMPDIR points
// into it while the benchmarks run), so that whatever a benchmark leaves there goes with the
// run. After the benchmarks, what the program made is ended while Qt still stands, as the
// product's own main ends it: first what the benchmarks hand back (bench_end.h), then the
// windows still open, the application's settings object, the printer and the application
// object. The debug output stays off unless FONDOFIJO_DEBUG asks for it, as in the program. The
// program answers 0 only when every benchmark ran without an error and the run's
// folder was removed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "bench_end.h"

#include "platform/kit/app/x_app_data.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/print/print_classes.h"
#include "platform/os/debug_output.h"

namespace {

std::vector<std::function<void()>>& EndSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

// Fails the run when a benchmark reports an error (SkipWithError).
class ErrorCountingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

std::filesystem::path MakeRunFolder() {
  std::random_device random;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fondofijo-bench-run-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder;
}

void EndWhatTheProgramMade() {
  for (const auto& step : EndSteps()) step();
  EndSteps().clear();
  kit::XAppData::Release();
  if (qApp != nullptr) {
    // The event loop's end releases the windows still open and the objects left for deletion.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  kit::ResetPrinter();
  kit::ResetApplication();
}

}  // namespace

void bench::AtEndOfRun(std::function<void()> step) { EndSteps().push_back(std::move(step)); }

int main(int argc, char** argv) {
  const std::filesystem::path start_folder = std::filesystem::current_path();
  const std::filesystem::path run_folder = MakeRunFolder();
  const std::string outer = std::filesystem::temp_directory_path().string();
  setenv("TMPDIR", run_folder.c_str(), 1);
  os::SetDebugToStandardError(std::getenv("FONDOFIJO_DEBUG") != nullptr);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorCountingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  EndWhatTheProgramMade();
  // Some benchmarks work from a folder of their own inside the run's.
  std::filesystem::current_path(start_folder);
  setenv("TMPDIR", outer.c_str(), 1);
  std::error_code error;
  std::filesystem::remove_all(run_folder, error);
  if (error) std::fprintf(stderr, "no se pudo borrar %s: %s\n", run_folder.c_str(), error.message().c_str());
  return reporter.failed() || error ? 1 : 0;
}
