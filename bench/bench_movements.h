#pragma once

// The movements table the table-engine benchmarks share: FECHA D, CAJA C2, ALMACEN C2,
// MONTO N12,2, CONCEPTO C2 and a text, filled as a fund fills it (dates run forward with the
// records, a few days back at most; one record in twenty deleted).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"

namespace bench {

inline const std::vector<dbf::FieldSpec> kMovementFields = {
    {"FECHA", dbf::FieldType::kDate, 8, 0},      {"CAJA", dbf::FieldType::kCharacter, 2, 0},
    {"ALMACEN", dbf::FieldType::kCharacter, 2, 0}, {"MONTO", dbf::FieldType::kNumeric, 12, 2},
    {"CONCEPTO", dbf::FieldType::kCharacter, 2, 0}, {"DETALLE", dbf::FieldType::kCharacter, 40, 0},
};

// Movement number `i` into `record`.
inline void FillMovement(const std::vector<dbf::Field>& fields, uint32_t i, std::mt19937& random,
                         std::string& record) {
  const int day_number = int(i / 300) - int(random() % 3);
  const int year = 2015 + std::max(day_number, 0) / 336;
  const int month = 1 + std::max(day_number, 0) / 28 % 12;
  const int day = 1 + std::max(day_number, 0) % 28;
  (void)dbf::WriteDate(fields[0], record, {year, month, day});
  char text[16];
  std::snprintf(text, sizeof text, "%02u", unsigned(random() % 20));
  dbf::PutFieldBytes(fields[1], record, text);
  std::snprintf(text, sizeof text, "%02u", unsigned(random() % 5));
  dbf::PutFieldBytes(fields[2], record, text);
  (void)dbf::WriteNumber(fields[3], record, double(int(random() % 2000000) - 1000000) / 100);
  dbf::PutFieldBytes(fields[4], record, random() % 2 ? "EN" : "SA");
  dbf::PutFieldBytes(fields[5], record, "MOVIMIENTO DE CAJA CHICA");
  record[0] = random() % 20 == 0 ? '*' : ' ';
}

// Appends `count` movements one by one, as an import does: append, unlock.
inline void AppendMovements(dbf::Table& table, uint32_t count) {
  std::mt19937 random(11);
  std::string record = dbf::BlankRecord(table.header());
  for (uint32_t i = 0; i < count; ++i) {
    FillMovement(table.fields(), i, random, record);
    uint32_t number = 0;
    if (!table.AppendRecord(record, number).ok()) std::abort();
    (void)table.UnlockRecord(number);
  }
}

}  // namespace bench
