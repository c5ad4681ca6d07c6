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
#include "helpers/vindex.h"
#include "platform/dbf/table.h"
#include "screen/data/mkreindex.h"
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

}  // namespace funds_bench
