#pragma once

// What the benchmark programs' table setups share: a fresh folder for their files, a new table
// opened alone for filling, and the funds' movements table of the dataset benchmarks. Any
// failure aborts: a benchmark over a half-made table measures nothing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"

namespace bench {

// A new folder in the temporary folder, named `prefix` and a random number.
inline std::filesystem::path NewFolder(std::string_view prefix) {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Creates the table at `path` with `fields` and opens it exclusively, for appending records.
inline std::unique_ptr<dbf::Table> CreateForFilling(const std::string& path, const std::vector<dbf::FieldSpec>& fields) {
  if (!dbf::Table::Create(os::Env::Default(), path, fields).ok()) std::abort();
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok()) std::abort();
  return table;
}

// The table at `path` as a dataset opened alone, for making its tags.
inline std::unique_ptr<kit::XDbfDataSet> OpenExclusiveDataSet(const std::string& path) {
  std::unique_ptr<kit::XDbfDataSet> dataset;
  kit::DbfDataSetOptions options;
  options.shared = false;
  if (!kit::XDbfDataSet::Open(os::Env::Default(), path, options, dataset).ok()) std::abort();
  return dataset;
}

// The funds' movements table: CAJA C4 (50 funds, interleaved, so a fund's order jumps about the
// file), FOLIO C8 (the movement's number), IMPORTE N12,2, STATUS C1 ("C" for one movement in
// `closed_every`, "A" the others) and FECHA D (a thousand movements a day from 1 January 2024).
struct FundMovements {
  const char* folder_prefix;
  uint32_t records;
  uint32_t closed_every;
  // Tags made after the tag CAJA (Caja+Folio): name and key.
  std::vector<std::pair<std::string, std::string>> tags;
};

inline const xbase::Date kFirstMovementDay = xbase::MakeDate(2024, 1, 1);

// Movement i's day.
inline xbase::Date MovementDay(uint32_t i) { return xbase::Date{kFirstMovementDay.julian + int32_t(i / 1000)}; }

// Makes the table in a new folder (removed when the program ends) and answers its path.
inline std::string MakeFundMovements(const FundMovements& table_spec) {
  const auto folder = NewFolder(table_spec.folder_prefix);
  const std::string table_path = (folder / "movs.dbf").string();
  const std::vector<dbf::FieldSpec> fields = {
      {"CAJA", dbf::FieldType::kCharacter, 4, 0},   {"FOLIO", dbf::FieldType::kCharacter, 8, 0},
      {"IMPORTE", dbf::FieldType::kNumeric, 12, 2}, {"STATUS", dbf::FieldType::kCharacter, 1, 0},
      {"FECHA", dbf::FieldType::kDate, 8, 0},
  };
  std::unique_ptr<dbf::Table> table = CreateForFilling(table_path, fields);
  std::string record = dbf::BlankRecord(table->header());
  char caja[8];
  char folio[16];
  for (uint32_t i = 0; i < table_spec.records; ++i) {
    std::snprintf(caja, sizeof caja, "%04u", i % 50);
    std::snprintf(folio, sizeof folio, "%08u", i);
    dbf::PutFieldBytes(table->fields()[0], record, caja);
    dbf::PutFieldBytes(table->fields()[1], record, folio);
    (void)dbf::WriteNumber(table->fields()[2], record, (i % 1000) * 1.5);
    dbf::PutFieldBytes(table->fields()[3], record, i % table_spec.closed_every == 0 ? "C" : "A");
    int year = 0, month = 0, day = 0;
    xbase::SplitDate(MovementDay(i), year, month, day);
    (void)dbf::WriteDate(table->fields()[4], record, {year, month, day});
    uint32_t number = 0;
    if (!table->AppendRecord(record, number).ok()) std::abort();
  }
  table.reset();
  std::unique_ptr<kit::XDbfDataSet> dataset = OpenExclusiveDataSet(table_path);
  if (!dataset->AddTag("CAJA", "Caja+Folio")) std::abort();
  for (const auto& [name, key] : table_spec.tags) {
    if (!dataset->AddTag(name, key)) std::abort();
  }
  static std::vector<std::filesystem::path> made;
  if (made.empty()) std::atexit([] {
      for (const auto& each : made) std::filesystem::remove_all(each);
    });
  made.push_back(folder);
  return table_path;
}

}  // namespace bench
