#pragma once

// Fund movements written into a FondFMov table by the project's own engine, and the rows a SQL
// server should hold after they are imported, as the "mariadb" client prints them (UTF-8).
// Shared by the import tests and the import benchmark.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/os/codepage.h"

namespace sql_testing {

struct MovementRows {
  std::vector<std::vector<std::string>> expected;  // the live movements, by NUMEROMOV
  int deleted = 0;
};

inline std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Appends `count` movements to the FondFMov table at `path`: every 7th without a date, every 5th
// of amount 0, every 50th deleted; texts with accents, "Ñ", "€" and apostrophes, memos of
// several lines (every 3rd empty).
inline MovementRows WriteMovements(const std::string& path, int count) {
  MovementRows rows;
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok()) return rows;
  const std::vector<dbf::Field>& fields = table->fields();
  auto field = [&](const char* name) -> const dbf::Field& { return *table->FindField(name); };
  const int memo_index = table->FieldIndex("COMENTARIO");
  const char* beneficiaries[] = {"Jos\xE9 N\xFA\xF1" "ez", "D'Artagnan \x80", "\xD1" "o\xF1" "o & C\xED" "a.", "Mostrador"};
  for (int i = 1; i <= count; ++i) {
    std::string record = dbf::BlankRecord(table->header());
    const bool dated = i % 7 != 0;
    const dbf::CalendarDate date{2024, 1 + i % 12, 1 + i % 28};
    const long cents = i % 5 == 0 ? 0 : (i * 1237L) % 10000000L;
    char amount[32];
    std::snprintf(amount, sizeof amount, "%ld.%02ld", cents / 100, cents % 100);
    const std::string caja = i % 2 ? "01" : "02";
    const std::string almacen = i % 4 == 0 ? "" : "A1";
    const std::string hora = "10:" + std::to_string(10 + i % 50) + ":00";
    const std::string movto = i % 3 ? "E" : "I";
    const std::string concepto = std::to_string(10 + i % 90);
    const std::string comprobante = "Factura 'A-" + std::to_string(i) + "'";
    const std::string beneficiary = beneficiaries[i % 4];
    const std::string memo = i % 3 == 0 ? "" : "Pago n\xFAmero " + std::to_string(i) + "\r\nL\xEDnea dos: \xBFs\xED?";
    const bool verified = i % 2 == 0;
    dbf::PutFieldBytes(field("CAJA"), record, caja);
    dbf::PutFieldBytes(field("ALMACEN"), record, almacen);
    if (dated) (void)dbf::WriteDate(field("FECHA"), record, date);
    dbf::PutFieldBytes(field("HORA"), record, hora);
    (void)dbf::WriteNumber(field("NUMEROMOV"), record, i);
    (void)dbf::WriteNumber(field("MONTO"), record, static_cast<double>(cents) / 100);
    dbf::PutFieldBytes(field("MOVTO"), record, movto);
    dbf::PutFieldBytes(field("CONCEPTO"), record, concepto);
    dbf::PutFieldBytes(field("COMPROBANT"), record, comprobante);
    dbf::PutFieldBytes(field("BNEFICIARI"), record, beneficiary);
    (void)dbf::WriteNumber(field("SALDO"), record, static_cast<double>(cents) / 100);
    dbf::PutFieldBytes(field("STATUS"), record, "A");
    dbf::WriteLogical(field("VERIFICADO"), record, verified);
    uint32_t number = 0;
    if (!table->AppendRecord(record, number).ok()) return rows;
    if (!memo.empty()) (void)table->WriteMemo(number, static_cast<size_t>(memo_index), memo);
    if (i % 50 == 0) {
      (void)table->Delete(number);
      ++rows.deleted;
      continue;
    }
    char day[32];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d 00:00:00", date.year, date.month, date.day);
    rows.expected.push_back({caja, almacen, dated ? day : "NULL", hora, std::to_string(i), amount, movto, concepto,
                             os::Cp1252ToUtf8(comprobante), os::Cp1252ToUtf8(beneficiary), os::Cp1252ToUtf8(memo),
                             amount, "A", verified ? "1" : "0"});
  }
  (void)fields;
  return rows;
}

// The query that reads the movements back in the order and form of MovementRows::expected.
inline const char* kMovementQuery =
    "SELECT CAJA, ALMACEN, FECHA, HORA, NUMEROMOV, MONTO, MOVTO, CONCEPTO, COMPROBANT, BNEFICIARI, COMENTARIO, "
    "SALDO, STATUS, VERIFICADO + 0 FROM FondFMov ORDER BY NUMEROMOV";

}  // namespace sql_testing
