#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/cdx_tag.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_test_support.h"
#include "platform/xbase/collation.h"
#include "support/temp_folder.h"

// A movements table for index tests: FECHA D, CAJA C 2, ALMACEN C 2, TIPO C 1, MONTO N 12 2,
// CONCEPTO C 6, a few thousand random rows kept in memory too, so that each test can work out
// the order a tag must have by sorting them itself.
namespace dbf_testing {

using Entry = std::pair<std::string, uint32_t>;

// One row of the movements table, as the test wrote it.
struct Movement {
  int year, month, day;
  std::string caja, almacen, tipo;
  double monto;
  std::string concepto;
  bool deleted;
};

inline std::vector<dbf::FieldSpec> MovementFields() {
  return {{"FECHA", dbf::FieldType::kDate, 8, 0},      {"CAJA", dbf::FieldType::kCharacter, 2, 0},
          {"ALMACEN", dbf::FieldType::kCharacter, 2, 0}, {"TIPO", dbf::FieldType::kCharacter, 1, 0},
          {"MONTO", dbf::FieldType::kNumeric, 12, 2},    {"CONCEPTO", dbf::FieldType::kCharacter, 6, 0}};
}

// The record bytes as the DBF layout stores them: flag, FECHA yyyymmdd, CAJA, ALMACEN, TIPO,
// MONTO right-aligned with two decimals, CONCEPTO padded with blanks.
inline std::string RecordBytes(const Movement& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%04d%02d%02d%-2s%-2s%-1s%12.2f%-6s", m.deleted ? '*' : ' ', m.year, m.month,
                m.day, m.caja.c_str(), m.almacen.c_str(), m.tipo.c_str(), m.monto, m.concepto.c_str());
  return std::string(text, 32);
}

inline std::string DateText(const Movement& m) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", m.year, m.month, m.day);
  return text;
}

// Code page 1252 capitals of the letters the test uses: ASCII and n with tilde (0xF1 -> 0xD1).
inline std::string Upper1252(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (static_cast<unsigned char>(c) == 0xF1) c = char(0xD1);
  }
  return text;
}

inline std::vector<Movement> RandomMovements(size_t count) {
  std::mt19937 random(20241201);
  static const char* const kConceptos[] = {"caja", "Banco", "\361ata", "ZETA", "abono", "Nomina", "otro", "A"};
  static const char* const kTipos[] = {"E", "S", "T"};
  std::vector<Movement> movements;
  for (size_t i = 0; i < count; ++i) {
    Movement m;
    m.year = 2023 + int(random() % 3);
    m.month = 1 + int(random() % 12);
    m.day = 1 + int(random() % 28);
    m.caja = "0" + std::to_string(1 + random() % 3);
    m.almacen = std::string(1, char('A' + random() % 3)) + std::to_string(random() % 2);
    m.tipo = kTipos[random() % 3];
    m.monto = double(int(random() % 200000) - 50000) / 100.0;
    m.concepto = kConceptos[random() % 8];
    m.deleted = random() % 10 == 0;
    movements.push_back(m);
  }
  return movements;
}

// Walks a tag top to bottom, bounded so that a fault cannot hang the test.
inline std::vector<Entry> Walk(dbf::CdxTag& tag) {
  std::vector<Entry> entries;
  dbf::Status status = tag.GoTop();
  EXPECT_TRUE(status.ok()) << status.ToString();
  while (status.ok() && !tag.eof() && entries.size() < 100000) {
    entries.emplace_back(tag.key(), tag.record_number());
    status = tag.Skip(1);
    EXPECT_TRUE(status.ok()) << status.ToString();
  }
  return entries;
}

// The tag's expected order, sorted here: character keys by the shared collation, then record.
inline std::vector<Entry> Sorted(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int order = xbase::CollateCompare(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  return entries;
}

// Writes the table (3000 rows, one in ten deleted) in a fresh folder; the product's tags are
// "DtoS(Fecha)+Caja+Almacen" for "!Deleted()", "Tipo" and "Upper(Concepto)".
class MovementsTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movements_ = RandomMovements(3000);
    dbf::Status status = dbf::Table::Create(os::Env::Default(), path_, MovementFields());
    ASSERT_TRUE(status.ok()) << status.ToString();
    auto table = dbf_testing::OpenTable(path_, dbf::OpenMode::kExclusive);
    for (const Movement& m : movements_) {
      uint32_t number;
      status = table->AppendRecord(RecordBytes(m), number);
      ASSERT_TRUE(status.ok()) << status.ToString();
    }
  }

  std::unique_ptr<dbf::IndexedTable> Open(dbf::OpenMode mode = dbf::OpenMode::kExclusive) {
    dbf::IndexedOpenOptions options;
    options.table.mode = mode;
    std::unique_ptr<dbf::IndexedTable> opened;
    dbf::Status status = dbf::IndexedTable::Open(os::Env::Default(), path_, options, opened);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return opened;
  }

  void AddProductTags(dbf::IndexedTable& table) {
    const dbf::TagDefinition tags[] = {{"Cajas", "DtoS(Fecha)+Caja+Almacen", "!Deleted()"},
                                       {"Tipo", "Tipo", ""},
                                       {"Concepto", "Upper(Concepto)", ""}};
    for (const dbf::TagDefinition& definition : tags) {
      dbf::Status status = table.AddTag(definition);
      ASSERT_TRUE(status.ok()) << status.ToString();
    }
  }

  std::vector<Entry> ExpectedCajas() const {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < movements_.size(); ++i) {
      const Movement& m = movements_[i];
      if (!m.deleted) entries.emplace_back(DateText(m) + m.caja + m.almacen, i + 1);
    }
    return Sorted(entries);
  }
  std::vector<Entry> ExpectedTipo() const {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < movements_.size(); ++i) entries.emplace_back(movements_[i].tipo, i + 1);
    return Sorted(entries);
  }
  std::vector<Entry> ExpectedConcepto() const {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < movements_.size(); ++i) {
      std::string key = Upper1252(movements_[i].concepto);
      key.resize(6, ' ');
      entries.emplace_back(key, i + 1);
    }
    return Sorted(entries);
  }

  testing_support::TempFolder folder_;
  std::string path_ = folder_.File("Movs.dbf");
  std::vector<Movement> movements_;
};

}  // namespace dbf_testing
