#pragma once

// A table read back record by record as stored, through an open of its own: what another
// program reading the files would find.

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"

namespace funds_testing {

// One record as stored: each field's text with the blanks around it removed (a memo field's
// text for memo fields), and the delete mark.
struct StoredRow {
  uint32_t record = 0;
  bool deleted = false;
  std::map<std::string, std::string> fields;
  const std::string& operator[](const std::string& name) const { return fields.at(name); }
};

inline std::string Stripped(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

// Every record of the table at `path`, read through a shared open of its own.
inline std::vector<StoredRow> ReadRows(const std::string& path) {
  std::vector<StoredRow> rows;
  std::unique_ptr<dbf::Table> table;
  EXPECT_TRUE(dbf::Table::Open(os::Env::Default(), path, {}, table).ok()) << path;
  if (!table) return rows;
  uint32_t count = 0;
  EXPECT_TRUE(table->RecordCount(count).ok());
  for (uint32_t number = 1; number <= count; ++number) {
    std::string record;
    EXPECT_TRUE(table->ReadRecord(number, record).ok());
    StoredRow& row = rows.emplace_back();
    row.record = number;
    row.deleted = record[0] == '*';
    for (const dbf::Field& field : table->fields()) {
      if (field.type == dbf::FieldType::kMemo) {
        std::string text;
        EXPECT_TRUE(table->ReadMemo(record, field, text, number).ok());
        row.fields[field.name] = text;
      } else {
        row.fields[field.name] = Stripped(dbf::FieldBytes(field, record));
      }
    }
  }
  return rows;
}

inline std::vector<StoredRow> LiveRows(const std::string& path) {
  std::vector<StoredRow> live;
  for (StoredRow& row : ReadRows(path)) {
    if (!row.deleted) live.push_back(std::move(row));
  }
  return live;
}

// A stored amount's text ("1249.50", "" for 0) in cents, read as a reader of the table would.
inline int64_t StoredCents(const std::string& text) {
  return text.empty() ? 0 : std::llround(std::stod(text) * 100);
}

}  // namespace funds_testing
