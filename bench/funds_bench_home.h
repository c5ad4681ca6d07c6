#pragma once

// The home folder of the product's benchmarks: a fresh folder made the current one, the settings
// prepared as the program prepares them, the product's tables installed from the shipped
// dictionary into its data folder, and the offscreen application.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include <QApplication>

#include "bench_tables.h"
#include "offscreen_app.h"
#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds/startup.h"
#include "helpers/vappdata.h"
#include "helpers/vindex.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/xbase/dates.h"
#include "screen/data/mkreindex.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"

namespace funds_bench {

using bench::App;

// Makes the home folder (named after `prefix`), installs the tables and answers the data folder.
inline std::filesystem::path InstallHome(std::string_view prefix) {
  App();
  const auto home = bench::NewFolder(prefix);
  std::filesystem::current_path(home);
  funds::RegisterSystemFunctions();
  if (!funds::PrepareToolSettings().empty()) std::abort();
  std::ifstream in(FONDO_SOURCE_DIR "/share/Instalar.Velko", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  admin::Dictionary dictionary;
  int bad_line = 0;
  if (!admin::ParseDictionary(bytes, admin::WidthsFromSettings(), dictionary, bad_line)) std::abort();
  const auto data = home / "Datos";
  admin::InstallHooks hooks;
  hooks.log = [](std::string_view) {};
  hooks.process_events = [] {};
  if (!admin::InstallTables(dictionary, data.string(), CARGAINDICES(), os::Env::Default(), hooks).complete()) {
    std::abort();
  }
  return data;
}

// An exclusive open of a table of the data folder, for filling it fast.
inline std::unique_ptr<dbf::Table> OpenExclusive(const std::filesystem::path& data, const std::string& file) {
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), (data / (file + ".dbf")).string(), {dbf::OpenMode::kExclusive, false}, table)
           .ok()) {
    std::abort();
  }
  return table;
}

inline const dbf::Field* FieldNamed(const dbf::Table& table, const std::string& name) {
  for (const dbf::Field& field : table.fields()) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Rebuilds every tag of the product's tables on the data folder's data source.
inline void Reindex() {
  auto source = CDX_DATASOURCE();
  // The list is kept while the loop walks it (a loop over a temporary's array would not keep it).
  const xbase::Value declarations = CARGAINDICES();
  for (const xbase::Value& declaration : declarations.array()) {
    MKREINDEX(dynamic_cast<const vIndex&>(declaration.object()), source);
  }
}

// A blank FondFMov record of `date` with STATUS "A", for the movements a benchmark writes.
inline std::string MovementRecord(const dbf::Table& table, xbase::Date date) {
  std::string record = dbf::BlankRecord(table.header());
  int year = 0, month = 0, day = 0;
  xbase::SplitDate(date, year, month, day);
  (void)dbf::WriteDate(*FieldNamed(table, "FECHA"), record, {year, month, day});
  dbf::PutFieldBytes(*FieldNamed(table, "STATUS"), record, "A");
  return record;
}

// The tables reindexed and opened as the program holds them (AppData:oDataSource and
// AppData:oDBF<alias> for the movements, headers, concepts and free lists), daily periods, the
// working date `working`.
inline void ShareTables(xbase::Date working) {
  Reindex();
  auto source = CDX_DATASOURCE();
  AppData().Set("oDataSource", xbase::Value::FromObject(source));
  const struct {
    const char* alias;
    const char* file;
  } tables[] = {{"FondoFMovimientos", "FondFMov"}, {"FondoFijo", "FondFijo"}, {"Conceptos", "Concepto"},
                {"MultiOpciones", "MultOpcs"}};
  for (const auto& shared : tables) {
    auto table = VDBUSE(nullptr, shared.file, true, nullptr, true);
    if (!table) std::abort();
    AppData().AddData(std::string("oDBF") + shared.alias, xbase::Value::FromObject(table));
  }
  AppData().Set("dFechadeTrabajo", xbase::Value::FromDate(working));
  AppData().Set("CONFIG_TipoCaja", xbase::Value::Integer(1));
}

}  // namespace funds_bench
