// Speed of the save of a fund entry into a period that already holds 100,000 movements: the
// header locked and read, the movement appended into a table and tag of 100,000 entries, the
// header written, both tables flushed.

#include <benchmark/benchmark.h>

#include "bench_tables.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds/fund_entry.h"
#include "funds/fund_money.h"
#include "funds/tappdata.h"
#include "helpers/vappdata.h"
#include "helpers/vindex.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/xbase/dates.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"

namespace {

constexpr uint32_t kMovements = 100'000;
// The same day as the "20261214" written into FECHA below, so each save lands in the filled
// period.
const xbase::Date kDay = xbase::MakeDate(2026, 12, 14);

// Numeric fields take their text as whole cents and are formatted to the field's length and
// decimals, e.g. "100" becomes 1.00; other types are stored as given. An unknown field or a value
// that does not fit aborts.
void Put(dbf::Table& table, std::string& record, const char* name, const std::string& text) {
  const dbf::Field* field = table.FindField(name);
  if (field == nullptr) std::abort();
  std::string stored = text;
  if (field->type == dbf::FieldType::kNumeric && !funds::FormatCents(std::stoll(text), field->length, field->decimals, stored)) {
    std::abort();
  }
  dbf::PutFieldBytes(*field, record, stored);
}

std::unique_ptr<dbf::Table> OpenExclusive(const std::string& path) {
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok()) std::abort();
  return table;
}

// The data folder: the product's tables, one open period of kMovements incomes of 1.00 each.
std::string PrepareData() {
  // The lambda runs once; every later call returns the same folder with its tables already filled.
  static const std::string data = [] {
    const auto folder = bench::NewFolder("fondofijo-save-");
    std::ifstream in(FONDO_SOURCE_DIR "/share/Instalar.Velko", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    admin::Dictionary dictionary;
    int bad_line = 0;
    // Parsed with empty widths, unlike InstallHome, which takes them from the settings.
    if (!admin::ParseDictionary(bytes, {}, dictionary, bad_line)) std::abort();
    admin::InstallHooks hooks;
    hooks.log = [](std::string_view) {};
    hooks.process_events = [] {};
    if (!admin::InstallTables(dictionary, folder.string(), CARGAINDICES(), os::Env::Default(), hooks).complete()) {
      std::abort();
    }
    {
      auto movements = OpenExclusive(admin::TablePathIn(*os::Env::Default(), folder.string(), "FondFMov"));
      // The fields shared by all movements are set once; the loop changes only NUMEROMOV and
      // SALDO.
      std::string record = dbf::BlankRecord(movements->header());
      Put(*movements, record, "FECHA", "20261214");
      Put(*movements, record, "HORA", "09:00:00");
      Put(*movements, record, "MOVTO", "I");
      Put(*movements, record, "CONCEPTO", "01");
      Put(*movements, record, "STATUS", "A");
      Put(*movements, record, "MONTO", "100");
      for (uint32_t i = 1; i <= kMovements; ++i) {
        // With i from 1, and taken as cents when the field is numeric, the numbers run 1.00 to
        // 100,000.00 and the balance runs from an opening of 1,000.00 upward by 1.00 per income.
        Put(*movements, record, "NUMEROMOV", std::to_string(uint64_t(i) * 100));
        Put(*movements, record, "SALDO", std::to_string(100000 + uint64_t(i) * 100));
        uint32_t number = 0;
        if (!movements->AppendRecord(record, number).ok()) std::abort();
      }
      auto headers = OpenExclusive(admin::TablePathIn(*os::Env::Default(), folder.string(), "FondFijo"));
      record = dbf::BlankRecord(headers->header());
      Put(*headers, record, "FECHA", "20261214");
      Put(*headers, record, "ABREHORA", "08:00:00");
      Put(*headers, record, "ABREMONTO", "100000");
      // The header agrees with the movements: incomes equal kMovements times 1.00 and NUMEROMOV
      // equals the last movement's.
      Put(*headers, record, "INGRESOS", std::to_string(uint64_t(kMovements) * 100));
      Put(*headers, record, "EGRESOS", "0");
      Put(*headers, record, "NUMEROMOV", std::to_string(uint64_t(kMovements) * 100));
      // CIERRE false leaves the period open, so the save is accepted into it.
      dbf::WriteLogical(*headers->FindField("CIERRE"), record, false);
      uint32_t number = 0;
      if (!headers->AppendRecord(record, number).ok()) std::abort();
    }
    // Every tag is rebuilt over the filled tables before any data set opens them.
    auto source = std::make_shared<TCdxDataSource>(folder.string());
    const xbase::Value declarations = CARGAINDICES();
    for (const xbase::Value& declaration : declarations.array()) {
      MKREINDEX(dynamic_cast<const vIndex&>(declaration.object()), source);
    }
    return folder.string();
  }();
  return data;
}

void BM_SaveIntoALargePeriod(benchmark::State& state) {
  // App data is reset at both ends so the settings this run adds do not carry over to other runs.
  ResetAppData();
  funds::CreateTAppData();
  AppData().AddData("CONFIG_TipoCaja", xbase::Value::Integer(1));
  const std::string data = PrepareData();
  // Both data sets stay open across iterations, so each save adds to a period that grows by one
  // entry per run.
  auto source = std::make_shared<TCdxDataSource>(data);
  auto headers = std::make_shared<TDBFDataSet>(source, "FondFijo");
  auto movements = std::make_shared<TDBFDataSet>(source, "FondFMov");
  if (!headers->Open().ok() || !movements->Open().ok()) std::abort();
  funds::FundEntry entry;
  entry.date = kDay;
  entry.income = true;
  entry.amount_cents = 100;
  entry.concept_text = "01: REPOSICION";
  entry.comment = "Reposici\xF3n de caja";
  for (auto _ : state) {
    const funds::SaveResult result = funds::SaveFundEntry(*headers, *movements, entry);
    // Any outcome other than saved aborts, since the timing would then not measure a save.
    if (result.outcome != funds::SaveOutcome::kSaved) std::abort();
    benchmark::DoNotOptimize(result.number);
  }
  // The record count after all iterations, the filled movements plus those the saves appended.
  state.counters["movements"] = double(movements->engine().RecCount());
  // The data sets are released before the app data they were opened under is reset.
  headers.reset();
  movements.reset();
  ResetAppData();
}
BENCHMARK(BM_SaveIntoALargePeriod)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
