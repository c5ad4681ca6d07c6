// Speed of the array grid over 100,000 rows: taking the rows and showing the first screen, and a
// header click that sorts them and shows the first screen again. Offscreen. The counters say how
// many rows each step formatted.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTableView>

#include "offscreen_app.h"
#include "platform/kit/forms/x_form.h"
#include "screen/grids/tarraybrowse.h"

namespace {

// The row count every benchmark here builds and checks against.
constexpr int kRows = 100'000;

using bench::App;

// Each row holds a name, an amount and a box; 7919 shares no factor with 100,000, so (i * 7919) %
// kRows visits every number once and the names come out of row order (i = 1 gives "PROVEEDOR
// 7919", i = 13 gives 102947 % 100000, "PROVEEDOR 2947"), while amounts run from 0 to 1498.5 and
// boxes from "CAJA 0" to "CAJA 49".
XArrayBrowse::Rows MakeRows() {
  XArrayBrowse::Rows rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.push_back({xbase::Value::Text("PROVEEDOR " + std::to_string((i * 7919) % kRows)),
                    xbase::Value::Number((i % 1000) * 1.5), xbase::Value::Text("CAJA " + std::to_string(i % 50))});
  }
  return rows;
}

// An 800x600 form filled by one array grid, shown and with pending events processed before any
// timing starts; the destructor drops the grid before closing the form.
struct Screen {
  std::shared_ptr<kit::XForm> form;
  std::shared_ptr<TArrayBrowse> grid;

  Screen() {
    App();
    form = std::make_shared<kit::XForm>();
    form->New();
    form->SetClientSize(800, 600);
    grid = kit::CreateControl<TArrayBrowse>(*form);
    grid->SetBounds(0, 0, 800, 600);
    form->Show();
    QApplication::processEvents();
  }
  ~Screen() {
    grid.reset();
    form->Close(true);
  }
  // Grabbing the view into an image forces a paint of the visible rows, so the formatting of the
  // first screen falls inside the timed part.
  void Paint() { (void)grid->view()->grab(); }
};

void BM_ArrayGridFirstScreen(benchmark::State& state) {
  Screen screen;
  const XArrayBrowse::Rows rows = MakeRows();
  uint64_t read = 0;
  for (auto _ : state) {
    // SetArray takes the rows by move, so each iteration needs a fresh copy, and making it is kept
    // out of the time.
    state.PauseTiming();
    XArrayBrowse::Rows copy = rows;
    state.ResumeTiming();
    const uint64_t before = screen.grid->rows_read();
    screen.grid->SetArray(std::move(copy), {"Nombre", "Importe", "Caja"});
    screen.Paint();
    read = screen.grid->rows_read() - before;
  }
  // The grid must report all 100,000 rows taken, or the run aborts.
  if (screen.grid->nLen != uint64_t(kRows)) std::abort();
  state.counters["rows_formatted"] = double(read);
}
BENCHMARK(BM_ArrayGridFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ArrayGridHeaderSort(benchmark::State& state) {
  Screen screen;
  screen.grid->SetArray(MakeRows(), {"Nombre", "Importe", "Caja"});
  // With automatic ordering on, each header click below sorts the rows before the repaint.
  screen.grid->lAutoOrder = true;
  screen.Paint();
  for (auto _ : state) {
    screen.grid->HeaderClicked(1);
    screen.Paint();
  }
}
BENCHMARK(BM_ArrayGridHeaderSort)->Unit(benchmark::kMillisecond);

}  // namespace
