// Times the column report sent to a workbook file: generated rows of 8 columns through ToExcel
// (typed cells, grouped totals, the .xlsx streamed under a temporary name), at 100,000 and
// 1,000,000 rows, with the peak resident memory of each run as a counter (peak_MB; target: under
// 200 MB at a million rows, the time growing in proportion to the rows); ToExcel against its floor,
// the plain C program reports_excel_floor that writes the same 100,000 x 8 cells with
// libxlsxwriter alone (alternating rounds, medians: ToExcel_ms, floor_ms and the rounds' ratio; target:
// at most 1.15; the same of processor time, cpu_ratio, which a busy machine disturbs less); and
// 100,000 rows read back from a workbook into a DBF table with a tag through AppendFromXLS (every row sought by its key, then appended), with the import's own peak (the peak
// is reset when the import starts; import_peak_MB less start_MB is what the import added: the row
// being appended, not the sheet).

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QProcess>

#include <benchmark/benchmark.h>

#include "offscreen_app.h"
#include "peak_memory.h"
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

class QuietProgress final : public kit::ReportProgress {
 public:
  void Open(const QString&) override {}
  void ShowPage(int) override {}
  void Pump() override {}
  void Close() override {}
};

std::shared_ptr<TReport> MakeReport(const std::shared_ptr<int>& row, int rows) {
  auto report = std::make_shared<TReport>();
  report->New();
  report->aTitle = Value::NewArray();
  report->aTitle.array().push_back(Value::Text("Movimientos"));
  report->Create();
  report->SetProgress(std::make_unique<QuietProgress>());
  report->bWhile = Block([row, rows](std::span<const Value>) { return Value::Logical(*row < rows); });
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

using Clock = std::chrono::steady_clock;

// One ToExcel of `rows` rows into `file`, in milliseconds (and of processor time in `cpu_ms`);
// negative when it failed.
double TimeToExcel(const std::filesystem::path& file, int rows, double* cpu_ms = nullptr) {
  auto row = std::make_shared<int>(0);
  auto report = MakeReport(row, rows);
  const auto start = Clock::now();
  const std::clock_t cpu_start = std::clock();
  const bool written = report->ToExcel(file.string());
  if (cpu_ms != nullptr) *cpu_ms = double(std::clock() - cpu_start) * 1000 / CLOCKS_PER_SEC;
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return written ? elapsed : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ToExcel(benchmark::State& state) {
  bench::App();
  const auto folder = std::filesystem::temp_directory_path() / "fondofijo-excel-bench";
  std::filesystem::create_directories(folder);
  const int rows = int(state.range(0));
  double elapsed = 0;
  for (auto _ : state) {
    bench::ResetPeak();
    elapsed = TimeToExcel(folder / "movimientos.xlsx", rows);
    if (elapsed < 0) state.SkipWithError("ToExcel failed");
  }
  state.counters["rows"] = rows;
  state.counters["peak_MB"] = bench::PeakMegabytes();
  state.counters["us_per_row"] = elapsed * 1000 / rows;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ToExcel)->Arg(kRows)->Arg(10 * kRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// ToExcel and its floor in turns, nine rounds of each (the side that starts changes every round),
// so that a slower moment of a shared machine weighs on both sides alike: the medians of each
// side's times, and the medians of the rounds' ratios.
void BM_ToExcelAgainstFloor(benchmark::State& state) {
  bench::App();
  const auto folder = std::filesystem::temp_directory_path() / "fondofijo-excel-floor";
  std::filesystem::create_directories(folder);
  const QString floor_file = QString::fromStdString((folder / "celdas.xlsx").string());
  std::vector<double> project, floor, ratios, cpu_ratios;
  const auto run_project = [&](double* cpu_ms) { return TimeToExcel(folder / "movimientos.xlsx", kRows, cpu_ms); };
  // The floor's own figures, elapsed and of processor time; false when it failed.
  const auto run_floor = [&](double* ms, double* cpu_ms) {
    QProcess program;
    program.start(QStringLiteral(FONDO_EXCEL_FLOOR), {floor_file, QString::number(kRows)});
    if (!program.waitForFinished(600000) || program.exitCode() != 0) return false;
    const QList<QByteArray> figures = program.readAllStandardOutput().trimmed().split(' ');
    *ms = figures.value(0).toDouble();
    *cpu_ms = figures.value(1).toDouble();
    return *ms > 0 && *cpu_ms > 0;
  };
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      double ours = 0, ours_cpu = 0, bare = 0, bare_cpu = 0;
      bool floor_ran = true;
      if (round % 2 == 0) {
        ours = run_project(&ours_cpu);
        floor_ran = run_floor(&bare, &bare_cpu);
      } else {
        floor_ran = run_floor(&bare, &bare_cpu);
        ours = run_project(&ours_cpu);
      }
      if (!floor_ran || ours < 0) {
        state.SkipWithError(floor_ran ? "ToExcel failed" : "the floor program failed");
        break;
      }
      project.push_back(ours);
      floor.push_back(bare);
      ratios.push_back(ours / bare);
      cpu_ratios.push_back(ours_cpu / bare_cpu);
    }
  }
  state.counters["ToExcel_ms"] = Median(project);
  state.counters["floor_ms"] = Median(floor);
  state.counters["ratio"] = Median(ratios);
  state.counters["cpu_ratio"] = Median(cpu_ratios);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ToExcelAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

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
      std::string key = "K";
      key += std::to_string(index);
      sheet.SetText(index + 2, 1, key);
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
    start_megabytes = bench::ResetPeak();
    state.ResumeTiming();
    if (!dataset->AppendFromXLS(workbook)) state.SkipWithError("AppendFromXLS failed");
    state.PauseTiming();
    import_peak_megabytes = bench::PeakMegabytes();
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
