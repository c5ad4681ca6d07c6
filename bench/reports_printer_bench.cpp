// Times a long printout: 100 pages of 60 lines recorded on the printer's canvas and written to a
// PDF file, the path of every preview saved as PDF.

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "platform/kit/print_classes.h"
#include "platform/kit/x_image_pdf.h"
#include "platform/kit/x_preview_dc.h"
#include "platform/kit/x_printer.h"
#include "reports/tprinter.h"

namespace {

QApplication& App() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "reports_printer_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

void BM_RecordAndWritePdf(benchmark::State& state) {
  App();
  InstallPrintClasses();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "fondofijo-printer-bench.pdf";
  std::vector<xbase::Value> args(3);
  for (auto _ : state) {
    auto printer = kit::MakePrinter();
    printer->Set("lPreview", xbase::Value::Logical(true));
    printer->Set("nPaperSizeType", xbase::Value::Integer(1));
    printer->StartDoc();
    for (int page = 0; page < 100; ++page) {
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
    auto writer = kit::MakeImagePDF();
    if (!writer->Write(printer->preview_dc()->pages(), QString::fromStdString(file.string()), QStringLiteral("Bench"))) {
      state.SkipWithError("the PDF was not written");
    }
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_RecordAndWritePdf)->Unit(benchmark::kMillisecond);

}  // namespace
