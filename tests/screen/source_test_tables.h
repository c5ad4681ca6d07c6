/*
 * Shared fixtures for tests that need a small movements table. MakeMovements creates a DBF with
 * CAJA, NOMBRE and IMPORTE fields, fills it by cycling through kMovements, puts the deletion mark
 * on the rows flagged as deleted, and only then adds the requested tags to the production index.
 * OrderOf reads a tag's order back by moving the dataset from the top to Eof. The orders listed
 * above kMovements are the results those tests compare against.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/kit/dbf_dataset.h"

namespace source_test {

// One fixture row; when deleted is set, MakeMovements writes the record with the deletion mark.
struct Movement {
  const char* caja;
  const char* nombre;
  double importe;
  bool deleted;
};

// Record numbers 1 to 6.
//   Caja+Nombre:              3 2 5 4 1 6
//   Nombre, !Deleted():       4 6 2 1 5
//   Nombre, Deleted():        3
//   Importe descending:       6 2 5 3 1 4
//   Caja unique:              2 1 6
inline constexpr Movement kMovements[] = {
    {"0002", "PEREZ", 50, false},  {"0001", "LOPEZ", 200, false}, {"0001", "GARCIA", 75, true},
    {"0002", "ALONSO", 10, false}, {"0001", "RUIZ", 120, false},  {"0003", "DIAZ", 300, false},
};

// Creates the movements table at `path` (extra records repeat the list), with the tags given
// as {name, key} in its production index.
inline void MakeMovements(const std::string& path, const std::vector<dbf::TagDefinition>& tags = {},
                          size_t records = std::size(kMovements)) {
  os::Env* env = os::Env::Default();
  std::vector<dbf::FieldSpec> fields = {
      {"CAJA", dbf::FieldType::kCharacter, 4, 0},
      {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
      {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
  };
  ASSERT_TRUE(dbf::Table::Create(env, path, fields).ok()) << path;
  dbf::IndexedOpenOptions options;
  options.table.mode = dbf::OpenMode::kExclusive;
  std::unique_ptr<dbf::IndexedTable> table;
  ASSERT_TRUE(dbf::IndexedTable::Open(env, path, options, table).ok());
  dbf::Table& dbf = table->table();
  for (size_t i = 0; i < records; ++i) {
    // The modulo repeats the list when more records are asked for: with records = 8, records 7 and
    // 8 copy PEREZ and LOPEZ again.
    const Movement& movement = kMovements[i % std::size(kMovements)];
    std::string record = dbf::BlankRecord(dbf.header());
    dbf::PutFieldBytes(dbf.fields()[0], record, movement.caja);
    dbf::PutFieldBytes(dbf.fields()[1], record, movement.nombre);
    ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[2], record, movement.importe).ok());
    // '*' in the first byte is the dBASE deletion flag; this is how record 3, GARCIA, becomes the
    // only Deleted() record.
    if (movement.deleted) record[0] = '*';
    uint32_t record_number = 0;
    ASSERT_TRUE(dbf.AppendRecord(record, record_number).ok());
  }
  // Tags are added only after every record is appended, and a failure reports the tag's name.
  for (const dbf::TagDefinition& tag : tags) ASSERT_TRUE(table->AddTag(tag).ok()) << tag.name;
}

// The record numbers of a tag's order, deleted records included.
inline std::vector<uint32_t> OrderOf(kit::XDbfDataSet& dataset, const std::string& tag) {
  // The focus stays on this tag afterwards, so a caller that needs the previous order must set it
  // again.
  dataset.OrdSetFocus(tag);
  std::vector<uint32_t> order;
  for (dataset.GoTop(); !dataset.Eof(); dataset.Skip()) order.push_back(dataset.RecNo());
  return order;
}

}  // namespace source_test
