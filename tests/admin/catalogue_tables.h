/*
 * Each call to WriteCatalogue creates the table through testing_support::CreateIndexedTable and
 * appends one record per CatalogueRow. It adds both tags only after the last append, so they are
 * built over rows already on disk.
 */
#pragma once

// Real tables for the list-window tests: a catalogue "Catalogo" (CLAVE, NOMBRE, STATUS, CODIGO)
// with the tags "Clave" (live records) and "Papelera" (deleted ones), written in the data folder
// of an admin_testing::Home.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "screen/data/tdbfdataset.h"
#include "support/movement_tables.h"

namespace admin_testing {

// When deleted is set, the record's first byte becomes '*', which Rows in turn shows as a leading
// "*".
struct CatalogueRow {
  std::string clave;
  std::string nombre;
  std::string status;
  bool deleted = false;
};

// Its ASSERTs return only from this function; a caller keeps running unless it wraps the call in
// ASSERT_NO_FATAL_FAILURE.
inline void WriteCatalogue(const std::string& folder, const std::vector<CatalogueRow>& rows,
                           const std::string& name = "Catalogo") {
  const std::string path = folder + name + ".dbf";
  const std::vector<dbf::FieldSpec> fields = {{"CLAVE", dbf::FieldType::kCharacter, 5, 0},
                                              {"NOMBRE", dbf::FieldType::kCharacter, 20, 0},
                                              {"STATUS", dbf::FieldType::kCharacter, 1, 0},
                                              {"CODIGO", dbf::FieldType::kCharacter, 8, 0}};
  std::unique_ptr<dbf::IndexedTable> table;
  ASSERT_NO_FATAL_FAILURE(testing_support::CreateIndexedTable(path, fields, table));
  dbf::Table& dbf = table->table();
  for (const CatalogueRow& row : rows) {
    std::string record = dbf::BlankRecord(dbf.header());
    if (row.deleted) record[0] = '*';
    dbf::PutFieldBytes(dbf.fields()[0], record, row.clave);
    dbf::PutFieldBytes(dbf.fields()[1], record, row.nombre);
    dbf::PutFieldBytes(dbf.fields()[2], record, row.status);
    // CODIGO is derived from the key: "00001" becomes "C-00001", seven characters in an eight-wide
    // field.
    dbf::PutFieldBytes(dbf.fields()[3], record, "C-" + row.clave);
    uint32_t number = 0;
    ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
  }
  // The filters !Deleted() and Deleted() are opposites, so every record falls in exactly one of
  // the two tags.
  ASSERT_TRUE(table->AddTag({"CLAVE", "CLAVE", "!Deleted()", false, false}).ok());
  ASSERT_TRUE(table->AddTag({"PAPELERA", "CLAVE", "Deleted()", false, false}).ok());
}

}  // namespace admin_testing
