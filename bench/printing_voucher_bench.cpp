// The fund voucher through the script-driven document: a 100-line voucher script (the shipped
// one with a block of further statements) compiled from a cold cache and printed into a one-page
// PDF; the same with the program taken from the caller's cache; and 1,000 vouchers the way the
// fund window reprints them (the script from the process's compile cache, the data, the layout
// and one PDF each). Targets: under 50 ms cold, under 10 ms from the cache, 1,000 vouchers under
// 10 s. The thousand vouchers are also measured against their floor (printing_voucher_floor: a
// bare Qt program in a process of its own, with the program's heap settings, drawing the same page
// into 1,000 PDF files put in place as the program puts its own) in stretches that alternate the
// two; the counters give the medians in milliseconds and their ratio.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <benchmark/benchmark.h>

#include "bench_median.h"
#include "helpers/vappdata.h"
#include "helpers/vfunctions.h"
#include "offscreen_app.h"
#include "platform/kit/data/x_struct_object.h"
#include "platform/xbase/dates.h"
#include "printing/formatodoctos.h"
#include "printing/script_ui.h"
#include "printing/vcompiler.h"
#include "reports/tprinter.h"

namespace {

using xbase::Value;

struct Home {
  Home() {
    bench::App();
    RegisterTextDateNumberFunctions();
    RegisterScriptFunctions();
    InstallPrintClasses();
    root = std::filesystem::temp_directory_path() / ("voucher-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Formatos");
    std::filesystem::create_directories(root / "Drivers");
    std::filesystem::create_directories(root / "PDF");
    std::ifstream in(FONDO_SOURCE_DIR "/share/ComprobanteFondoFijo.v", std::ios::binary);
    std::string script((std::istreambuf_iterator<char>(in)), {});
    // Fifty statements more, compiled but not run: a voucher script of a hundred lines.
    script += "Si (.F.)\r\n";
    for (int i = 0; i < 48; ++i) script += "Texto 120 Dice \"Renglon " + std::to_string(i) + "\"\r\n";
    script += "FinSi\r\n";
    std::ofstream(root / "Formatos" / "Vale100.v", std::ios::binary) << script;
    std::filesystem::copy_file(FONDO_SOURCE_DIR "/share/CommandsVars.velko", root / "Drivers" / "CommandsVars.velko",
                               std::filesystem::copy_options::overwrite_existing);
    AppData().AddData("DIR_Formatos", Value::Text((root / "Formatos").string() + "/"));
    AppData().AddData("DIR_Drivers", Value::Text((root / "Drivers").string() + "/"));
    AppData().AddData("DIR_PDF", Value::Text((root / "PDF").string()));
    AppData().AddData("EMPRESA_Nombre", Value::Text("Papeler\xED" "a Central"));
    AppData().AddData("dFechadeTrabajo", Value::FromDate(xbase::MakeDate(2026, 3, 15)));
  }
  ~Home() {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  std::filesystem::path root;
  std::unique_ptr<ScriptUi> silent = NewSilentScriptUi();
};

Home& TheHome() {
  static Home home;
  return home;
}

// One voucher: a new document, the program (from `cache` when it holds one), the data, a PDF.
void PrintOne(Value& cache, int number) {
  auto document = std::make_shared<FormatoDoctos>();
  document->set_ui(TheHome().silent.get());
  document->New();
  document->LoadForm(Value::Text("Vale100.v"), &cache);
  document->CompileForm();
  kit::XStruct& data = document->Record("oDocumento")->record();
  data.Set("cFolio", Value::Text(std::to_string(number)));
  data.Set("cConcepto", Value::Text("(10) PAPELERIA"));
  data.Set("cTipoDocumento", Value::Text("FACTURA"));
  data.Set("cBeneficiario", Value::Text("PAPELERA DEL CENTRO"));
  data.Set("mComentario", Value::Text("Hojas y sobres para la oficina"));
  data.Set("nMonto", Value::Number(150.5, 2));
  if (!document->GenPDF(Value::Text("Vale"), Value())) std::abort();
}

void BM_VoucherScriptColdToPdf(benchmark::State& state) {
  TheHome();
  int number = 0;
  for (auto _ : state) {
    ForgetCompiledScripts();
    Value cache;
    PrintOne(cache, ++number);
  }
}
BENCHMARK(BM_VoucherScriptColdToPdf)->Unit(benchmark::kMillisecond);

void BM_VoucherScriptCachedToPdf(benchmark::State& state) {
  TheHome();
  Value cache;
  PrintOne(cache, 0);
  int number = 0;
  for (auto _ : state) PrintOne(cache, ++number);
}
BENCHMARK(BM_VoucherScriptCachedToPdf)->Unit(benchmark::kMillisecond);

// Vouchers `first` to `first + count - 1` as the fund window reprints them: it empties its cache
// before every print, so the script comes from the process's compile cache.
void PrintVouchers(int first, int count) {
  for (int i = first; i < first + count; ++i) {
    Value cache;
    PrintOne(cache, i);
  }
}

// The floor's vouchers `first` to `first + count - 1`, into one file, as the vouchers are: the
// milliseconds its program says they took, or a negative figure when it failed.
double TimeFloorVouchers(int first, int count) {
  static const QString folder = [] {
    const std::filesystem::path path = TheHome().root / "Floor";
    std::filesystem::create_directories(path);
    return QString::fromStdString(path.string());
  }();
  QProcess program;
  program.start(QStringLiteral(FONDO_VOUCHER_FLOOR), {folder, QString::number(first), QString::number(count)});
  if (!program.waitForFinished(600000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
    return -1;
  }
  return program.readAllStandardOutput().trimmed().toDouble();
}

void BM_ThousandVouchersAsReprinted(benchmark::State& state) {
  TheHome();
  for (auto _ : state) PrintVouchers(1, 1000);
}
BENCHMARK(BM_ThousandVouchersAsReprinted)->Unit(benchmark::kSecond)->Iterations(1);

// Fifty vouchers, one pass: small enough to run under callgrind (--benchmark_filter=FiftyVouchers/)
// and compare with the floor's work (printing_voucher_floor <folder> 1 50 under callgrind).
void BM_FiftyVouchers(benchmark::State& state) {
  TheHome();
  for (auto _ : state) PrintVouchers(1, 50);
}
BENCHMARK(BM_FiftyVouchers)->Unit(benchmark::kMillisecond)->Iterations(1);

// A round is 1,000 vouchers and 1,000 floor vouchers, in ten stretches of 100 of each side that take
// turns (the side that starts changes every stretch), so that a slower moment of a shared machine
// weighs on both sides alike. The ratio is the median of the stretches' ratios; the times are the
// medians of the rounds' totals.
void BM_ThousandVouchersAgainstFloor(benchmark::State& state) {
  TheHome();
  using Clock = std::chrono::steady_clock;
  const auto timed = [](auto&& print) {
    const auto start = Clock::now();
    print();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  constexpr int kStretches = 10, kStretch = 100;
  std::vector<double> vouchers, floors, ratios;
  int stretch = 0;
  for (auto _ : state) {
    double vouchers_ms = 0, floor_ms = 0;
    for (int part = 0; part < kStretches; ++part, ++stretch) {
      const int first = part * kStretch + 1;
      const auto ours_part = [&] { PrintVouchers(first, kStretch); };
      double ours = 0, floor = 0;
      if (stretch % 2 == 0) {
        ours = timed(ours_part);
        floor = TimeFloorVouchers(first, kStretch);
      } else {
        floor = TimeFloorVouchers(first, kStretch);
        ours = timed(ours_part);
      }
      if (floor <= 0) {
        state.SkipWithError("the floor program failed");
        return;
      }
      vouchers_ms += ours;
      floor_ms += floor;
      ratios.push_back(ours / floor);
    }
    vouchers.push_back(vouchers_ms);
    floors.push_back(floor_ms);
  }
  state.counters["vouchers_ms"] = bench::Median(vouchers);
  state.counters["floor_ms"] = bench::Median(floors);
  state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_ThousandVouchersAgainstFloor)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
