// The document printer's model on 10,000 line items: SumDatas over them, Adjust when the first
// row is complete and when no row is, and 10,000 AddData statements run from a script. Targets:
// SumDatas under 5 ms; Adjust in microseconds with a complete first row, under 20 ms with none;
// the 10,000 statements under 50 ms.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "helpers/vappdata.h"
#include "helpers/vfunctions.h"
#include "offscreen_app.h"
#include "platform/xbase/expression.h"
#include "printing/vprintdocs.h"
#include "printing/vtranscommand.h"

namespace {

using xbase::Value;

constexpr int kRows = 10'000;

// A document whose line items have a quantity, a description and an amount; `complete` rows have
// every value, the others lack their amount.
std::shared_ptr<VPrintDocs> Document(bool complete) {
  bench::App();
  RegisterTextDateNumberFunctions();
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
  for (int i = 0; i < kRows; ++i) {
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

}  // namespace
