// Speed of the dataset grid over a table of a million records ordered by a tag: binding the grid
// and showing the first screen, going to the last record (Ctrl+End) and showing it, and the
// same under a filter typed in the filter bar. Offscreen. The counters say how many rows each
// step read from the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include "bench_tables.h"
#include "offscreen_app.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/key_map.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/grid/x_header.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/xdbbrowse.h"

namespace {

constexpr uint32_t kRecords = 1'000'000;

using bench::App;

// The movements table with the tag FOLIO (Folio), made once.
const std::string& Folder() {
  static const std::string folder = [] {
    const auto path = bench::NewFolder("fondofijo-grid-bench-");
    const std::string table_path = (path / "movs.dbf").string();
    const std::vector<dbf::FieldSpec> fields = {
        {"CAJA", dbf::FieldType::kCharacter, 4, 0},
        {"FOLIO", dbf::FieldType::kCharacter, 8, 0},
        {"NOMBRE", dbf::FieldType::kCharacter, 20, 0},
        {"IMPORTE", dbf::FieldType::kNumeric, 12, 2},
    };
    std::unique_ptr<dbf::Table> table = bench::CreateForFilling(table_path, fields);
    std::string record = dbf::BlankRecord(table->header());
    char text[32];
    for (uint32_t i = 0; i < kRecords; ++i) {
      std::snprintf(text, sizeof text, "%04u", i % 50);
      dbf::PutFieldBytes(table->fields()[0], record, text);
      // Folios out of record order, so the tag's order is not the natural one.
      std::snprintf(text, sizeof text, "%08u", (i * 7919u) % kRecords);
      dbf::PutFieldBytes(table->fields()[1], record, text);
      std::snprintf(text, sizeof text, "PROVEEDOR %06u", i % 9973);
      dbf::PutFieldBytes(table->fields()[2], record, text);
      (void)dbf::WriteNumber(table->fields()[3], record, (i % 1000) * 1.5);
      uint32_t number = 0;
      if (!table->AppendRecord(record, number).ok()) std::abort();
    }
    table.reset();
    std::unique_ptr<kit::XDbfDataSet> dataset = bench::OpenExclusiveDataSet(table_path);
    if (!dataset->AddTag("FOLIO", "Folio")) std::abort();
    return path.string();
  }();
  return folder;
}

struct Screen {
  std::shared_ptr<TCdxDataSource> source;
  std::shared_ptr<TDBFDataSet> dataset;
  std::shared_ptr<kit::XForm> form;
  std::shared_ptr<XDBBrowse> grid;

  Screen() {
    App();
    source = std::make_shared<TCdxDataSource>(Folder());
    dataset = std::make_shared<TDBFDataSet>(source, "movs");
    if (!dataset->Open().ok()) std::abort();
    form = std::make_shared<kit::XForm>();
    form->New();
    form->SetClientSize(800, 600);
    grid = kit::CreateControl<XDBBrowse>(*form);
    grid->SetBounds(0, 0, 800, 600);
    form->Show();
    QApplication::processEvents();
  }
  ~Screen() {
    grid.reset();
    form->Close(true);
  }
  void Paint() { (void)grid->view()->grab(); }
};

void BM_BindAndShowFirstScreen(benchmark::State& state) {
  Screen screen;
  uint64_t read = 0;
  for (auto _ : state) {
    const uint64_t before = screen.grid->rows_read();
    screen.grid->SetDataSet(screen.dataset);
    screen.Paint();
    read = screen.grid->rows_read() - before;
    state.PauseTiming();
    screen.grid->SetDataSet(nullptr);
    state.ResumeTiming();
  }
  state.counters["rows_read"] = double(read);
  state.counters["rows_on_screen"] = screen.grid->RowCount();
}
BENCHMARK(BM_BindAndShowFirstScreen)->Unit(benchmark::kMillisecond);

void BM_CtrlEndAndShowLastScreen(benchmark::State& state) {
  Screen screen;
  screen.grid->SetDataSet(screen.dataset);
  screen.Paint();
  uint64_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    screen.grid->GoTop();
    screen.Paint();
    const uint64_t before = screen.grid->rows_read();
    state.ResumeTiming();
    (void)screen.grid->KeyDown({kit::VK_END, true, false, false});
    screen.Paint();
    read = screen.grid->rows_read() - before;
  }
  if (screen.grid->nKeyNo != kRecords) std::abort();
  state.counters["rows_read"] = double(read);
}
BENCHMARK(BM_CtrlEndAndShowLastScreen)->Unit(benchmark::kMillisecond);

// A filter typed in the bar: the grid counts the records it lets through, which walks the table.
void BM_FilterBarThenCtrlEnd(benchmark::State& state) {
  Screen screen;
  screen.grid->SetDataSet(screen.dataset);
  screen.grid->SetFilterBar(true);
  screen.Paint();
  QLineEdit* cell = screen.grid->header()->FilterCell(3);
  uint64_t read = 0;
  for (auto _ : state) {
    const uint64_t before = screen.grid->rows_read();
    cell->setText(QStringLiteral("000042"));
    emit cell->editingFinished();
    screen.Paint();
    (void)screen.grid->KeyDown({kit::VK_END, true, false, false});
    screen.Paint();
    read = screen.grid->rows_read() - before;
    state.PauseTiming();
    cell->setText(QString());
    emit cell->editingFinished();
    state.ResumeTiming();
  }
  state.counters["rows_read"] = double(read);
}
BENCHMARK(BM_FilterBarThenCtrlEnd)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
