// Times the list window's grid printing and grid export over a dataset grid of 100,000 records
// of a DBF table: "Imprimir Vista" to a PDF file, and "Vista a Excel" to a workbook handed to a
// recording opener.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_end.h"
#include "bench_tables.h"
#include "helpers/vappdata.h"
#include "offscreen_app.h"
#include "platform/dbf/field_codec.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/sheet/desktop_opener.h"
#include "reports/tprinter.h"
#include "reports/vbrowse2excel.h"
#include "reports/vbrowse2printer.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tedit.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"

namespace {

using xbase::Value;

constexpr int kRecords = 100000;

struct BrowseBench {
  std::filesystem::path folder;
  std::shared_ptr<kit::XForm> owner;
  std::shared_ptr<TDBFDataSet> dataset;
  std::shared_ptr<TDBBrowse> grid;
};

// "Gastos" of 100,000 records (CLAVE, NOMBRE, FECHA, IMPORTE, PAGADO) under a grid of its
// fields in an owner window, the amount totalled in the footer.
BrowseBench& GridOf100000Records() {
  // Built once, on the first call: a new folder, the DBF filled, then the owner, dataset and grid
  // over it. Both benchmarks call this before their loops, so none of this is timed.
  static BrowseBench bench = [] {
    BrowseBench made;
    made.folder = bench::NewFolder("fondofijo-browse-bench-");
    {
      auto table = bench::CreateForFilling((made.folder / "gastos.dbf").string(),
                                           {{"CLAVE", dbf::FieldType::kCharacter, 6, 0},
                                            {"NOMBRE", dbf::FieldType::kCharacter, 30, 0},
                                            {"FECHA", dbf::FieldType::kDate, 8, 0},
                                            {"IMPORTE", dbf::FieldType::kNumeric, 12, 2},
                                            {"PAGADO", dbf::FieldType::kLogical, 1, 0}});
      for (int record = 1; record <= kRecords; ++record) {
        std::string bytes = dbf::BlankRecord(table->header());
        dbf::PutFieldBytes(table->fields()[0], bytes, std::to_string(record));
        dbf::PutFieldBytes(table->fields()[1], bytes, "GASTO NUMERO " + std::to_string(record));
        // The day is 10 + record % 18, so it runs from 10 to 27. Record 1 gives "20260111" and
        // record 18 gives "20260110".
        dbf::PutFieldBytes(table->fields()[2], bytes, "202601" + std::to_string(10 + record % 18));
        // Record 12345 gives 123.45. Record 100000 wraps to 0.00. A failed write aborts, since a
        // half-filled table would time something else.
        if (!dbf::WriteNumber(table->fields()[3], bytes, (record % 100000) / 100.0).ok()) std::abort();
        // Odd records are stored as paid ("T"), even ones as "F".
        dbf::PutFieldBytes(table->fields()[4], bytes, record % 2 ? "T" : "F");
        uint32_t number = 0;
        if (!table->AppendRecord(bytes, number).ok()) std::abort();
      }
    }
    made.owner = std::make_shared<kit::XForm>();
    made.owner->New();
    // The dataset name "Gastos" is opened through a data source rooted at the same folder that
    // holds gastos.dbf.
    made.dataset = std::make_shared<TDBFDataSet>(std::make_shared<TCdxDataSource>(made.folder.string()), "Gastos");
    if (!made.dataset->Open().ok()) std::abort();
    made.grid = kit::CreateControl<TDBBrowse>(*made.owner);
    made.grid->SetDataSet(made.dataset);
    made.grid->aCols()[3]->cPicture = QStringLiteral("9,999,999.99");
    // A fixed text, not a computed total. Records 1 to 99999 give 1 to 99999 hundredths and record
    // 100000 gives 0. The sum is 4,999,950,000 hundredths, which is 49,999,500.00.
    made.grid->aCols()[3]->cFooter = QStringLiteral("49,999,500.00");
    // The grid and dataset are put on the owner window's data under these names. That owner is
    // what each dialog below receives in New.
    made.owner->AddData("oDBBrowse1", Value::FromObject(made.grid));
    made.owner->AddData("oDataSet", Value::FromObject(made.dataset));
    ResetAppData();
    // Both directories end in "/", so a file name can be appended directly. The PDF benchmark
    // looks for its file under this pdf folder.
    AppData().AddData("DIR_PDF", Value::Text((made.folder / "pdf").string() + "/"));
    std::filesystem::create_directories(made.folder / "temp");
    AppData().AddData("DIR_Temp", Value::Text((made.folder / "temp").string() + "/"));
    return made;
  }();
  // The window, the grid and the dataset go while Qt still stands.
  static const bool given_back = [] {
    // The cleanup is registered once, through its own static flag. It releases grid, owner and
    // dataset in that order at the end of the run.
    bench::AtEndOfRun([] {
      BrowseBench& made = GridOf100000Records();
      made.grid.reset();
      made.owner.reset();
      made.dataset.reset();
    });
    return true;
  }();
  (void)given_back;
  return bench;
}

void BM_ImprimirVistaToPdf(benchmark::State& state) {
  bench::App();
  InstallPrintClasses();
  BrowseBench& made = GridOf100000Records();
  for (auto _ : state) {
    auto dialog = std::make_shared<VBrowse2Printer>();
    dialog->New(made.owner);
    dialog->oGenPDF->SetChecked(true);
    dialog->GenPDFChange();
    // The name "vista" becomes vista.PDF under DIR_PDF, the file measured after the loop.
    dialog->oEdit2->SetText(QStringLiteral("vista"));
    if (!dialog->BtnBmp2Click()) state.SkipWithError("the grid was not printed");
    dialog->Close(true);
  }
  const std::filesystem::path file = made.folder / "pdf" / "vista.PDF";
  // The size is 0 when the file was not written, so a missing PDF shows in the counter and not as
  // an exception.
  state.counters["pdf_bytes"] = std::filesystem::exists(file) ? double(std::filesystem::file_size(file)) : 0;
}
BENCHMARK(BM_ImprimirVistaToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Takes the workbooks the export shows, without starting a program.
class RecordingOpener final : public kit::sheet::DesktopOpener {
 public:
  bool Available(QString*) override { return true; }
  // Only keeps the path, so the export believes the workbook was shown and no program is started.
  bool Open(const QString& path, QString*) override {
    last = path;
    return true;
  }
  QString last;
};

void BM_VistaAExcel(benchmark::State& state) {
  bench::App();
  BrowseBench& made = GridOf100000Records();
  auto opener = std::make_unique<RecordingOpener>();
  // A raw pointer is kept before ownership moves to the sheet module. It is read only while this
  // opener is still installed, before the previous one is put back.
  RecordingOpener* recording = opener.get();
  auto previous = kit::sheet::SetOpener(std::move(opener));
  for (auto _ : state) {
    auto dialog = std::make_shared<VBrowse2Excel>();
    dialog->New(made.owner);
    if (!dialog->ExportarClick()) state.SkipWithError("the grid was not exported");
    dialog->Close(true);
  }
  // `last` stays empty if the export never opened a workbook. The empty path does not exist, so
  // the counter is 0.
  const std::filesystem::path file = recording->last.toStdString();
  state.counters["xlsx_bytes"] = std::filesystem::exists(file) ? double(std::filesystem::file_size(file)) : 0;
  kit::sheet::SetOpener(std::move(previous));
}
BENCHMARK(BM_VistaAExcel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
