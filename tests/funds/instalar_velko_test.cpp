// The product's table dictionary, read as the installation reads it: a 78-character header line,
// then CR LF lines of at most 79 characters with the markers {C+} {B+} name fields {B-} and the
// seed rows between {D+} and {D-}; a field line is "name type width decimals".

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds_test_support.h"
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/cdx_tag.h"
#include "platform/dbf/expression_key.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/os/env.h"
#include "platform/xbase/dates.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// One field as the dictionary reader reports it: a type letter, a width and a number of decimals.
struct FieldLine {
  std::string name;
  char type = ' ';
  int width = 0;
  int decimals = 0;
};

// One table section: its field lines in order and its seed rows, each row a string.
struct TableSection {
  std::string name;
  std::vector<FieldLine> fields;
  std::vector<std::string> rows;
};

std::string Dictionary() { return funds_testing::ReadFile(FONDO_SOURCE_DIR "/share/Instalar.Velko"); }

// The dictionary as the system's one reader sees it.
std::vector<TableSection> Parse(const std::string& bytes) {
  admin::Dictionary dictionary;
  int bad_line = 0;
  EXPECT_TRUE(admin::ParseDictionary(bytes, {}, dictionary, bad_line)) << "line " << bad_line;
  std::vector<TableSection> tables;
  for (const admin::DictionaryTable& read : dictionary.tables) {
    TableSection& table = tables.emplace_back();
    table.name = read.name;
    table.rows = read.rows;
    for (const admin::DictionaryField& field : read.fields) {
      // The reader's field type is narrowed to its letter so the checks can compare it with 'C',
      // 'N', 'D', 'L' or 'M'.
      table.fields.push_back({field.spec.name, static_cast<char>(field.spec.type), static_cast<int>(field.spec.length),
                              static_cast<int>(field.spec.decimals)});
    }
  }
  return tables;
}

const FieldLine* Find(const TableSection& table, const std::string& name) {
  for (const FieldLine& field : table.fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// The product's functions read the settings object: each test has a fresh one of its own.
class InstalarVelkoTest : public ::testing::Test {
 protected:
  funds_testing::ProductSettings settings_;
};

TEST_F(InstalarVelkoTest, FileFollowsTheDictionaryLayout) {
  const std::string bytes = Dictionary();
  ASSERT_GT(bytes.size(), 80u);
  // The first line break sits at byte 78 and is CR LF, so the header holds exactly 78 characters.
  EXPECT_EQ(bytes.find_first_of("\r\n"), 78u);  // the header is exactly 78 characters
  EXPECT_EQ(bytes.substr(78, 2), "\r\n");
  size_t line_start = 0;
  // Each LF must follow a CR, and the text between them is at most 79 characters: a line starting
  // at byte 80 whose LF is at 160 has 160 - 1 - 80 = 79.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "line ending at byte " << i;
    EXPECT_LE(i - 1 - line_start, 79u) << "line at byte " << line_start;
    line_start = i + 1;
  }
  EXPECT_EQ(line_start, bytes.size()) << "the last line ends in CR LF";
}

TEST_F(InstalarVelkoTest, HoldsTheFiveProductTablesWithTheirWidths) {
  const std::vector<TableSection> tables = Parse(Dictionary());
  Value opened;
  // CARGADBFS fills an array whose entries start with a table name; the dictionary must list the
  // same tables in the same order.
  CARGADBFS(opened);
  ASSERT_EQ(tables.size(), opened.array().size());
  std::map<std::string, const TableSection*> by_name;
  for (size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i].name, opened.array()[i].array()[0].text());
    by_name[tables[i].name] = &tables[i];
  }

  struct Expected {
    const char* table;
    const char* fields;  // "NAME:type:width:decimals" in table order; width 0 = not checked
  };
  const Expected expected[] = {
      {"Concepto", "TIPO:C:1:0 CLAVE:C:2:0 DESCRIP:C:20:0 MOVTO:C:1:0 STATUS:C:1:0 PUBLICO:L:1:0 MODIFICA:L:1:0 "
                   "CLAVESAT:C:3:0"},
      {"MultOpcs", "TIPO:C:1:0 DESCRIP:C:50:0 CONCEPTO:C:2:0"},
      {"FondFijo", "FECHA:D:8:0 ABREHORA:C:8:0 ABREMONTO:N:15:2 INGRESOS:N:15:2 EGRESOS:N:15:2 NUMEROMOV:N:6:0 "
                   "CIERRE:L:1:0 CIERREHORA:C:8:0 CIERREMONT:N:15:2"},
      {"FondFMov", "CAJA:C:2:0 ALMACEN:C:2:0 FECHA:D:8:0 HORA:C:8:0 NUMEROMOV:N:6:0 MONTO:N:12:2 MOVTO:C:1:0 "
                   "CONCEPTO:C:2:0 COMPROBANT:C:50:0 BNEFICIARI:C:50:0 COMENTARIO:M:0:0 SALDO:N:15:2 STATUS:C:1:0 "
                   "VERIFICADO:L:1:0"},
      // Enciphered text keeps its length: the edits' limits, the combos' texts, the catalogue codes.
      {"Params", "EMPRESA:C:60:0 DIRECCION:C:50:0 NOEXTERIOR:C:10:0 NOINTERIOR:C:10:0 COLONIA:C:0:0 "
                 "LOCALIDAD:C:0:0 CIUDAD:C:0:0 ESTADO:C:0:0 PAIS:C:0:0 CODPOSTAL:C:8:0 RFC:C:15:0 CURP:C:18:0 "
                 "ID_COLONIA:C:0:0 ID_LOCALID:C:0:0 ID_CIUDAD:C:0:0 ID_ESTADO:C:0:0 ID_PAIS:C:0:0"},
  };
  for (const Expected& table : expected) {
    SCOPED_TRACE(table.table);
    ASSERT_TRUE(by_name.count(table.table));
    const TableSection& section = *by_name[table.table];
    // Each spec splits on ':' into name, type, width and decimals, and is compared with the field
    // at the same position.
    std::istringstream specs(table.fields);
    size_t position = 0;
    for (std::string spec; specs >> spec; ++position) {
      std::string name, type, width, decimals;
      std::istringstream parts(spec);
      std::getline(parts, name, ':');
      std::getline(parts, type, ':');
      std::getline(parts, width, ':');
      std::getline(parts, decimals, ':');
      ASSERT_LT(position, section.fields.size()) << name;
      const FieldLine& field = section.fields[position];
      EXPECT_EQ(field.name, name);
      EXPECT_EQ(field.type, type[0]) << name;
      // A width of 0 skips only the width check: the memo field and several Params fields still
      // have their name, type and decimals checked.
      if (std::stoi(width) != 0) {
        EXPECT_EQ(field.width, std::stoi(width)) << name;
      }
      EXPECT_EQ(field.decimals, std::stoi(decimals)) << name;
    }
    EXPECT_EQ(position, section.fields.size()) << "no fields beyond those the system reads";
  }
  // The combos hold catalogue names; the codes are short keys of the catalogues.
  for (const char* name : {"COLONIA", "LOCALIDAD", "CIUDAD", "ESTADO", "PAIS"}) {
    // The five combo fields must be at least 50 characters wide.
    EXPECT_GE(Find(*by_name["Params"], name)->width, 50) << name;
  }
  // Params starts with one empty record; the other tables start empty.
  EXPECT_EQ(by_name["Params"]->rows, std::vector<std::string>{""});
  for (const char* name : {"Concepto", "MultOpcs", "FondFijo", "FondFMov"}) EXPECT_TRUE(by_name[name]->rows.empty());
}

// Creates every dictionary table in `folder`, as the installation does before its seed rows.
void CreateTables(const testing_support::TempFolder& folder) {
  for (const TableSection& section : Parse(Dictionary())) {
    std::vector<dbf::FieldSpec> specs;
    for (const FieldLine& field : section.fields) {
      specs.push_back({field.name, static_cast<dbf::FieldType>(field.type), static_cast<uint32_t>(field.width),
                       static_cast<uint32_t>(field.decimals)});
    }
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), folder.File(section.name + ".dbf"), specs).ok());
  }
}

// On failure the error is recorded and a null table is returned, which the callers check.
std::unique_ptr<dbf::Table> OpenExclusive(const std::string& path) {
  std::unique_ptr<dbf::Table> table;
  const dbf::Status status = dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table);
  EXPECT_TRUE(status.ok()) << path;
  return table;
}

// Builds the declared tags of one declaration into the table's index file, in declaration order.
std::unique_ptr<dbf::CdxIndex> BuildTags(const testing_support::TempFolder& folder, xbase::Object& declaration,
                                         dbf::Table& table) {
  std::unique_ptr<dbf::CdxIndex> index;
  const std::string path = dbf::Table::IndexPathFor(folder.File(declaration.Get("cDBF").text() + ".dbf"));
  EXPECT_TRUE(dbf::CdxIndex::Create(os::Env::Default(), path, {false, true, false}, index).ok());
  const size_t tags = static_cast<size_t>(declaration.Get("nTags").number());
  for (size_t i = 0; i < tags; ++i) {
    const dbf::TagDefinition definition{declaration.Get("aTagsName").array()[i].text(),
                                        declaration.Get("aTagsKey").array()[i].text(),
                                        declaration.Get("aTagsFor").array()[i].text(), false, false};
    const dbf::Status status = dbf::AddExpressionTag(*index, table, definition);
    EXPECT_TRUE(status.ok()) << definition.name << ": " << status.ToString();
  }
  return index;
}

TEST_F(InstalarVelkoTest, DeclaredTagsBuildOnTheDictionaryTables) {
  testing_support::TempFolder folder;
  CreateTables(folder);
  const Value declarations = CARGAINDICES();
  // The name of each declaration's first tag, in the order CARGAINDICES returns them.
  const char* first_tags[] = {"TIPO", "FONDOFIJO", "FECHA", "FECHA"};
  ASSERT_EQ(declarations.array().size(), std::size(first_tags));
  for (size_t i = 0; i < declarations.array().size(); ++i) {
    xbase::Object& declaration = declarations.array()[i].object();
    SCOPED_TRACE(declaration.Get("cDBF").text());
    std::unique_ptr<dbf::Table> table = OpenExclusive(folder.File(declaration.Get("cDBF").text() + ".dbf"));
    ASSERT_TRUE(table);
    std::unique_ptr<dbf::CdxIndex> index = BuildTags(folder, declaration, *table);
    ASSERT_TRUE(index);
    // Every declared tag was built into the index, and the first tag comes first.
    ASSERT_EQ(index->tag_count(), static_cast<size_t>(declaration.Get("nTags").number()));
    EXPECT_EQ(index->tag(0).definition().name, first_tags[i]);
  }
}

// A fund period's header is found by seeking its period key on the tag Fecha of FondFijo.
TEST_F(InstalarVelkoTest, PeriodKeyFindsThePeriodHeader) {
  testing_support::TempFolder folder;
  CreateTables(folder);
  std::unique_ptr<dbf::Table> table = OpenExclusive(folder.File("FondFijo.dbf"));
  ASSERT_TRUE(table);
  const dbf::Field& fecha = *table->FindField("FECHA");
  // Physical order differs from date order.
  for (const char* day : {"20240310", "20240115", "20240203"}) {
    std::string record = dbf::BlankRecord(table->header());
    dbf::PutFieldBytes(fecha, record, day);
    uint32_t number = 0;
    ASSERT_TRUE(table->AppendRecord(record, number).ok());
  }
  const Value declarations = CARGAINDICES();
  // The third declaration is the one for FondFijo, which the next assertion confirms.
  xbase::Object& declaration = declarations.array()[2].object();
  ASSERT_EQ(declaration.Get("cDBF").text(), "FondFijo");
  std::unique_ptr<dbf::CdxIndex> index = BuildTags(folder, declaration, *table);
  ASSERT_TRUE(index);
  dbf::CdxTag& tag = *index->FindTag("Fecha");

  struct Case {
    int tipo_caja;
    xbase::Date date;
    bool found;
    uint32_t record;
  };
  // With TipoCaja 2 a date finds its month's header: February 29 finds record 3 and March 1 finds
  // record 1. With TipoCaja 1 only the exact day is found.
  const Case cases[] = {
      {2, xbase::MakeDate(2024, 2, 29), true, 3},  // the month's one header, opened on the 3rd
      {2, xbase::MakeDate(2024, 3, 1), true, 1},
      {2, xbase::MakeDate(2024, 4, 1), false, 0},
      {1, xbase::MakeDate(2024, 2, 3), true, 3},
      {1, xbase::MakeDate(2024, 2, 29), false, 0},  // daily: another day is another period
  };
  for (const Case& c : cases) {
    const std::string key = funds::PeriodKey(c.date, Value::Integer(c.tipo_caja));
    SCOPED_TRACE(key);
    bool found = false;
    ASSERT_TRUE(tag.Seek(key, false, false, found).ok());
    EXPECT_EQ(found, c.found);
    if (c.found) {
      EXPECT_EQ(tag.record_number(), c.record);
    }
  }
}

// Each dictionary section creates a table, and that table, opened again, reports the same field
// names, lengths and decimals in the same order.
TEST_F(InstalarVelkoTest, StructuresMakeRealTables) {
  testing_support::TempFolder folder;
  os::Env* env = os::Env::Default();
  for (const TableSection& section : Parse(Dictionary())) {
    SCOPED_TRACE(section.name);
    std::vector<dbf::FieldSpec> specs;
    for (const FieldLine& field : section.fields) {
      specs.push_back({field.name, static_cast<dbf::FieldType>(field.type), static_cast<uint32_t>(field.width),
                       static_cast<uint32_t>(field.decimals)});
    }
    const std::string path = folder.File(section.name + ".dbf");
    ASSERT_TRUE(dbf::Table::Create(env, path, specs).ok());
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(env, path, {}, table).ok());
    ASSERT_EQ(table->fields().size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      EXPECT_EQ(table->fields()[i].name, specs[i].name);
      EXPECT_EQ(table->fields()[i].length, specs[i].length);
      EXPECT_EQ(table->fields()[i].decimals, specs[i].decimals);
    }
  }
}

}  // namespace
