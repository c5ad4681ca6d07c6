// Times a long printout: 100 pages of 60 lines recorded on the printer's canvas and written to a
// PDF file, the path of every preview saved as PDF; and a page turn of the preview, repaint
// included, at "100" and at "Toda la página".

#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QApplication>

#include <benchmark/benchmark.h>

#include "offscreen_app.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_image_pdf.h"
#include "platform/kit/print/x_preview_dc.h"
#include "platform/kit/print/x_printer.h"
#include "reports/tprinter.h"
#include "reports/xpreviewcontrol.h"
#include "screen/forms/tform.h"

namespace {

using bench::App;

// Records `pages` pages of 60 lines on a previewing printer.
std::shared_ptr<kit::XPrinter> Record(int pages) {
  auto printer = kit::MakePrinter();
  printer->Set("lPreview", xbase::Value::Logical(true));
  printer->Set("nPaperSizeType", xbase::Value::Integer(1));
  printer->StartDoc();
  std::vector<xbase::Value> args(3);
  for (int page = 0; page < pages; ++page) {
    printer->StartPage();
    auto canvas = printer->canvas();
    canvas->Set("nMapMode", xbase::Value::Integer(1));
    for (int line = 0; line < 60; ++line) {
      args[0] = xbase::Value::Integer(100);
      args[1] = xbase::Value::Integer(100 + line * 40);
      args[2] = xbase::Value::Text("Movimiento " + std::to_string(page * 60 + line) + " Concepto de gasto 1,234.50");
      canvas->Send("TextOut", args);
    }
    printer->EndPage();
  }
  printer->EndDoc();
  return printer;
}

void BM_RecordAndWritePdf(benchmark::State& state) {
  App();
  InstallPrintClasses();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "fondofijo-printer-bench.pdf";
  for (auto _ : state) {
    auto printer = Record(100);
    auto writer = kit::MakeImagePDF();
    if (!writer->Write(printer->preview_dc()->pages(), QString::fromStdString(file.string()), QStringLiteral("Bench"))) {
      state.SkipWithError("the PDF was not written");
    }
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_RecordAndWritePdf)->Unit(benchmark::kMillisecond);

// The two halves apart: recording the pages, and writing recorded pages.
void BM_Record(benchmark::State& state) {
  App();
  InstallPrintClasses();
  for (auto _ : state) benchmark::DoNotOptimize(Record(100));
}
BENCHMARK(BM_Record)->Unit(benchmark::kMillisecond);

void BM_WritePdf(benchmark::State& state) {
  App();
  InstallPrintClasses();
  const auto printer = Record(100);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "fondofijo-printer-bench-write.pdf";
  for (auto _ : state) {
    auto writer = kit::MakeImagePDF();
    if (!writer->Write(printer->preview_dc()->pages(), QString::fromStdString(file.string()), QStringLiteral("Bench"))) {
      state.SkipWithError("the PDF was not written");
    }
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond);

// One page turn of a maximised-size preview, painted before the clock stops. Argument: the zoom
// list's position (4 "100", 10 "Toda la página").
void BM_PreviewPageTurn(benchmark::State& state) {
  App();
  InstallPrintClasses();
  auto printer = Record(3);
  auto window = std::make_shared<TForm>();
  window->New();
  window->SetClientSize(1280, 800);
  auto control = std::make_shared<TPreviewControl>(printer->preview_dc());
  control->set_align(kit::XControl::Align::kClient);
  control->Create(*window);
  window->Show();
  control->SelectZoom(int(state.range(0)));
  QApplication::processEvents();
  auto* view = static_cast<QAbstractScrollArea*>(control->page_view()->widget());
  int page = 1;
  for (auto _ : state) {
    page = page % 3 + 1;
    control->SetPage(page);
    view->viewport()->repaint();
  }
  window->Close(true);
}
BENCHMARK(BM_PreviewPageTurn)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
