// Times the column report sent to a workbook file: 100,000 generated rows of 8 columns through
// ToExcel (typed cells, grouped totals, the .xlsx written under a temporary name), with the peak
// memory as a counter (MB); and the same number of rows read back from a workbook into a DBF
// table with a tag through AppendFromXLS (every row sought by its key, then appended), with the
// import's own peak (the peak is reset when the import starts; import_peak_MB less start_MB is
// what the import added: the row being appended, not the sheet).
// ToExcel's target is under 5 s. BM_BareWriter is the writer's own floor: the same cells put
// straight through libxlsxwriter (argument 1: its constant-memory mode), no report, no model.

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include "offscreen_app.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/report/report_surface.h"
#include "platform/kit/sheet/workbook_files.h"
#include "reports/treport.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"

namespace {

using xbase::Value;

constexpr int kRows = 100000;
constexpr int kColumns = 8;

Value Block(std::function<Value(std::span<const Value>)> body) {
  return Value::FromBlock(xbase::MakeNativeBlock(std::move(body)));
}

Value Field(int index, int field) {
  switch (field) {
    case 0: return Value::Text("2026-" + std::to_string(index / 8334 + 1));
    case 1: return Value::Text("CONCEPTO " + std::to_string((index / 500) % 20 + 1));
    case 2: return Value::Text("REF-" + std::to_string(index));
    case 3: return Value::Text("Beneficiario " + std::to_string(index % 977));
    default: return Value::Number(double((index * (field + 3)) % 100000) / 100, 2);
  }
}

// A memory figure of /proc/self/status ("VmHWM", "VmRSS") in MB.
double StatusMegabytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  const std::string format = std::string(field) + ": %lf kB";
  char line[256];
  double kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, format.c_str(), &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes / 1024;
}

double PeakMegabytes() { return StatusMegabytes("VmHWM"); }

// The resident memory now, and a fresh start for VmHWM (Linux: writing 5 to clear_refs). Freed
// memory the allocator still holds is given back first, so that it cannot hide what comes next.
double ResetPeakMegabytes() {
  malloc_trim(0);
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
  return StatusMegabytes("VmRSS");
}

class QuietProgress final : public kit::ReportProgress {
 public:
  void Open(const QString&) override {}
  void ShowPage(int) override {}
  void Pump() override {}
  void Close() override {}
};

std::shared_ptr<TReport> MakeReport(const std::shared_ptr<int>& row) {
  auto report = std::make_shared<TReport>();
  report->New();
  report->aTitle = Value::NewArray();
  report->aTitle.array().push_back(Value::Text("Movimientos"));
  report->Create();
  report->SetProgress(std::make_unique<QuietProgress>());
  report->bWhile = Block([row](std::span<const Value>) { return Value::Logical(*row < kRows); });
  report->bSkip = Block([row](std::span<const Value>) {
    ++*row;
    return Value();
  });
  for (int field = 0; field < kColumns; ++field) {
    auto column = std::static_pointer_cast<TRptColumn>(report->AddColumn());
    column->aTitle = Value::NewArray();
    column->aTitle.array().push_back(Value::Text("Columna " + std::to_string(field + 1)));
    column->aData = Value::NewArray();
    column->aData.array().push_back(Block([row, field](std::span<const Value>) { return Field(*row, field); }));
    column->aPicture = Value::NewArray();
    column->aPicture.array().push_back(Value::Text(field >= 4 ? "9,999,999.99" : "@X"));
    column->lTotal = field >= 4;
    if (field >= 4) column->nAlignment = 2;
    column->Create();
  }
  auto group = std::static_pointer_cast<TRptGroup>(report->AddGroup());
  group->bGroup = Block([row](std::span<const Value>) { return Field(*row, 0); });
  group->bHeader = Block([row](std::span<const Value>) { return Value::Text("Mes " + Field(*row, 0).text()); });
  group->bFooter = Block([](std::span<const Value>) { return Value::Text("Total del mes"); });
  group->Create();
  return report;
}

void BM_ToExcel(benchmark::State& state) {
  bench::App();
  const auto folder = std::filesystem::temp_directory_path() / "fondofijo-excel-bench";
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    auto row = std::make_shared<int>(0);
    auto report = MakeReport(row);
    if (!report->ToExcel((folder / "movimientos.xlsx").string())) state.SkipWithError("ToExcel failed");
  }
  state.counters["rows"] = kRows;
  state.counters["peak_MB"] = PeakMegabytes();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ToExcel)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareWriter(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "fondofijo-bare-bench";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "celdas.xlsx").string();
  for (auto _ : state) {
    lxw_workbook_options options{};
    options.constant_memory = state.range(0) != 0 ? LXW_TRUE : LXW_FALSE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Hoja1");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(workbook);
    format_set_align(amount, LXW_ALIGN_RIGHT);
    format_set_num_format(amount, "#,##0.00");
    for (int index = 0; index < kRows; ++index) {
      const auto row = lxw_row_t(index + 5);
      worksheet_write_blank(sheet, row, 0, bold);
      for (int field = 0; field < kColumns; ++field) {
        const Value value = Field(index, field);
        if (value.is_text()) {
          worksheet_write_string(sheet, row, lxw_col_t(field + 1), value.text().c_str(), nullptr);
        } else {
          worksheet_write_number(sheet, row, lxw_col_t(field + 1), value.number(), amount);
        }
      }
    }
    if (workbook_close(workbook) != LXW_NO_ERROR) state.SkipWithError("workbook_close failed");
  }
  state.counters["rows"] = kRows;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BareWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AppendFromXLS(benchmark::State& state) {
  bench::App();
  const auto folder = std::filesystem::temp_directory_path() / "fondofijo-import-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string workbook = (folder / "filas.xlsx").string();
  {
    kit::sheet::Workbook book;
    kit::sheet::Sheet& sheet = book.AddSheet();
    const char* names[] = {"CLAVE*", "MES", "CONCEPTO", "NOMBRE", "IMPORTE1", "IMPORTE2", "IMPORTE3", "IMPORTE4"};
    for (int col = 1; col <= kColumns; ++col) sheet.SetText(1, col, names[col - 1]);
    for (int index = 0; index < kRows; ++index) {
      sheet.SetText(index + 2, 1, "K" + std::to_string(index));
      for (int field = 0; field < kColumns - 1; ++field) {
        const Value value = Field(index, field < 3 ? field : field + 1);
        if (value.is_text()) {
          sheet.SetText(index + 2, field + 2, value.text());
        } else {
          sheet.SetNumber(index + 2, field + 2, value.number());
        }
      }
    }
    kit::sheet::SaveWorkbook(book, QString::fromStdString(workbook), nullptr);
  }
  double start_megabytes = 0;
  double import_peak_megabytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string table = (folder / "filas.dbf").string();
    std::filesystem::remove(table);
    std::filesystem::remove((folder / "filas.cdx").string());
    const std::vector<dbf::FieldSpec> fields = {
        {"CLAVE", dbf::FieldType::kCharacter, 15, 0},   {"MES", dbf::FieldType::kCharacter, 7, 0},
        {"CONCEPTO", dbf::FieldType::kCharacter, 12, 0}, {"NOMBRE", dbf::FieldType::kCharacter, 20, 0},
        {"IMPORTE1", dbf::FieldType::kNumeric, 10, 2},  {"IMPORTE2", dbf::FieldType::kNumeric, 10, 2},
        {"IMPORTE3", dbf::FieldType::kNumeric, 10, 2},  {"IMPORTE4", dbf::FieldType::kNumeric, 10, 2},
    };
    bool made = dbf::Table::Create(os::Env::Default(), table, fields).ok();
    {
      dbf::IndexedOpenOptions options;
      options.table.mode = dbf::OpenMode::kExclusive;
      std::unique_ptr<dbf::IndexedTable> indexed;
      made = made && dbf::IndexedTable::Open(os::Env::Default(), table, options, indexed).ok() &&
             indexed->AddTag({"CLAVE", "Clave", "", false, false}).ok();
    }
    auto source = std::make_shared<TCdxDataSource>(folder.string());
    auto dataset = std::make_shared<TDBFDataSet>(source, "Filas", "", false);
    if (!made || !dataset->Open().ok()) {
      state.SkipWithError("the table could not be made");
      break;
    }
    start_megabytes = ResetPeakMegabytes();
    state.ResumeTiming();
    if (!dataset->AppendFromXLS(workbook)) state.SkipWithError("AppendFromXLS failed");
    state.PauseTiming();
    import_peak_megabytes = PeakMegabytes();
    dataset->Close();
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
  state.counters["start_MB"] = start_megabytes;
  state.counters["import_peak_MB"] = import_peak_megabytes;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendFromXLS)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
