// Times the report from an array grid of 100,000 rows and 6 columns: the column building (whose
// measuring pass reads every row of every column) apart, and the whole run from Create to the
// recorded pages of the printer's preview.

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "offscreen_app.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_preview_dc.h"
#include "reports/tarrayreport.h"
#include "reports/tprinter.h"
#include "screen/grids/tarraybrowse.h"

namespace {

using xbase::Value;

constexpr int kArrayRows = 100000;

struct ArrayGridBench {
  std::shared_ptr<kit::XForm> form;
  std::shared_ptr<TArrayBrowse> grid;
};

// Built once, on the first call, by the static's initializer. Both benchmarks call this before
// their timed loop, so making the 100,000 rows is never timed. The form is kept beside the grid
// because the grid is created on it.
ArrayGridBench& GridOf100000Rows() {
  static ArrayGridBench bench = [] {
    ArrayGridBench made;
    made.form = std::make_shared<kit::XForm>();
    made.form->New();
    made.grid = kit::CreateControl<TArrayBrowse>(*made.form);
    XArrayBrowse::Rows rows;
    rows.reserve(kArrayRows);
    for (int index = 0; index < kArrayRows; ++index) {
      // A worked row, index 8334: month "2026-2" (8334 / 8334 + 1), concept "CONCEPTO 17" ((8334 /
      // 500) % 20 + 1), date "19/01/2026" (8334 % 28 = 18, plus 1), reference "REF-8334", amounts
      // 83.34 and 83.38 (58338 % 50000 = 8338, over 100).
      rows.push_back({Value::Text("2026-" + std::to_string(index / 8334 + 1)),
                      Value::Text("CONCEPTO " + std::to_string((index / 500) % 20 + 1)),
                      Value::Text(std::to_string(index % 28 + 1) + "/01/2026"), Value::Text("REF-" + std::to_string(index)),
                      Value::Number(double(index % 100000) / 100, 2), Value::Number(double((index * 7) % 50000) / 100, 2)});
    }
    made.grid->SetArray(std::move(rows), {QStringLiteral("Mes"), QStringLiteral("Concepto"), QStringLiteral("Fecha"),
                                          QStringLiteral("Referencia"), QStringLiteral("Ingreso"), QStringLiteral("Egreso")});
    // Indexes 4 and 5 count from zero: they are Ingreso and Egreso, the two numeric columns. They
    // get an amount picture and alignment 2.
    for (int column : {4, 5}) {
      made.grid->aCols()[size_t(column)]->cPicture = QStringLiteral("9,999,999.99");
      made.grid->aCols()[size_t(column)]->nAlignment = 2;
    }
    return made;
  }();
  return bench;
}

std::shared_ptr<TArrayReport> MakeArrayReport() {
  auto report = std::make_shared<TArrayReport>();
  report->New();
  report->aTitle = Value::NewArray();
  report->aTitle.array().push_back(Value::Text("Consulta"));
  // Every report made here reads the same shared grid, so each benchmark round prints the full
  // 100,000 rows without rebuilding them.
  report->oDBBrowse = Value::FromObject(GridOf100000Rows().grid);
  report->aArrayTotals = Value::NewArray();
  // The totals 5 and 6 fall on Ingreso and Egreso if counted from one. These are the same columns
  // given a picture above at indexes 4 and 5.
  report->aArrayTotals.array().push_back(Value::Integer(5));
  report->aArrayTotals.array().push_back(Value::Integer(6));
  report->cGrandTotal = "Gran Total";
  report->lPreview = true;
  return report;
}

void BM_ArrayColumnsMeasured(benchmark::State& state) {
  bench::App();
  GridOf100000Rows();
  for (auto _ : state) {
    auto report = MakeArrayReport();
    report->Create();
    // The column count is passed to DoNotOptimize so the work of Create, which measures every row
    // of every column, stays observed.
    benchmark::DoNotOptimize(report->columns().size());
    report->End();
  }
}
BENCHMARK(BM_ArrayColumnsMeasured)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ArrayGridToRecordedPages(benchmark::State& state) {
  bench::App();
  InstallPrintClasses();
  GridOf100000Rows();
  // Pages go to the printer's recorder rather than a file. OnPreview answers false, so the preview
  // is declined and the recorded pages stay to be counted.
  auto printer = std::static_pointer_cast<TPrinter>(kit::Printer());
  printer->Set("lToPDF", Value::Logical(false));
  printer->Set("OnPreview", Value::FromBlock(xbase::MakeNativeBlock([](std::span<const Value>) { return Value::Logical(false); })));
  size_t pages = 0;
  for (auto _ : state) {
    auto report = MakeArrayReport();
    report->Create();
    if (!report->Run()) state.SkipWithError("the report did not run");
    // Zero when the printer has no preview DC. Only the last round's count reaches the counter.
    pages = printer->preview_dc() != nullptr ? printer->preview_dc()->pages().size() : 0;
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_ArrayGridToRecordedPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
