// Speed of the fund queries over a day of 100,000 movements (among other days): each search of
// the query by concept and of the sums by concept (with every movement listed), the grid filled
// and fitted, and the sums checked to the cent against a total kept while the movements were
// written; and the report of the query by concept written to a PDF (time reported). Offscreen.

#include <benchmark/benchmark.h>

#include "funds_bench_home.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <QApplication>

#include "funds/fondofijo.h"
#include "funds/fund_queries.h"
#include "funds/tfondofijomovs.h"
#include "funds/tfondofijorconcepto.h"
#include "helpers/vappdata.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/print/printer_catalogue.h"
#include "platform/xbase/dates.h"
#include "reports/tprinter.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/ttreeview.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "screen/grids/tarraybrowse.h"

namespace {

using xbase::Value;

// The queried day, 15 March 2026; PrepareHome also writes days 1 to 14 of that month, 2,000
// movements each, as other days the search must pass over.
constexpr int kYear = 2026, kMonth = 3, kDay = 15;
// The row count each search must show; the checks below compare KeyCount against it, plus two
// total rows for the sums.
constexpr uint32_t kDayMovements = 100'000;

// The cents written per concept on the day of the queries.
std::map<std::string, int64_t>& DayTotals() {
  // Filled only by the counted call of AddMovements, which runs once per process because
  // PrepareHome runs once; keys are "01" for incomes and "10" for expenses.
  static std::map<std::string, int64_t> totals;
  return totals;
}

// Right-aligns `cents` as fixed two-decimal text `width` characters wide: the integer part is
// padded to width - 3 so ".cc" takes the last three, e.g. 12345 cents at width 12 gives "
// 123.45"; callers pass only non-negative amounts.
std::string FieldText(int64_t cents, uint32_t width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*lld.%02lld", int(width) - 3, static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return text;
}

void AddMovements(dbf::Table& table, xbase::Date date, uint32_t count, bool counted) {
  std::string record = funds_bench::MovementRecord(table, date);
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "HORA"), record, "09:30:00");
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "BNEFICIARI"), record, "JUAN PEREZ");
  // A fixed seed, restarted on each call, so every day gets the same amounts and runs can be
  // compared.
  std::mt19937 random(7);
  int64_t balance = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Two in three movements are incomes; each i divisible by 3, starting with i = 0, is an
    // expense under concept "10".
    const bool income = i % 3 != 0;
    // Between 1 and 500,000 cents, i.e. 0.01 to 5,000.00, which fits MONTO's width of 12.
    const int64_t cents = int64_t(random() % 500'000) + 1;
    balance += income ? cents : -cents;
    const std::string key = income ? "01" : "10";
    dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "MOVTO"), record, income ? "I" : "E");
    dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "CONCEPTO"), record, key);
    dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "COMPROBANT"), record, i % 2 ? "FACTURA" : "NOTA");
    dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "MONTO"), record, FieldText(cents, 12));
    // SALDO holds only the running balance's magnitude, so a negative balance is stored without
    // its sign.
    dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "SALDO"), record, FieldText(std::abs(balance), 15));
    // Only the queried day is summed, so DayTotals holds exactly what the sums by concept must
    // find.
    if (counted) DayTotals()[key] += cents;
    uint32_t number = 0;
    if (!table.AppendRecord(record, number).ok()) std::abort();
  }
}

void AddConcept(dbf::Table& table, const char* key, const char* description) {
  std::string record = dbf::BlankRecord(table.header());
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "TIPO"), record, "H");
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "CLAVE"), record, key);
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "DESCRIP"), record, description);
  dbf::PutFieldBytes(*funds_bench::FieldNamed(table, "STATUS"), record, "A");
  uint32_t number = 0;
  if (!table.AppendRecord(record, number).ok()) std::abort();
}

// Runs its work once per process, whichever benchmark calls it first; later calls return at once.
void PrepareHome() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  const auto data = funds_bench::InstallHome("fondofijo-queries-");
  {
    std::unique_ptr<dbf::Table> movements = funds_bench::OpenExclusive(data, "FondFMov");
    for (int day = 1; day < kDay; ++day) AddMovements(*movements, xbase::MakeDate(kYear, kMonth, day), 2'000, false);
    AddMovements(*movements, xbase::MakeDate(kYear, kMonth, kDay), kDayMovements, true);
    std::unique_ptr<dbf::Table> concepts = funds_bench::OpenExclusive(data, "Concepto");
    AddConcept(*concepts, "01", "REPOSICION");
    AddConcept(*concepts, "10", "PAPELERIA");
  }
  funds_bench::ShareTables(xbase::MakeDate(kYear, kMonth, kDay));
  // Print classes are installed here, before BM_ReportToPdf writes a report.
  InstallPrintClasses();
}

template <class Window>
std::shared_ptr<Window> OpenWindow() {
  auto window = std::make_shared<Window>();
  // Show is followed by processEvents so the window is laid out before the timing starts.
  window->New();
  window->Show();
  QApplication::processEvents();
  return window;
}

// The search alone, without the window: the movements walked and their rows made.
void BM_SearchCore(benchmark::State& state) {
  PrepareHome();
  auto movements = VDBUSE(nullptr, "FondFMov", true, nullptr, true);
  auto concepts = VDBUSE(nullptr, "Concepto", true, nullptr, true);
  // The concept order is set once, outside the loop, so the iterations time only the search.
  concepts->OrdSetFocus(Value::Text("FondoFijo"), {}, false, false);
  size_t rows = 0;
  for (auto _ : state) {
    rows = funds::MovementsByConcept(*movements, *concepts, {xbase::MakeDate(kYear, kMonth, kDay), std::nullopt}, {}).size();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SearchCore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchByConcept(benchmark::State& state) {
  PrepareHome();
  auto window = OpenWindow<TFondoFijoRConcepto>();
  for (auto _ : state) {
    window->BtnBuscarClick();
    QApplication::processEvents();
    // SkipWithError marks the run as failed, but the loop still runs to its end.
    if (window->oArrayBrowse1->KeyCount() != kDayMovements) state.SkipWithError("rows missing");
  }
  state.counters["rows"] = double(window->oArrayBrowse1->KeyCount());
  window->Close(true);
}
BENCHMARK(BM_SearchByConcept)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both concepts ticked, every movement under its total: 100,002 rows.
void BM_SumsByConcept(benchmark::State& state) {
  PrepareHome();
  auto window = OpenWindow<TFondoFijoMovs>();
  kit::CheckTreeModel& tree = window->oTVConceptos->model();
  // Every top-level concept is ticked, so both "01" and "10" are summed.
  for (const auto& node : tree.root().children) tree.SetChecked(node.get(), true);
  window->oCBxDesglose->SetChecked(true);
  for (auto _ : state) {
    window->BtnBuscarClick();
    QApplication::processEvents();
    if (window->oArrayBrowse1->KeyCount() != kDayMovements + 2) state.SkipWithError("rows missing");
  }
  // The sums to the cent against the total written.
  for (const auto& row : window->oArrayBrowse1->aArrayData) {
    // Keeps only the total rows, those whose column 3 is text and whose column 2 is not indented
    // by five spaces.
    if (!row[3].is_text() || row[2].text().starts_with("     ")) continue;
    const std::string key = row[6].text();
    // llround keeps a sum such as 123.45, stored in binary as 12344.999..., from truncating to one
    // cent less.
    const auto cents = int64_t(std::llround(row[5].number() * 100));
    if (cents != DayTotals()[key]) state.SkipWithError(("sum of " + key + " off").c_str());
    state.counters["cents_" + key] = double(cents);
  }
  window->Close(true);
}
BENCHMARK(BM_SumsByConcept)->Unit(benchmark::kMillisecond)->Iterations(5);

// The report of the 100,000 rows (every concept) to a PDF file.
void BM_ReportToPdf(benchmark::State& state) {
  PrepareHome();
  auto window = OpenWindow<TFondoFijoRConcepto>();
  window->BtnBuscarClick();
  const std::string pdf = (std::filesystem::current_path() / "consulta.pdf").string();
  // The hook captures `pdf` by reference, which is valid because the window is closed before `pdf`
  // goes out of scope.
  window->SetDeviceHook([&pdf](TPrinter& printer) {
    printer.Set("lToPDF", Value::Logical(true));
    printer.Set("cPDFFile", Value::Text(pdf));
  });
  for (auto _ : state) {
    if (!window->ReportCorte(false)) state.SkipWithError("no PDF");
  }
  // The size of the file left by the last run.
  state.counters["bytes"] = double(std::filesystem::file_size(pdf));
  window->Close(true);
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
