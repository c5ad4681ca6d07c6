// Speed of the normalisation of the fund's movements table: 100 000 movements of FondFMov, one
// field widened by the dictionary, copied into the new structure beside the table, swapped in,
// and its two tags (Fecha, Cajas) rebuilt. And of the import of those movements from another
// folder into a table that holds as many, both kept, with the same two
// tags rebuilt. Each run starts from the same old files.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>

#include "offscreen_app.h"
#include "admin/import_table.h"
#include "admin/normalize_table.h"
#include "admin/table_dictionary.h"
#include "helpers/vindex.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"

namespace {

// At 40 movements a day, 100,000 movements span 2,500 days.
constexpr uint32_t kMovements = 100'000;

using bench::App;

// The movements' structure; `beneficiary` is the width of BNEFICIARI.
std::vector<dbf::FieldSpec> Movements(uint32_t beneficiary) {
  using dbf::FieldType;
  // Fourteen fields; only BNEFICIARI's width varies: 40 in the old table and 50 in the dictionary
  // the normalisation applies.
  return {{"CAJA", FieldType::kCharacter, 2, 0},       {"ALMACEN", FieldType::kCharacter, 2, 0},
          {"FECHA", FieldType::kDate, 8, 0},           {"HORA", FieldType::kCharacter, 8, 0},
          {"NUMEROMOV", FieldType::kNumeric, 6, 0},    {"MONTO", FieldType::kNumeric, 12, 2},
          {"MOVTO", FieldType::kCharacter, 1, 0},      {"CONCEPTO", FieldType::kCharacter, 2, 0},
          {"COMPROBANT", FieldType::kCharacter, 10, 0}, {"BNEFICIARI", FieldType::kCharacter, beneficiary, 0},
          {"COMENTARIO", FieldType::kCharacter, 60, 0}, {"SALDO", FieldType::kNumeric, 12, 2},
          {"STATUS", FieldType::kCharacter, 1, 0},     {"VERIFICADO", FieldType::kLogical, 1, 0}};
}

// The index declaration that MKREINDEX follows, both in the setup and in the normalisation's
// reindex hook; both tags skip deleted records.
std::shared_ptr<vIndex> Declaration() {
  auto movements = vIndex::Make("FondFMov", "Fondos Fijos, Movimientos ");
  using xbase::Value;
  movements->AddTag(Value::Text("Fecha"), Value::Text("DtoS(Fecha)"), Value::Text("!Deleted()"));
  movements->AddTag(Value::Text("Cajas"), Value::Text("DtoS(Fecha)+Caja+Almacen"), Value::Text("!Deleted()"));
  return movements;
}

// Prints the failing status before aborting, so a broken setup ends the program with its reason.
void Check(const dbf::Status& status) {
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.ToString().c_str());
    std::abort();
  }
}

// Writes the old table: a period's movements a day, a few deleted.
void WriteMovements(const std::string& path) {
  // The old table is made with BNEFICIARI 40 wide.
  Check(dbf::Table::Create(os::Env::Default(), path, Movements(40)));
  std::unique_ptr<dbf::Table> table;
  Check(dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table));
  const std::vector<dbf::Field>& fields = table->fields();
  // The fixed seed makes every call write the same values, so the import's source matches Datos.
  std::mt19937 random(7);
  std::string record = dbf::BlankRecord(table->header());
  double balance = 0;
  for (uint32_t i = 0; i < kMovements; ++i) {
    // Forty records share a day. For i = 15000, day = 375 gives year 2021, month 1 + 13 % 12 = 2
    // and day 1 + 375 % 28 = 12.
    const int day = int(i / 40);
    Check(dbf::WriteDate(fields[2], record, {2020 + day / 336, 1 + day / 28 % 12, 1 + day % 28}));
    dbf::PutFieldBytes(fields[3], record, "10:15:00");
    Check(dbf::WriteNumber(fields[4], record, double(i % 40 + 1)));
    const double amount = double(random() % 500000) / 100;
    const bool income = random() % 4 == 0;
    // An income adds three times the amount and an expense subtracts it; the balance never falls
    // below zero.
    balance = std::max(0.0, balance + (income ? amount * 3 : -amount));
    Check(dbf::WriteNumber(fields[5], record, amount));
    dbf::PutFieldBytes(fields[6], record, income ? "I" : "E");
    // The concept keys run from "01" to "09".
    const char concept_key[] = {'0', char('1' + random() % 9), '\0'};
    dbf::PutFieldBytes(fields[7], record, concept_key);
    dbf::PutFieldBytes(fields[8], record, "FACTURA");
    dbf::PutFieldBytes(fields[9], record, "PROVEEDOR DE PAPELERIA DEL CENTRO");
    dbf::PutFieldBytes(fields[10], record, "COMPRA DE MATERIAL DE OFICINA");
    Check(dbf::WriteNumber(fields[11], record, balance));
    dbf::PutFieldBytes(fields[12], record, "A");
    dbf::WriteLogical(fields[13], record, random() % 2 == 0);
    // About one record in fifty is marked deleted.
    record[0] = random() % 50 == 0 ? '*' : ' ';
    uint32_t number = 0;
    Check(table->AppendRecord(record, number));
  }
  Check(table->Flush());
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary home whose folder "Datos" holds the movements with their two tags; Restore puts its
// files back as they were first.
class MovementsHome {
 public:
  // Writes and indexes the movements, then snapshots every file in Datos by name, the index files
  // included, for Restore.
  MovementsHome() {
    App();
    std::random_device device;
    home_ = std::filesystem::temp_directory_path() / ("fondofijo-admin-" + std::to_string(device()));
    std::filesystem::create_directories(home_ / "Datos");
    WriteMovements(Data() + "FondFMov.dbf");
    source = std::make_shared<TCdxDataSource>(Data());
    MKREINDEX(*declaration, source);
    for (const auto& entry : std::filesystem::directory_iterator(home_ / "Datos")) {
      files_[entry.path().filename()] = ReadBytes(entry.path());
    }
  }
  ~MovementsHome() { std::filesystem::remove_all(home_); }
  // Ends with a slash, so callers append file names directly.
  std::string Data() const { return (home_ / "Datos").string() + "/"; }
  std::string Folder(const std::string& name) const {
    std::filesystem::create_directories(home_ / name);
    return (home_ / name).string() + "/";
  }
  // Removes every file in Datos, including any left by a run, before writing the snapshot back, so
  // each iteration starts from the first state.
  void Restore() const {
    for (const auto& entry : std::filesystem::directory_iterator(home_ / "Datos")) std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : files_) std::ofstream(Data() + name, std::ios::binary) << bytes;
  }
  uint32_t RecordCount() const {
    std::unique_ptr<dbf::Table> table;
    Check(dbf::Table::Open(os::Env::Default(), Data() + "FondFMov.dbf", {}, table));
    uint32_t count = 0;
    Check(table->RecordCount(count));
    return count;
  }

  // Declared before `source`, so it is built before the constructor body passes it to MKREINDEX.
  const std::shared_ptr<vIndex> declaration = Declaration();
  std::shared_ptr<TCdxDataSource> source;  // on Datos

 private:
  std::filesystem::path home_;
  std::map<std::string, std::string> files_;
};

void BM_NormalizeMovements(benchmark::State& state) {
  MovementsHome home;
  const std::string folder = home.Data();
  admin::DictionaryTable section;
  section.name = "FondFMov";
  // The dictionary section carries the same fields with BNEFICIARI widened to 50.
  for (const dbf::FieldSpec& spec : Movements(50)) section.fields.push_back({spec, 0});
  admin::NormalizeHooks hooks;
  hooks.log = [](std::string_view) {};
  // Captures `home` by reference; `home` outlives the loop that calls the hook.
  hooks.reindex = [&] { MKREINDEX(*home.declaration, home.source); };
  hooks.tags = {"Fecha", "Cajas"};
  // Always agrees to the swap, so the run never waits on a prompt.
  hooks.confirm_swap = [](const std::string&) { return true; };

  for (auto _ : state) {
    state.PauseTiming();
    // The restore is untimed; only the normalisation itself is measured.
    home.Restore();
    state.ResumeTiming();
    if (admin::NormalizeTable(section, {}, folder, os::Env::Default(), {}, "Fondos Fijos, Movimientos ", hooks) !=
        admin::NormalizeResult::kDone) {
      state.SkipWithError("the normalisation did not finish");
      break;
    }
  }
  std::unique_ptr<dbf::Table> table;
  Check(dbf::Table::Open(os::Env::Default(), folder + "FondFMov.dbf", {}, table));
  // A finished run must leave BNEFICIARI 50 wide and the same 100,000 records.
  if (table->FindField("BNEFICIARI")->length != 50) state.SkipWithError("wrong table");
  // The handle is released before RecordCount opens the table again.
  table.reset();
  const uint32_t count = home.RecordCount();
  if (count != kMovements) state.SkipWithError("wrong table");
  state.counters["movements"] = count;
}
// Three iterations of a heavy file job, timed on the wall clock.
BENCHMARK(BM_NormalizeMovements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportMovements(benchmark::State& state) {
  MovementsHome home;
  const std::string source = home.Folder("Origen");
  // The seed is the same, so Origen holds a copy of the movements already in Datos.
  WriteMovements(source + "FondFMov.dbf");
  admin::ImportHooks hooks;
  hooks.log = [](std::string_view) {};
  for (auto _ : state) {
    state.PauseTiming();
    home.Restore();
    state.ResumeTiming();
    if (admin::ImportTable("FondFMov", source, home.Data(), os::Env::Default(), {}, hooks).result !=
        admin::ImportOutcome::Result::kImported) {
      state.SkipWithError("the import did not finish");
      break;
    }
    // Rebuilding the two tags falls inside the timed part.
    MKREINDEX(*home.declaration, home.source);
  }
  const uint32_t count = home.RecordCount();
  // Both sets are kept, so the table must end with 200,000 records.
  if (count != 2 * kMovements) state.SkipWithError("wrong table");
  state.counters["movements"] = count;
}
BENCHMARK(BM_ImportMovements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
