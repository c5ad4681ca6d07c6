// Speed of a list window over a table of a million records: opening the window (layout, action
// list, index tabs, grid, the first screen painted) and switching its index tabs (a tag, a tag
// with a scope, the recycle bin). Offscreen. The counters say how many rows each step read from
// the table: a window must never walk the table to open or to change tabs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QTableView>

#include "bench_tables.h"
#include "offscreen_app.h"
#include "admin/vmaintenance.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"

namespace {

using xbase::Value;

// One million records with every 1000th deleted gives 1,000 deleted records (numbers 0, 1000, …,
// 999000) and 999,000 live ones.
constexpr uint32_t kRecords = 1'000'000;

using bench::App;

// The catalogue table: CAJA over 50 values, a name, an amount; every 1000th record deleted.
// Tags CAJA and NOMBRE ("!Deleted()") and PAPELERA ("Deleted()"). Made once.
const std::string& Folder() {
  // The lambda runs on the first call only, so every benchmark in the program shares one table and
  // its tags.
  static const std::string folder = [] {
    const auto path = bench::NewFolder("fondofijo-maint-bench-");
    const std::string table_path = (path / "lista.dbf").string();
    const std::vector<dbf::FieldSpec> fields = {
        {"CAJA", dbf::FieldType::kCharacter, 4, 0},
        {"NOMBRE", dbf::FieldType::kCharacter, 20, 0},
        {"IMPORTE", dbf::FieldType::kNumeric, 12, 2},
        {"STATUS", dbf::FieldType::kCharacter, 1, 0},
    };
    std::unique_ptr<dbf::Table> table = bench::CreateForFilling(table_path, fields);
    // One buffer is reused for every record; each pass rewrites the deletion byte and all four
    // fields, so nothing carries over from the previous record.
    std::string record = dbf::BlankRecord(table->header());
    char text[32];
    for (uint32_t i = 0; i < kRecords; ++i) {
      // A '*' in the record's first byte marks it deleted; i % 1000 == 0 selects records 0, 1000,
      // 2000 and so on.
      record[0] = i % 1000 == 0 ? '*' : ' ';
      // CAJA cycles through 50 values, so consecutive records belong to different funds: i = 1237
      // gives "0037".
      std::snprintf(text, sizeof text, "%04u", i % 50);
      dbf::PutFieldBytes(table->fields()[0], record, text);
      // Multiplying by 7919 modulo 99991 scatters the names: i = 2 gives "PROVEEDOR 015838", 16
      // characters within the 20-wide field.
      std::snprintf(text, sizeof text, "PROVEEDOR %06u", (i * 7919u) % 99991);
      dbf::PutFieldBytes(table->fields()[1], record, text);
      (void)dbf::WriteNumber(table->fields()[2], record, (i % 1000) * 1.5);
      dbf::PutFieldBytes(table->fields()[3], record, "A");
      uint32_t number = 0;
      if (!table->AppendRecord(record, number).ok()) std::abort();
    }
    // The exclusive table is closed before the same file is reopened as an exclusive dataset for
    // the tags.
    table.reset();
    std::unique_ptr<kit::XDbfDataSet> dataset = bench::OpenExclusiveDataSet(table_path);
    kit::TagOptions active;
    active.for_expression = "!Deleted()";
    kit::TagOptions bin;
    bin.for_expression = "Deleted()";
    // CAJA and NOMBRE hold only live records; PAPELERA uses the same Caja key but holds only the
    // 1,000 deleted ones.
    if (!dataset->AddTag("CAJA", "Caja", active) || !dataset->AddTag("NOMBRE", "Nombre", active) ||
        !dataset->AddTag("PAPELERA", "Caja", bin)) {
      std::abort();
    }
    return path.string();
  }();
  return folder;
}

// Builds an array Value from `items`; each array becomes a tab's Cargo.
Value Tab(std::vector<Value> items) {
  Value list = Value::NewArray();
  for (auto& item : items) list.array().push_back(std::move(item));
  return list;
}

// A list window laid out as the product's catalogues are.
class BenchList : public VMaintenance {
 public:
  explicit BenchList(std::shared_ptr<TDBFDataSet> data) : data_(std::move(data)) {}
  // Parents are created before their children: frame, tab control, page, the index tabs, and
  // finally the grid placed directly on the index tabs.
  void CreateForm(bool lCreate) override {
    if (lCreate) {
      SetCaption(QStringLiteral("Lista"));
      oDataSet = data_;
      CreateWindow();
    }
    VMaintenance::CreateForm(false);
    SetClientSize(1000, 640);
    oExplorerBar1 = kit::CreateControl<TExplorerBar>(*this);
    oOptionList1 = std::make_shared<kit::XOptionList>();
    oOptionList1->Create(*oExplorerBar1, QStringLiteral("Acciones"));
    oStatusBar1 = kit::CreateControl<TStatusBar>(*this);
    oFolder1 = std::make_shared<TTabCtrl>();
    oFolder1->set_align(kit::XControl::Align::kClient);
    oFolder1->Create(*this);
    oFolderPage1 = kit::CreateControl<TTabItem>(*oFolder1);
    oTabIndexs = std::make_shared<TTabCtrl>();
    oTabIndexs->SetSharedClient(true);
    oTabIndexs->set_align(kit::XControl::Align::kClient);
    oTabIndexs->Create(*oFolderPage1);
    oDBBrowse1 = std::make_shared<TDBBrowse>();
    oDBBrowse1->set_align(kit::XControl::Align::kClient);
    oDBBrowse1->Create(*oTabIndexs);
  }
  // Adds four status panels, binds the grid and adds three tabs in order: tag CAJA, tag CAJA with
  // the value "0007", and "Papelera"; BM_SwitchTabs selects them as 0, 1 and 2.
  void Initialize(const std::shared_ptr<kit::XControl>&) override {
    for (int width : {375, 135, 185, 225}) oStatusBar1->AddPanel(width);
    oDBBrowse1->SetDataSet(oDataSet);
    for (const Value& cargo : {Tab({Value::Text("CAJA")}), Tab({Value::Text("CAJA"), Value::Text("0007")}),
                               Tab({Value::Text("Papelera")})}) {
      oTabIndexs->AddItem(QStringLiteral("Tab"), 1)->Set("Cargo", cargo);
    }
    // Calls the tab-change handler once directly, before the benchmark switches any tab.
    TabIndexsChange(oTabIndexs.get(), 1, 0);
  }

 private:
  std::shared_ptr<TDBFDataSet> data_;
};

// One source, one open dataset and one MDI frame shared by every window that Open makes.
struct Desk {
  std::shared_ptr<TCdxDataSource> source;
  std::shared_ptr<TDBFDataSet> dataset;
  std::shared_ptr<kit::XForm> frame;

  Desk() {
    // App() runs before the frame or any other form is made.
    App();
    source = std::make_shared<TCdxDataSource>(Folder());
    dataset = std::make_shared<TDBFDataSet>(source, "lista");
    if (!dataset->Open().ok()) std::abort();
    frame = std::make_shared<kit::XForm>(kit::XForm::Kind::kMdiFrame);
    frame->New();
    frame->SetClientSize(1200, 760);
    frame->Show();
    // Lets the frame finish showing before any timed work starts.
    QApplication::processEvents();
  }
  ~Desk() { frame->Close(true); }
  std::shared_ptr<BenchList> Open() {
    auto window = std::make_shared<BenchList>(dataset);
    window->New(frame);
    window->Show();
    (void)window->oDBBrowse1->view()->grab();
    return window;
  }
};

void BM_OpenWindow(benchmark::State& state) {
  Desk desk;
  uint64_t read = 0;
  for (auto _ : state) {
    auto window = desk.Open();
    // Only the last iteration's count survives the loop into the counter.
    read = window->oDBBrowse1->rows_read();
    // Closing the window and releasing it are left out of the timing.
    state.PauseTiming();
    window->Close(true);
    window.reset();
    // Posted events, including deferred deletions from the close, are handled here so they do not
    // land in the next timed open.
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows_read"] = double(read);
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_SwitchTabs(benchmark::State& state) {
  Desk desk;
  auto window = desk.Open();
  TDBBrowse& grid = *window->oDBBrowse1;
  // The argument chooses the tab: 1 is the scoped tag and 2 is the recycle bin.
  const int tab = static_cast<int>(state.range(0));
  uint64_t read = 0;
  for (auto _ : state) {
    const uint64_t before = grid.rows_read();
    window->oTabIndexs->SetCurrentIndex(tab);
    (void)grid.view()->grab();
    // The difference counts only the rows read by this switch and its paint.
    read = grid.rows_read() - before;
    state.PauseTiming();
    // Returns to tab 0 untimed, so every iteration switches from the same tab.
    window->oTabIndexs->SetCurrentIndex(0);
    state.ResumeTiming();
  }
  state.counters["rows_read"] = double(read);
  state.counters["keys"] = double(grid.nLen);
  window->Close(true);
}
// 1: the tag with a scope; 2: the recycle bin.
BENCHMARK(BM_SwitchTabs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
