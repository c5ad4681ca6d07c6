// The fund voucher through the script-driven document: a 100-line voucher script (the shipped
// one with a block of further statements) compiled from a cold cache and printed into a one-page
// PDF; the same with the program taken from the caller's cache; and 1,000 vouchers the way the
// fund window reprints them (the script from the process's compile cache, the data, the layout
// and one PDF each). Targets: under 50 ms cold, under 10 ms from the cache, 1,000 vouchers under
// 10 s.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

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

// The fund window empties its cache before every print: the script comes from the process's
// compile cache.
void BM_ThousandVouchersAsReprinted(benchmark::State& state) {
  TheHome();
  for (auto _ : state) {
    for (int i = 1; i <= 1000; ++i) {
      Value cache;
      PrintOne(cache, i);
    }
  }
}
BENCHMARK(BM_ThousandVouchersAsReprinted)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
