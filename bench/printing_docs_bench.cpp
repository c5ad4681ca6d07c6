// The document printer on 10,000 line items: SumDatas over them, Adjust when the first row is
// complete and when no row is, and 10,000 AddData statements run from a script; and a document of
// 1,000 rows (20 pages) laid out and written into a PDF file. Targets: SumDatas under 5 ms; Adjust
// in microseconds with a complete first row, under 20 ms with none; the 10,000 statements under
// 50 ms; the PDF document under 0.5 s.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "helpers/vappdata.h"
#include "helpers/vfunctions.h"
#include "offscreen_app.h"
#include "platform/xbase/expression.h"
#include "printing/vprintdocs.h"
#include "printing/vtranscommand.h"
#include "reports/tprinter.h"

namespace {

using xbase::Value;

constexpr int kRows = 10'000;

// A document whose line items have a quantity, a description and an amount; `complete` rows have
// every value, the others lack their amount.
std::shared_ptr<VPrintDocs> Document(bool complete, int rows = kRows) {
  bench::App();
  RegisterTextDateNumberFunctions();
  InstallPrintClasses();
  for (const auto& [name, value] : {std::pair{"FUENTES_PartNombre", Value::Text("Courier New")},
                                    std::pair{"FUENTES_PartAncho", Value::Integer(0)},
                                    std::pair{"FUENTES_PartAlto", Value::Integer(8)},
                                    std::pair{"FUENTES_StdNombre", Value::Text("Arial")},
                                    std::pair{"FUENTES_StdAncho", Value::Integer(0)},
                                    std::pair{"FUENTES_StdAlto", Value::Integer(10)},
                                    std::pair{"FUENTES_BldNombre", Value::Text("Arial")},
                                    std::pair{"FUENTES_BldAlto", Value::Integer(10)},
                                    std::pair{"FUENTES_TituloNombre", Value::Text("Arial")},
                                    std::pair{"FUENTES_TituloAlto", Value::Integer(12)}}) {
    AppData().AddData(name, value);
  }
  auto document = std::make_shared<VPrintDocs>();
  document->New();
  document->MakeFonts();
  VPrintDocs::Structure& items = document->structure(1);
  for (const auto& [field, picture] : {std::pair{"nCant", "9,999"}, std::pair{"cDescrip", "@s30"},
                                       std::pair{"nImporte", "@z999,999.99"}}) {
    auto column = document->AddCol(items);
    column->Set("cField", Value::Text(field));
    column->Set("cPicture", Value::Text(picture));
    column->Set("lFix", Value::Logical(false));
  }
  for (int i = 0; i < rows; ++i) {
    auto row = document->AddData(1, 1);
    row->Set("nCant", Value::Integer(i % 7 + 1));
    row->Set("cDescrip", Value::Text("Artículo de papelería número " + std::to_string(i)));
    if (complete) row->Set("nImporte", Value::Number(12.5 * (i % 13), 2));
  }
  return document;
}

void BM_SumDatas(benchmark::State& state) {
  auto document = Document(true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(document->SumDatas(":nCant * :nImporte", document->structure(1)));
  }
}
BENCHMARK(BM_SumDatas)->Unit(benchmark::kMillisecond);

void BM_AdjustCompleteFirstRow(benchmark::State& state) {
  auto document = Document(true);
  for (auto _ : state) document->Adjust(document->structure(1));
}
BENCHMARK(BM_AdjustCompleteFirstRow)->Unit(benchmark::kMicrosecond);

void BM_AdjustNoCompleteRow(benchmark::State& state) {
  auto document = Document(false);
  for (auto _ : state) document->Adjust(document->structure(1));
}
BENCHMARK(BM_AdjustNoCompleteRow)->Unit(benchmark::kMillisecond);

// 10,000 statements "oRow := oSelf:AddData(), oRow:nCant := n", each compiled once and run as a
// print format runs its line items.
void BM_AddDataFromScript(benchmark::State& state) {
  auto document = Document(true);
  printing::ScriptStatement statement{"oRow := oSelf:AddData(1, 2), oRow:nCant := 3", {}, "bench.v", 1};
  statement.code = xbase::Expression::Compile(statement.text, {&xbase::SafeRegistry(), nullptr});
  xbase::EvalContext context;
  context.self = Value::FromObject(document);
  context.variables = std::make_shared<xbase::Variables>();
  Value out;
  for (auto _ : state) {
    state.PauseTiming();
    document->ClearDatas(Value::Integer(2));
    state.ResumeTiming();
    for (int i = 0; i < kRows; ++i) printing::RunScriptStatement(statement, context, out);
  }
}
BENCHMARK(BM_AddDataFromScript)->Unit(benchmark::kMillisecond);

// 1,000 rows at 50 a page through GenPDF: Begin, Print, End into the PDF writer.
void BM_ThousandRowsToPdf(benchmark::State& state) {
  auto document = Document(true, 1'000);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "fondofijo-bench-docs";
  std::filesystem::create_directories(folder);
  AppData().AddData("DIR_PDF", Value::Text(folder.string()));
  AppData().AddData("EMPRESA_Nombre", Value::Text("Papeleria La Esperanza"));
  for (auto _ : state) {
    if (!document->GenPDF(Value::Text("Vale"), Value())) state.SkipWithError("GenPDF failed");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ThousandRowsToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
