#include "admin/table_dictionary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table_header.h"

namespace admin {
namespace {

// A dictionary text: a header line, then the given lines, each ended by CR LF.
std::string Text(const std::vector<std::string>& lines, const std::string& header = std::string(78, '='),
                 bool crlf = true) {
  // The header always takes exactly one line, whatever its length or content; crlf picks CR LF or
  // a bare LF for every line, the header included.
  std::string text = header + (crlf ? "\r\n" : "\n");
  for (const std::string& line : lines) text += line + (crlf ? "\r\n" : "\n");
  return text;
}

// On failure the failing line number is printed with the test failure, and the dictionary is still
// returned so that later assertions can run.
Dictionary Parse(const std::string& text, DictionaryWidths widths = {}) {
  Dictionary dictionary;
  int bad_line = 0;
  EXPECT_TRUE(ParseDictionary(text, widths, dictionary, bad_line)) << "line " << bad_line;
  return dictionary;
}

TEST(TableDictionaryTest, FieldLinesTakeTheirWidthsAndKeys) {
  // Field lines read NAME TYPE WIDTH DECIMALS, and runs of spaces between the words are allowed. A
  // missing or non-numeric decimals word (CLIENTE, TASA) leaves decimals at 0. The loose line
  // after {B-} belongs to no block and adds nothing.
  const std::string text = Text({"{C+}", "{B+}", "Docs", "CLAVE C 2 0", "  FOLIO   C  Z  0  ", "SERIE C X 0",
                                 "CLIENTE C k", "MONTO N 12 2", "TASA N 5 x", "FECHA D 8 0", "ACTIVO L 1 0",
                                 "NOTAS M 10 0", "{B-}", "linea suelta que no cuenta"});
  // With the widths {8, 12, 7}, the letter Z gives FOLIO width 8, X gives SERIE width 12 and k
  // gives CLIENTE width 7. As the expected table shows, Z and k also mark their fields as keys,
  // while X and numeric widths do not.
  const Dictionary dictionary = Parse(text, {8, 12, 7});
  ASSERT_EQ(dictionary.tables.size(), 1u);
  const DictionaryTable& table = dictionary.tables[0];
  EXPECT_EQ(table.name, "Docs");
  struct Expected {
    const char* name;
    char type;
    uint32_t width;
    uint32_t decimals;
    bool key;
  };
  const Expected expected[] = {{"CLAVE", 'C', 2, 0, false},  {"FOLIO", 'C', 8, 0, true},  {"SERIE", 'C', 12, 0, false},
                               {"CLIENTE", 'C', 7, 0, true}, {"MONTO", 'N', 12, 2, false}, {"TASA", 'N', 5, 0, false},
                               {"FECHA", 'D', 8, 0, false},  {"ACTIVO", 'L', 1, 0, false}, {"NOTAS", 'M', 10, 0, false}};
  ASSERT_EQ(table.fields.size(), std::size(expected));
  for (size_t i = 0; i < table.fields.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(table.fields[i].spec.name, expected[i].name);
    EXPECT_EQ(static_cast<char>(table.fields[i].spec.type), expected[i].type);
    EXPECT_EQ(table.fields[i].spec.length, expected[i].width);
    EXPECT_EQ(table.fields[i].spec.decimals, expected[i].decimals);
    EXPECT_EQ(table.fields[i].is_key(), expected[i].key);
  }
  // Find matches names regardless of case, so "DOCS" finds the table declared as Docs, and it
  // answers a pointer into tables.
  EXPECT_EQ(dictionary.Find("DOCS"), &dictionary.tables[0]);
}

TEST(TableDictionaryTest, HeaderIsSkippedThroughItsLineEndWhateverItsLength) {
  // Each header length, including 79 characters and the empty header, must still leave {C+} as the
  // second line.
  for (const std::string& header : {std::string(78, '-'), std::string("corto"), std::string(79, '-'), std::string()}) {
    SCOPED_TRACE(header.size());
    const Dictionary dictionary = Parse(Text({"{C+}", "{B+}", "Tabla", "CLAVE C 2 0", "{B-}"}, header));
    ASSERT_EQ(dictionary.tables.size(), 1u);
    EXPECT_EQ(dictionary.tables[0].fields.size(), 1u);
  }
}

TEST(TableDictionaryTest, DamageIsReportedWithItsLine) {
  const std::vector<std::string> good = {"{C+}", "{B+}", "Tabla", "CLAVE C 2 0", "{B-}", "{D+}", "01", "{D-}"};
  struct Case {
    const char* what;
    size_t replace;    // index in `good` whose line is replaced (good.size(): appended)
    std::string line;
    int bad_line;      // the header is line 1
  };
  const Case cases[] = {
      {"line over 79 characters", 6, std::string(80, '1'), 8},
      {"79 characters are fine", 6, std::string(79, '1'), 0},
      {"unknown type", 3, "CLAVE Q 2 0", 5},
      {"missing width", 3, "CLAVE C", 5},
      {"width neither number nor letter", 3, "CLAVE C ZZ 0", 5},
      {"too many words", 3, "CLAVE C 2 0 9", 5},
      {"field name the engine refuses", 3, "1CLAVE C 2 0", 5},
      {"character field without width", 3, "CLAVE C 0 0", 5},
      {"table name with a folder", 2, "..\\Sistema", 4},
      {"table name with a wildcard", 2, "Tab*", 4},
      {"structure end outside a structure", 0, "{B-}", 2},
      {"rows before the structure ends", 4, "{D+}", 6},
      {"section start inside a structure", 3, "{C+}", 5},
      {"rows end without rows", 5, "{D-}", 7},
      {"block open at the end", good.size(), "{R+}", 11},
      {"rename line without hyphen", good.size(), "{R+}\r\nviejo", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = good;
    if (c.replace < lines.size()) {
      lines[c.replace] = c.line;
    } else {
      lines.push_back(c.line);
    }
    Dictionary dictionary;
    // The pre-filled table checks that a failed parse clears what the dictionary already held,
    // rather than leaving it in place.
    dictionary.tables.emplace_back();
    // Starting at -1 keeps a failure that never writes bad_line from matching any expected line
    // number.
    int bad_line = -1;
    const bool ok = ParseDictionary(Text(lines), {}, dictionary, bad_line);
    EXPECT_EQ(ok, c.bad_line == 0);
    if (c.bad_line != 0) {
      EXPECT_EQ(bad_line, c.bad_line);
      EXPECT_TRUE(dictionary.tables.empty()) << "nothing is answered from a damaged dictionary";
    }
  }
  // The message that DamagedDictionaryText builds ends with the line number it is given.
  EXPECT_EQ(DamagedDictionaryText(12),
            std::string("Archivo de Normalizaci\xF3n o Instalaci\xF3n Da\xF1") + "ado, l\xEDnea 12");
}

TEST(TableDictionaryTest, RenameBlocksKeepTheirPlaceAmongTheTables) {
  // A rename block before any structure has no table and sits before table 0. An {RF+} block names
  // its table on its first line (Compras) and sits before table 1, the number of tables read so
  // far. Each pair line splits at the hyphen into the old name and the new one.
  const Dictionary dictionary = Parse(Text({"{R+}", "CLIENTES.DBF - Clientes.dbf", "{R-}", "{C+}", "{B+}", "Clientes",
                                            "CLAVE C 5 0", "{B-}", "{RF+}", "Compras", "SUBTOT-SUBTOTAL", "{RF-}"}));
  ASSERT_EQ(dictionary.renames.size(), 2u);
  EXPECT_EQ(dictionary.renames[0].table, "");
  EXPECT_EQ(dictionary.renames[0].before_table, 0u);
  EXPECT_EQ(dictionary.renames[0].pairs,
            (std::vector<std::pair<std::string, std::string>>{{"CLIENTES.DBF", "Clientes.dbf"}}));
  EXPECT_EQ(dictionary.renames[1].table, "Compras");
  EXPECT_EQ(dictionary.renames[1].before_table, 1u);
  EXPECT_EQ(dictionary.renames[1].pairs[0].second, "SUBTOTAL");
}

TEST(TableDictionaryTest, SeedRowsFillTheFieldsByType) {
  dbf::TableHeader header;
  // The widths are kept small, so that values which are cut short, padded or too wide show up in
  // the expected bytes.
  ASSERT_TRUE(dbf::BuildHeader({{"CLAVE", dbf::FieldType::kCharacter, 2, 0},
                                {"NOMBRE", dbf::FieldType::kCharacter, 4, 0},
                                {"MONTO", dbf::FieldType::kNumeric, 8, 2},
                                {"FECHA", dbf::FieldType::kDate, 8, 0},
                                {"ACTIVO", dbf::FieldType::kLogical, 1, 0},
                                {"NOTAS", dbf::FieldType::kMemo, 10, 0}},
                               header)
                  .ok());
  // Returns field i's raw bytes from a record, padding included.
  auto field = [&](const std::string& record, size_t i) {
    return std::string(dbf::FieldBytes(header.fields[i], record));
  };
  struct Case {
    const char* row;
    const char* expected[5];  // CLAVE NOMBRE MONTO FECHA ACTIVO
  };
  // The same row drives every type. The second row's name of 10 characters is cut to NOMBRE's 4.
  // 100.5 is right-aligned with two decimals in MONTO's 8. A dd/mm/yy date becomes 20240201. True
  // gives T, but a lower-case t gives F. Non-numeric abc becomes 0.00. 123456789 cannot fit 8
  // characters with two decimals, so it stays blank, as does an empty date.
  const Case cases[] = {
      {"01,,X", {"01", "X   ", "        ", "        ", " "}},  // a run of commas is one separator
      {"01,Juan Perez,100.5,01/02/24,True", {"01", "Juan", "  100.50", "20240201", "T"}},
      {"02,A,abc,31/12/2023,t", {"02", "A   ", "    0.00", "20231231", "F"}},
      {"", {"  ", "    ", "        ", "        ", " "}},  // the empty row: an empty record
      {"03,B,123456789,,", {"03", "B   ", "        ", "        ", " "}},  // too wide: left empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Byte 0 of a dBASE record is its deletion mark, and SeedRecord leaves it a space, so every
    // seeded record is live.
    const std::string record = SeedRecord(header, c.row);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(field(record, i), c.expected[i]) << header.fields[i].name;
    EXPECT_EQ(field(record, 5), std::string(10, ' ')) << "memo fields are never filled";
    EXPECT_EQ(record[0], ' ');
  }
}

TEST(TableDictionaryTest, ShippedDictionaryIsSound) {
  Dictionary dictionary;
  int bad_line = 0;
  // Reads the shipped dictionary through the default environment with default widths; the damaged
  // line is printed if it is not kOk.
  ASSERT_EQ(ReadDictionary(*os::Env::Default(), FONDO_SOURCE_DIR "/share/Instalar.Velko", {}, dictionary, bad_line),
            DictionaryRead::kOk)
      << bad_line;
  std::vector<std::string> names;
  for (const DictionaryTable& table : dictionary.tables) names.push_back(table.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Params", "Concepto", "MultOpcs", "FondFijo", "FondFMov"}));
  // Params carries a single seed row, the empty one, which becomes a blank record.
  EXPECT_EQ(dictionary.tables[0].rows, std::vector<std::string>{""});
  // An absent file is answered as kMissing, a result kept apart from damage.
  EXPECT_EQ(ReadDictionary(*os::Env::Default(), "/nonexistent/Instalar.Velko", {}, dictionary, bad_line),
            DictionaryRead::kMissing);
}

}  // namespace
}  // namespace admin
