/*
 * Tests CsvTable, which splits comma-separated text into a header of column names and rows of
 * trimmed cells. It also tests XTextQuery, which selects columns from such a file in the folder of
 * an XTextDataSource. The fixture writes one catalogue file. Run then sets the select and its
 * parameters, opens the query, walks from GoTop to Eof reading each selected column, and closes.
 * Conditions in a TextSelect take their parameters in the same order, and the tests cover case
 * folding, refused table and column names, damaged files, and the source's OnCreate event.
 */
#include "platform/kit/data/text_query.h"

#include <filesystem>
#include <fstream>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kit/app/event_binding.h"
#include "platform/kit/data/csv_table.h"
#include "platform/xbase/error.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Binary mode writes the bytes exactly as given, so the \r\n line ends in the cases stay as
// written.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Reads rows until NextRow reports none left, with cells refilled on each call.
std::vector<std::vector<std::string>> AllRows(kit::CsvTable& table) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> cells;
  while (table.NextRow(cells)) rows.push_back(cells);
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvTableTest, ReadsTheCatalogueForms) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> columns;
    Rows rows;
    bool damaged;
  };
  // In the damaged cases the rows before the bad one are delivered and the rest are dropped.
  const Case cases[] = {
      {"quoted commas and doubled quotes", "clave,descripcion\r\n01,\"Uno, dos\"\r\n02,\"Dice \"\"hola\"\"\"\r\n",
       {"clave", "descripcion"}, {{"01", "Uno, dos"}, {"02", "Dice \"hola\""}}, false},
      {"LF endings and no final line end", "a,b\n1,2\n3,4", {"a", "b"}, {{"1", "2"}, {"3", "4"}}, false},
      {"cells trimmed, keys keep their zeros", " a , b \r\n 007 ,  x y  \r\n", {"a", "b"}, {{"007", "x y"}}, false},
      {"short row and extra cells", "a,b,c\r\n1\r\n1,2,3,4\r\n", {"a", "b", "c"}, {{"1", "", ""}, {"1", "2", "3"}}, false},
      {"blank lines are no rows", "a\r\n\r\n   \r\nx\r\n\r\n", {"a"}, {{"x"}}, false},
      {"a line break inside quotes", "a,b\r\n\"uno\r\ndos\",2\r\n", {"a", "b"}, {{"uno\r\ndos", "2"}}, false},
      {"code page 1252 kept", "nombre\r\nM\xE9xico\r\n", {"nombre"}, {{"M\xE9xico"}}, false},
      {"UTF-8 mark read as UTF-8", "\xEF\xBB\xBFnombre\r\nM\xC3\xA9xico\r\n", {"nombre"}, {{"M\xE9xico"}}, false},
      {"quote never closed", "a,b\r\n1,2\r\n3,\"abierta\r\n4,5\r\n", {"a", "b"}, {{"1", "2"}}, true},
      {"text after a closing quote", "a,b\r\n1,2\r\n\"x\"y,3\r\n5,6\r\n", {"a", "b"}, {{"1", "2"}}, true},
  };
  for (const Case& c : cases) {
    // The table is built from the whole byte string, and its columns come from the first line.
    kit::CsvTable table(c.bytes);
    EXPECT_EQ(table.columns(), c.columns) << c.what;
    // AllRows reads the table to its end, so damaged() is checked after every row has been
    // attempted.
    EXPECT_EQ(AllRows(table), c.rows) << c.what;
    EXPECT_EQ(table.damaged(), c.damaged) << c.what;
  }
  // ColumnOf compares names without regard to case and answers -1 for a name that is not in the
  // header.
  kit::CsvTable named("Clave,DESCRIPCI\xD3N\r\n");
  EXPECT_EQ(named.ColumnOf("clave"), 0);
  EXPECT_EQ(named.ColumnOf("descripci\xF3n"), 1) << "letters of code page 1252 fold too";
  EXPECT_EQ(named.ColumnOf("fini"), -1);
}

class TextQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four rows whose pais column holds both MEX and mex, so case folding shows in the results.
    WriteBytes(folder_.File("catEstados.txt"),
               "estado,nombre,pais\r\nJAL,Jalisco,MEX\r\nDIF,Ciudad de M\xE9xico,MEX\r\nTX,Texas,USA\r\n"
               "MEX,M\xE9xico,mex\r\n");
    // The source is bound to the temp folder, and the table names in a select are files inside it.
    source_ = std::make_shared<kit::XTextDataSource>(folder_.path().string());
    query_ = std::make_shared<kit::XTextQuery>(source_);
  }
  // Returns each visited row as the texts of the selected columns, in the order the select names
  // them. It then closes the query so the next call starts afresh.
  Rows Run(kit::TextSelect select, std::vector<Value> params) {
    query_->SetSelect(std::move(select));
    query_->SetParams(std::move(params));
    query_->Open();
    Rows rows;
    for (query_->GoTop(); !query_->Eof(); query_->Skip()) {
      std::vector<std::string> row;
      for (const std::string& column : query_->select().columns) row.push_back(query_->FieldGet(column));
      rows.push_back(row);
    }
    query_->Close();
    return rows;
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<kit::XTextDataSource> source_;
  std::shared_ptr<kit::XTextQuery> query_;
};

TEST_F(TextQueryTest, ConditionsCompareTextWithoutRegardToCase) {
  using Match = kit::TextCondition::Match;
  // Table and column names fold case as well: CATESTADOS.TXT finds catEstados.txt and NOMBRE finds
  // nombre. pais equal to mex matches both MEX and mex, which gives three rows in file order.
  EXPECT_EQ(Run({"CATESTADOS.TXT", {"estado", "NOMBRE"}, {{"pais", Match::kEqual}}}, {Value::Text("mex")}),
            (Rows{{"JAL", "Jalisco"}, {"DIF", "Ciudad de M\xE9xico"}, {"MEX", "M\xE9xico"}}));
  // Both conditions must hold, taking the parameters in order: nombre against the first and pais
  // against the second.
  EXPECT_EQ(Run({"catEstados.txt", {"estado"}, {{"nombre", Match::kEqual}, {"pais", Match::kEqual}}},
                {Value::Text("M\xC9XICO"), Value::Text("MEX")}),
            (Rows{{"MEX"}}));
  // kPrefix matches cells that start with the parameter, so ciudad finds the row whose name starts
  // with Ciudad.
  EXPECT_EQ(Run({"catEstados.txt", {"estado"}, {{"nombre", Match::kPrefix}}}, {Value::Text("ciudad")}), (Rows{{"DIF"}}));
  // A typed value is only ever a value: quotes and statement words find nothing.
  EXPECT_EQ(Run({"catEstados.txt", {"estado"}, {{"pais", Match::kEqual}}}, {Value::Text("MEX' OR '1'='1")}), Rows{});
  // Statement gives the last select as text, with the file name as it was given and a ? for each
  // condition's parameter.
  EXPECT_EQ(query_->Statement(), "SELECT estado FROM catEstados.txt WHERE pais = ?");
}

TEST_F(TextQueryTest, RefusesWhatIsNotAPlainTableOrColumn) {
  using Match = kit::TextCondition::Match;
  struct Case {
    const char* what;
    kit::TextSelect select;
  };
  // fuera.txt is written in the temp folder's parent, where only a path can reach it.
  WriteBytes(folder_.path().parent_path().string() + "/fuera.txt", "a\r\n1\r\n");
  const Case cases[] = {
      {"missing file", {"catPais.txt", {"pais"}, {}}},
      {"a path", {"../fuera.txt", {"a"}, {}}},
      {"an absolute path", {folder_.File("catEstados.txt"), {"estado"}, {}}},
      {"missing column", {"catEstados.txt", {"clave"}, {}}},
      {"column that is statement text", {"catEstados.txt", {"estado FROM x"}, {}}},
      {"condition on a missing column", {"catEstados.txt", {"estado"}, {{"fini", Match::kEqual}}}},
  };
  // Each refusal is raised from Open as an xbase::Error, and the query stays closed.
  for (const Case& c : cases) {
    query_->SetSelect(c.select);
    EXPECT_THROW(query_->Open(), xbase::Error) << c.what;
    EXPECT_FALSE(query_->lOpen()) << c.what;
  }
  // Removes the file this test wrote beside the temp folder.
  std::filesystem::remove(folder_.path().parent_path() / "fuera.txt");
}

TEST_F(TextQueryTest, DamagedFileGivesItsGoodRowsThenTheError) {
  // The second data row opens a quote that never closes, so the file is damaged after its first
  // row.
  WriteBytes(folder_.File("catBanco.txt"), "clave,descripcion\r\n002,BANAMEX\r\n006,\"BANCOMEXT\r\n");
  query_->SetSelect({"catBanco.txt", {"clave"}, {}});
  // Open succeeds, and the damage is met only while rows are read.
  query_->Open();
  query_->GoTop();
  ASSERT_FALSE(query_->Eof());
  EXPECT_EQ(query_->FieldGet("clave"), "002");
  // Moving past the last good row reaches the damage and raises.
  EXPECT_THROW(query_->Skip(), xbase::Error);
  // No good row at all: the first move raises.
  query_->SetSelect({"catBanco.txt", {"clave"}, {{"clave", kit::TextCondition::Match::kEqual}}});
  query_->SetParams({Value::Text("999")});
  query_->Open();
  EXPECT_THROW(query_->GoTop(), xbase::Error);
}

TEST_F(TextQueryTest, CreateRaisesOnCreateWithTheSender) {
  int raised = 0;
  // The handler counts its calls and checks that its first argument is an object, the sender.
  source_->SetEvent("OnCreate", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value> args) {
                      ++raised;
                      EXPECT_TRUE(!args.empty() && args[0].is_object());
                      return Value();
                    }))));
  // Create raises OnCreate once and leaves the source connected.
  source_->Create();
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(source_->Get("lConnected").logical());
}

}  // namespace
