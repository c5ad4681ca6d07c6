// Times the column report over 100,000 generated rows (6 columns, 2 groups, page totals): the
// rows laid out into recorded pages for a preview, those pages written to a PDF file (with the
// writer's share per page, to set beside the printer benchmark's), and the whole run to PDF at
// 100,000 and 1,000,000 rows, where each page goes into the file as it ends. Peak resident memory
// is a counter (peak_MB, each run's own): the preview's grows with its recorded pages; the run
// to PDF holds one page at a time (target: under 200 MB at a million rows, the time growing in
// proportion to the rows). The rows are made one at a time as the report asks for them.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "offscreen_app.h"
#include "peak_memory.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_image_pdf.h"
#include "platform/kit/print/x_preview_dc.h"
#include "reports/tprinter.h"
#include "reports/treport.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"

namespace {

using xbase::Value;

constexpr int kRows = 100000;

Value NativeBlock(std::function<Value(std::span<const Value>)> body) {
  return Value::FromBlock(xbase::MakeNativeBlock(std::move(body)));
}

// The row `index` as the report asks for it: month, concept, date text, reference, two amounts.
Value Field(int index, int field) {
  switch (field) {
    case 0: return Value::Text("2026-" + std::to_string(index / 8334 + 1));
    case 1: return Value::Text("CONCEPTO " + std::to_string((index / 500) % 20 + 1));
    case 2: return Value::Text(std::to_string(index % 28 + 1) + "/01/2026");
    case 3: return Value::Text("REF-" + std::to_string(index));
    case 4: return Value::Number(double(index % 100000) / 100, 2);
    default: return Value::Number(double((index * 7) % 50000) / 100, 2);
  }
}

// A report of the generated rows on the global printer, previewing.
std::shared_ptr<TReport> MakeReport(const std::shared_ptr<int>& row, int rows = kRows) {
  auto report = std::make_shared<TReport>();
  report->New();
  report->aHeader = Value::NewArray();
  report->aHeader.array().push_back(Value::Text("EMPRESA DE PRUEBA"));
  report->aTitle = Value::NewArray();
  report->aTitle.array().push_back(Value::Text("Movimientos"));
  report->Create();
  report->bWhile = NativeBlock([row, rows](std::span<const Value>) { return Value::Logical(*row < rows); });
  report->bSkip = NativeBlock([row](std::span<const Value>) {
    ++*row;
    return Value();
  });
  const char* titles[] = {"Mes", "Concepto", "Fecha", "Referencia", "Ingreso", "Egreso"};
  for (int field = 0; field < 6; ++field) {
    auto column = std::static_pointer_cast<TRptColumn>(report->AddColumn());
    column->aTitle = Value::NewArray();
    column->aTitle.array().push_back(Value::Text(titles[field]));
    column->aData = Value::NewArray();
    column->aData.array().push_back(NativeBlock([row, field](std::span<const Value>) { return Field(*row, field); }));
    column->aPicture = Value::NewArray();
    column->aPicture.array().push_back(Value::Text(field >= 4 ? "9,999,999.99" : ""));
    column->nCharSize = 12;
    column->lTotal = field >= 4;
    column->nAlignment = field >= 4 ? 2 : 0;
    column->Create();
  }
  for (int field = 0; field < 2; ++field) {
    auto group = std::static_pointer_cast<TRptGroup>(report->AddGroup());
    group->bGroup = NativeBlock([row, field](std::span<const Value>) { return Field(*row, field); });
    group->bHeader = group->bGroup;
    group->bFooter = NativeBlock([](std::span<const Value> args) {
      return Value::Text("Total " + args[0].object().Get("cHeaderValue").text());
    });
    group->Create();
  }
  report->cPageTotal = "Total de P\xE1gina";
  report->cGrandTotal = "Gran Total";
  report->lPreview = true;
  return report;
}

// Runs the report into the printer's recorder; the preview is declined, so the pages stay.
size_t RecordReport() {
  auto printer = std::static_pointer_cast<TPrinter>(kit::Printer());
  printer->Set("lToPDF", Value::Logical(false));
  printer->Set("OnPreview", NativeBlock([](std::span<const Value>) { return Value::Logical(false); }));
  auto row = std::make_shared<int>(0);
  auto report = MakeReport(row);
  if (!report->Run()) return 0;
  return printer->preview_dc() != nullptr ? printer->preview_dc()->pages().size() : 0;
}

void BM_RowsToRecordedPages(benchmark::State& state) {
  bench::App();
  InstallPrintClasses();
  size_t pages = 0;
  for (auto _ : state) pages = RecordReport();
  if (pages == 0) state.SkipWithError("no pages");
  state.counters["pages"] = double(pages);
  state.counters["peak_MB"] = bench::PeakMegabytes();
}
BENCHMARK(BM_RowsToRecordedPages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecordedPagesToPdf(benchmark::State& state) {
  bench::App();
  InstallPrintClasses();
  const size_t pages = RecordReport();
  const auto printer = kit::Printer();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "fondofijo-column-bench.pdf";
  double elapsed_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto writer = kit::MakeImagePDF();
    if (!writer->Write(printer->preview_dc()->pages(), QString::fromStdString(file.string()), QStringLiteral("Bench"))) {
      state.SkipWithError("the PDF was not written");
    }
    elapsed_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["pages"] = double(pages);
  // The writer's share per page, to set beside the printer benchmark's BM_WritePdf / 100.
  state.counters["ms_per_page"] = pages > 0 ? elapsed_ms / double(state.iterations()) / double(pages) : 0;
  state.counters["peak_MB"] = bench::PeakMegabytes();
  std::filesystem::remove(file);
}
BENCHMARK(BM_RecordedPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportToPdf(benchmark::State& state) {
  bench::App();
  InstallPrintClasses();
  auto printer = std::static_pointer_cast<TPrinter>(kit::Printer());
  printer->ReleasePreview();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "fondofijo-column-run.pdf";
  const int rows = int(state.range(0));
  double elapsed_ms = 0;
  for (auto _ : state) {
    printer->Set("OnPreview", Value());
    printer->Set("lToPDF", Value::Logical(true));
    printer->Set("cPDFFile", Value::Text(file.string()));
    auto row = std::make_shared<int>(0);
    auto report = MakeReport(row, rows);
    bench::ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    if (!report->Run()) state.SkipWithError("the PDF was not written");
    elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["rows"] = rows;
  state.counters["peak_MB"] = bench::PeakMegabytes();
  state.counters["us_per_row"] = elapsed_ms * 1000 / rows;
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReportToPdf)->Arg(kRows)->Arg(10 * kRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
