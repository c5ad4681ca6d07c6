#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"

namespace testing_support {

// One petty-cash movement of the small table the dataset tests share.
struct Movement {
  const char* caja;
  const char* nombre;
  double importe;
  bool deleted;
};

// Record numbers 1 to 6; record 3 is deleted.
//   Caja+Nombre:              3 2 5 4 1 6
//   Nombre, !Deleted():       4 6 2 1 5
//   Nombre, Deleted():        3
//   Importe descending:       6 2 5 3 1 4
//   Caja unique:              2 1 6
inline constexpr Movement kMovements[] = {
    {"0002", "PEREZ", 50, false},  {"0001", "LOPEZ", 200, false}, {"0001", "GARCIA", 75, true},
    {"0002", "ALONSO", 10, false}, {"0001", "RUIZ", 120, false},  {"0003", "DIAZ", 300, false},
};

// A record appended after the movements; it owns its text.
struct ExtraMovement {
  std::string caja;
  std::string nombre;
  double importe = 0;
  bool deleted = false;
};

// CAJA C 4, NOMBRE C 10, IMPORTE N 10 2, and NOTA M 10 when `memo`.
inline std::vector<dbf::FieldSpec> MovementFields(bool memo = false) {
  std::vector<dbf::FieldSpec> fields = {
      {"CAJA", dbf::FieldType::kCharacter, 4, 0},
      {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
      {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
  };
  if (memo) fields.push_back({"NOTA", dbf::FieldType::kMemo, 10, 0});
  return fields;
}

struct MovementTableOptions {
  bool memo = false;                         // adds the memo field NOTA (left empty)
  size_t records = std::size(kMovements);    // from kMovements; past its end the list starts again
  std::vector<ExtraMovement> extra;          // appended after those
  std::vector<dbf::TagDefinition> tags;      // added to the production index in this order
};

inline void AppendMovement(dbf::Table& table, const char* caja, const char* nombre, double importe, bool deleted) {
  std::string record = dbf::BlankRecord(table.header());
  dbf::PutFieldBytes(table.fields()[0], record, caja);
  dbf::PutFieldBytes(table.fields()[1], record, nombre);
  ASSERT_TRUE(dbf::WriteNumber(table.fields()[2], record, importe).ok());
  if (deleted) record[0] = '*';
  uint32_t record_number = 0;
  ASSERT_TRUE(table.AppendRecord(record, record_number).ok());
}

// Creates the table at `path` with `fields` and opens it exclusively with its production index,
// for appending records and adding tags; wrap the call in ASSERT_NO_FATAL_FAILURE.
inline void CreateIndexedTable(const std::string& path, const std::vector<dbf::FieldSpec>& fields,
                               std::unique_ptr<dbf::IndexedTable>& table) {
  os::Env* env = os::Env::Default();
  ASSERT_TRUE(dbf::Table::Create(env, path, fields).ok()) << path;
  dbf::IndexedOpenOptions options;
  options.table.mode = dbf::OpenMode::kExclusive;
  ASSERT_TRUE(dbf::IndexedTable::Open(env, path, options, table).ok()) << path;
}

// Creates the movements table at `path`; wrap the call in ASSERT_NO_FATAL_FAILURE to stop when it
// could not be made.
inline void MakeMovementTable(const std::string& path, const MovementTableOptions& options = {}) {
  std::unique_ptr<dbf::IndexedTable> table;
  ASSERT_NO_FATAL_FAILURE(CreateIndexedTable(path, MovementFields(options.memo), table));
  dbf::Table& dbf = table->table();
  for (size_t i = 0; i < options.records; ++i) {
    const Movement& movement = kMovements[i % std::size(kMovements)];
    AppendMovement(dbf, movement.caja, movement.nombre, movement.importe, movement.deleted);
  }
  for (const ExtraMovement& movement : options.extra) {
    AppendMovement(dbf, movement.caja.c_str(), movement.nombre.c_str(), movement.importe, movement.deleted);
  }
  for (const dbf::TagDefinition& tag : options.tags) ASSERT_TRUE(table->AddTag(tag).ok()) << tag.name;
}

}  // namespace testing_support
