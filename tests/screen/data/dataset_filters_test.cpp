/*
 * Builds a seven-record table with a character, a numeric, a date and a logical field, and opens
 * it through a dataset bound to a stub grid. It then checks the filter and seek expressions the
 * dataset derives from the grid's column filters. Most cases set the grid's columns, ask the
 * dataset for its filter expression, set that on the engine and list the names that pass. So each
 * expected string follows the order of the records as written. OrderedColumnScope is checked on
 * its own: which typed filters become a top/bottom range on an order's key, and what those bounds
 * are. Script-facing entry points (Send, GETFILTEREXPRESSION) are compared with their C++ calls.
 */
#include "screen/data/bar_scope.h"
#include "screen/data/dataset_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/expression_text.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Grid stub that only hands back the filter and column filters a test stores in its public fields.
// Navigation and order calls do nothing, so results depend only on how the dataset builds its
// expressions.
class FilterGrid final : public DataSetGrid {
 public:
  void DSNavigate(int, const xbase::Value&, const xbase::Value&) override {}
  std::string cOrgFilter() const override { return org_filter; }
  void set_cOrgFilter(const std::string& filter) override { org_filter = filter; }
  void OrderOff() override {}
  std::vector<ColumnFilter> ColumnFilters() const override { return columns; }
  // The grid's own filter, which the dataset combines with the column conditions (see
  // ColumnsJoinAfterTheGridsOwnFilter).
  std::string org_filter;
  // Replaced whole by each case. Entries are written here as typed text, a pattern, a field name
  // and a type character.
  std::vector<ColumnFilter> columns;
};

// One row to write. The date is kept as separate parts to feed WriteDate.
struct Person {
  const char* nombre;
  double importe;
  int year, month, day;
  bool activo;
};

// Records are appended in this order, numbered 1 to 7, and every expected name list below follows
// it. Values sit next to the edges the cases probe: 99.5, 100 and 100.01 around 100; 31/12/2023
// and 01/01/2024 around a year change; and a name with an apostrophe for quoting.
constexpr Person kPeople[] = {
    {"LOPEZ", 100, 2024, 1, 1, true},   {"LORENZO", 99.5, 2023, 12, 31, false}, {"GOMEZ", 250, 2024, 6, 1, true},
    {"O'BRIEN", 10, 2022, 3, 3, true},  {"ALVAREZ", 100.01, 2024, 1, 2, false}, {"MARTINEZ", 0, 2023, 1, 1, true},
    {"CARLOS", 5, 2025, 2, 2, false},
};

class DatasetFiltersTest : public ::testing::Test {
 protected:
  // Writes the table through the low-level dbf layer and releases that handle before the data
  // source opens the same file. The grid is attached last, once the dataset is open.
  void SetUp() override {
    os::Env* env = os::Env::Default();
    const std::vector<dbf::FieldSpec> fields = {
        {"NOMBRE", dbf::FieldType::kCharacter, 20, 0},
        {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
        {"FECHA", dbf::FieldType::kDate, 8, 0},
        {"ACTIVO", dbf::FieldType::kLogical, 1, 0},
    };
    const std::string path = folder_.File("gente.dbf");
    ASSERT_TRUE(dbf::Table::Create(env, path, fields).ok());
    std::unique_ptr<dbf::Table> table;
    // Held exclusive while appending; table.reset() below releases it so the dataset can open the
    // file afterwards.
    ASSERT_TRUE(dbf::Table::Open(env, path, {dbf::OpenMode::kExclusive, false}, table).ok());
    for (const Person& person : kPeople) {
      // Each record starts blank from the header's layout, and its four fields are written in
      // place by position, in the order of the field specs above.
      std::string record = dbf::BlankRecord(table->header());
      dbf::PutFieldBytes(table->fields()[0], record, person.nombre);
      ASSERT_TRUE(dbf::WriteNumber(table->fields()[1], record, person.importe).ok());
      ASSERT_TRUE(dbf::WriteDate(table->fields()[2], record, {person.year, person.month, person.day}).ok());
      dbf::WriteLogical(table->fields()[3], record, person.activo);
      uint32_t record_number = 0;
      ASSERT_TRUE(table->AppendRecord(record, record_number).ok());
    }
    table.reset();
    // The data source is rooted at the temp folder, and the dataset names the table without its
    // extension.
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "gente");
    ASSERT_TRUE(dataset_->Open().ok());
    dataset_->SetDbBrowse(&grid_);
  }

  // The names the grid's column filters let through, or "error" when the filter did not compile.
  std::string Matches() {
    const std::string filter = dataset_->GetFilterExp();
    // SetFilter returns false when the expression does not compile. The expression is returned
    // with the error so the failing case shows what was built.
    if (!dataset_->engine().SetFilter(filter)) return "error: " + filter;
    std::string names;
    // Walks the engine from the top in its current order, so only records passing the filter are
    // visited.
    for (dataset_->engine().GoTop(); !dataset_->engine().Eof(); dataset_->engine().Skip()) {
      std::string name = dataset_->Get("NOMBRE").text();
      // Strips the blank padding of the 20-character field. On an all-blank name, find_last_not_of
      // gives npos, and npos + 1 wraps to 0, so the whole string is erased.
      name.erase(name.find_last_not_of(' ') + 1);
      names += (names.empty() ? "" : " ") + name;
    }
    return names;
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
  // SetDbBrowse is given this member's address, so the grid lives as long as the fixture.
  FilterGrid grid_;
};

// Each row types one filter into one column and lists the names that should pass. Matching ignores
// case, since lowercase typed text finds uppercase names. Traced: "lo" without % acts as
// "contains", so it matches LOPEZ, LORENZO and CARLOS. "lo%" anchors at the start and drops
// CARLOS. For numbers, "<>100" excludes only LOPEZ, not ALVAREZ at 100.01, and ">100.005" keeps
// GOMEZ and ALVAREZ. Text that closes a quote and adds .OR. clauses matches nothing, and so does
// text holding each quote and bracket character. The typed text stays one literal value.
TEST_F(DatasetFiltersTest, ColumnFiltersSelectTheTypedValues) {
  struct Case {
    const char* field;
    const char* typed;
    const char* names;
  };
  const Case cases[] = {
      {"NOMBRE", "%ez", "LOPEZ GOMEZ ALVAREZ MARTINEZ"},
      {"NOMBRE", "lo%", "LOPEZ LORENZO"},
      {"NOMBRE", "lo", "LOPEZ LORENZO CARLOS"},
      {"NOMBRE", "%lo%", "LOPEZ LORENZO CARLOS"},
      {"NOMBRE", "a;b:m;x", "MARTINEZ CARLOS"},
      {"NOMBRE", "lo,go;z", "LOPEZ LORENZO GOMEZ"},
      {"NOMBRE", "o'brien", "O'BRIEN"},
      {"NOMBRE", "O'B%", "O'BRIEN"},
      {"NOMBRE", "') .OR. .T. .OR. ('", ""},
      {"NOMBRE", "a'b\"c]d", ""},
      {"IMPORTE", "<100", "LORENZO O'BRIEN MARTINEZ CARLOS"},
      {"IMPORTE", ">=100", "LOPEZ GOMEZ ALVAREZ"},
      {"IMPORTE", "100", "LOPEZ"},
      {"IMPORTE", "<>100", "LORENZO GOMEZ O'BRIEN ALVAREZ MARTINEZ CARLOS"},
      {"IMPORTE", ">100.005", "GOMEZ ALVAREZ"},
      {"FECHA", ">=01/01/2024", "LOPEZ GOMEZ ALVAREZ CARLOS"},
      {"FECHA", "<01/01/2023", "O'BRIEN"},
      {"FECHA", "31/12/2023", "LORENZO"},
      {"ACTIVO", "no", "LORENZO ALVAREZ CARLOS"},
      {"ACTIVO", "s", "LOPEZ GOMEZ O'BRIEN MARTINEZ"},
  };
  for (const Case& test : cases) {
    // Columns are replaced on each pass, so cases never combine. The failure message carries the
    // expression that was built.
    grid_.columns = {{test.typed, "", test.field, 0}};
    EXPECT_EQ(Matches(), test.names) << test.field << " " << test.typed << ": " << dataset_->GetFilterExp();
  }
}

// Checks when a column filter can be served as a range on an order key. Only a "starts with"
// pattern or a single a:b range qualifies, and only when the key is Upper() of that same field
// alone, matched regardless of case and spacing. A bare NOMBRE key is refused because it compares
// case. Traced: "ab%" gives top and bottom both "AB", the prefix uppercased, and "b:dz" gives top
// "B" and bottom "DZ". A blank kept inside a prefix stays in the bounds, while a bound ending in a
// blank is refused.
TEST(OrderedColumnScope, OnlyConditionsTheOrdersKeyHoldsExactly) {
  struct Case {
    const char* key;
    ColumnFilter column;
    bool fits;
    const char* top;
    const char* bottom;
  };
  const Case cases[] = {
      {"Upper( NOMBRE )", {"ab%", "", "Nombre", 'C'}, true, "AB", "AB"},
      {"UPPER(nombre)", {"b:dz;x", "", "NOMBRE", 'C'}, true, "B", "DZ"},
      {"Upper(Nombre)", {"ab %", "", "NOMBRE", 'C'}, true, "AB ", "AB "},
      {"NOMBRE", {"ab%", "", "NOMBRE", 'C'}, false, "", ""},          // the key compares case
      {"Upper(Nombre)+Caja", {"ab%", "", "NOMBRE", 'C'}, false, "", ""},
      {"Upper(Nombre)", {"ab", "", "NOMBRE", 'C'}, false, "", ""},    // contains
      {"Upper(Nombre)", {"%ab", "", "NOMBRE", 'C'}, false, "", ""},   // ends with
      {"Upper(Nombre)", {"a,b%", "", "NOMBRE", 'C'}, false, "", ""},  // alternatives
      {"Upper(Nombre)", {"x;a:b", "", "NOMBRE", 'C'}, false, "", ""},
      {"Upper(Nombre)", {"a :b", "", "NOMBRE", 'C'}, false, "", ""},  // a bound ending blank
      {"Upper(Nombre)", {":b", "", "NOMBRE", 'C'}, false, "", ""},
      {"Upper(Nombre)", {"ab%", "'%' $ Nombre", "NOMBRE", 'C'}, false, "", ""},
      {"Upper(Caja)", {"ab%", "", "NOMBRE", 'C'}, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.column.typed);
    // The column under test is always second, behind a CAJA column with nothing typed, so the
    // scope must report index 1.
    const std::optional<BarScope> scope = OrderedColumnScope({{"", "", "CAJA", 'C'}, c.column}, c.key);
    ASSERT_EQ(scope.has_value(), c.fits);
    if (!scope) continue;
    EXPECT_EQ(scope->column, 1u);
    EXPECT_EQ(scope->top.text(), c.top);
    EXPECT_EQ(scope->bottom.text(), c.bottom);
  }
}

// Numbers and dates: the keys of StrZero() and DtoS(), or the values on a bare field's key;
// "" an open end. Under StrZero a negative key begins with "-" and sorts by its figures.
TEST(OrderedColumnScope, NumberAndDateComparisonsBecomeKeyRanges) {
  // Traced at width 10 with 2 decimals: ">10" becomes a top of 10.01, the next value at two
  // decimals, written "0000010.01". "<=500" leaves the top open and bottoms at "0000500.00". An
  // exact "10.5" gives equal bounds. Refused cases: ">=-3" would span negative and positive keys,
  // which do not lie together. 10.005 is finer than the decimals. 99999999 is wider than the
  // field. StrZero with another width, or Str, is not the field's own key. On a bare field key the
  // bounds are numbers, so ">2" becomes the next double above 2. Under DtoS, "<01/12/2026" bottoms
  // at "20261130", the day before.
  struct Case {
    const char* key;
    ColumnFilter column;
    bool fits;
    xbase::Value top, bottom;
  };
  using xbase::Value;
  const ColumnFilter amount{"", "", "Importe", 'N', 10, 2};
  auto typed = [](ColumnFilter column, const char* text) {
    column.typed = text;
    return column;
  };
  const ColumnFilter fecha{"", "", "FECHA", 'D', 8, 0};
  const Value none{};
  const Case cases[] = {
      {"StrZero( IMPORTE, 10, 2 )", typed(amount, ">=10"), true, Value::Text("0000010.00"), none},
      {"STRZERO(Importe,10,2)", typed(amount, "10.5"), true, Value::Text("0000010.50"), Value::Text("0000010.50")},
      {"StrZero(Importe,10,2)", typed(amount, ">10"), true, Value::Text("0000010.01"), none},
      {"StrZero(Importe,10,2)", typed(amount, "<=500"), true, none, Value::Text("0000500.00")},
      {"StrZero(Importe,10,2)", typed(amount, "<0"), true, Value::Text("-000000.01"), Value::Text("-")},
      {"StrZero(Importe,10,2)", typed(amount, "<=-3"), true, Value::Text("-000003.00"), Value::Text("-")},
      {"StrZero(Importe,10,2)", typed(amount, "-3"), true, Value::Text("-000003.00"), Value::Text("-000003.00")},
      {"StrZero(Importe,10,2)", typed(amount, ">-0.01"), true, Value::Text("0000000.00"), none},
      {"StrZero(Importe,10,2)", typed(amount, ">=-3"), false, none, none},  // keys apart
      {"StrZero(Importe,10,2)", typed(amount, "<>5"), false, none, none},
      {"StrZero(Importe,10,2)", typed(amount, ">=10.005"), false, none, none},  // finer than the field
      {"StrZero(Importe,10,2)", typed(amount, ">=99999999"), false, none, none},  // wider
      {"StrZero(Importe,12,2)", typed(amount, ">=10"), false, none, none},  // not the field's own
      {"Str(Importe,10,2)", typed(amount, ">=10"), false, none, none},
      {"Importe", typed(amount, "<=-3"), true, none, Value::Number(-3)},
      {"Importe", typed(amount, ">2"), true, Value::Number(std::nextafter(2.0, 3.0)), none},
      {"DtoS(Fecha)", typed(fecha, ">=01/12/2026"), true, Value::Text("20261201"), none},
      {"DTOS( FECHA )", typed(fecha, "<01/12/2026"), true, none, Value::Text("20261130")},
      {"DtoS(Fecha)", typed(fecha, "15/11/2026"), true, Value::Text("20261115"), Value::Text("20261115")},
      {"Fecha", typed(fecha, ">31/12/2026"), true, Value::FromDate(xbase::MakeDate(2027, 1, 1)), none},
      {"DtoS(Fecha)", typed(fecha, "no es fecha"), false, none, none},  // the empty date
      {"DtoS(Fecha)+Caja", typed(fecha, ">=01/12/2026"), false, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.column.typed);
    const std::optional<BarScope> scope = OrderedColumnScope({{"", "", "CAJA", 'C'}, c.column}, c.key);
    ASSERT_EQ(scope.has_value(), c.fits);
    if (!scope) continue;
    EXPECT_EQ(scope->column, 1u);
    // The message prints the bound as expression text when the comparison fails.
    EXPECT_TRUE(scope->top.Identical(c.top)) << xbase::ToExpressionText(scope->top);
    EXPECT_TRUE(scope->bottom.Identical(c.bottom)) << xbase::ToExpressionText(scope->bottom);
  }
}

// All conditions must hold together: the grid's ACTIVO, ends in "ez", and IMPORTE >= 100. That
// leaves LOPEZ and GOMEZ, because ALVAREZ is inactive and MARTINEZ is 0. A column with nothing
// typed, or with no field name, adds no condition.
TEST_F(DatasetFiltersTest, ColumnsJoinAfterTheGridsOwnFilter) {
  grid_.org_filter = "ACTIVO";
  grid_.columns = {{"%ez", "", "NOMBRE", 0}, {"", "", "IMPORTE", 0}, {"x", "", "", 0}, {">=100", "", "IMPORTE", 0}};
  EXPECT_EQ(Matches(), "LOPEZ GOMEZ");
  // A column's own pattern takes the typed text as typed, as a value.
  grid_.org_filter.clear();
  // The pattern's % stands for the typed text as a quoted value, so "/2023" contained in
  // DtoC(FECHA) picks the two 2023 dates, LORENZO and MARTINEZ.
  grid_.columns = {{"/2023", "'%' $ DtoC(FECHA)", "FECHA", 0}};
  EXPECT_EQ(Matches(), "LORENZO MARTINEZ");
  // Quote-breaking text put through the same pattern still matches nothing.
  grid_.columns = {{"') .OR. ('", "'%' $ DtoC(FECHA)", "FECHA", 0}};
  EXPECT_EQ(Matches(), "");
}

TEST_F(DatasetFiltersTest, GetFilterExpressionIsASafeFunction) {
  // Registers the dataset functions so GETFILTEREXPRESSION compiles against the safe registry. The
  // script result must equal the C++ call and filter the same four records.
  RegisterDataSetFunctions();
  const Value built = xbase::EvaluateText("GETFILTEREXPRESSION('lo,go', 'NOMBRE')", {&xbase::SafeRegistry(), nullptr});
  ASSERT_TRUE(built.is_text());
  EXPECT_EQ(built.text(), GETFILTEREXPRESSION("lo,go", "NOMBRE"));
  ASSERT_TRUE(dataset_->engine().SetFilter(built.text()));
  EXPECT_EQ(dataset_->engine().KeyCount(), 4u);  // LOPEZ LORENZO GOMEZ CARLOS
  // A given pattern takes each piece as it stands.
  EXPECT_EQ(GETFILTEREXPRESSION("Ab|c", "NOMBRE", "|", ".Or.", "NOMBRE = '%'"), "NOMBRE = \"Ab\" .Or. NOMBRE = \"c\"");
}

// With no typed text, the result is the sort key for the field's type. With typed text, it is the
// value to seek, or for a partial date a Left(Dtoc()) comparison. Traced: "1,234.5x" loses the
// comma and the trailing letter and becomes 1234.5. "31/12" is five characters, so Left takes 5.
// Typed text holding a double quote is wrapped in single quotes instead. Field names match
// regardless of case, and an unknown field gives empty text.
TEST_F(DatasetFiltersTest, SeekExpressionsByFieldType) {
  struct Case {
    const char* field;
    const char* typed;  // null: the sort key
    const char* expected;
  };
  const Case cases[] = {
      {"NOMBRE", nullptr, "Upper( NOMBRE )"},
      {"IMPORTE", nullptr, "StrZero( IMPORTE, 10, 2 )"},
      {"FECHA", nullptr, "Dtos( FECHA )"},
      {"ACTIVO", nullptr, "iif( ACTIVO,'1', '0' )"},
      {"nombre", "lo'pez", "LO'PEZ"},
      {"IMPORTE", "1,234.5x", "1234.5"},
      {"FECHA", "31/12", "Left( Dtoc( FECHA ), 5 ) == \"31/12\""},
      {"FECHA", "3\"/", "Left( Dtoc( FECHA ), 3 ) == '3\"/'"},
      {"ACTIVO", "s", "1"},
      {"ACTIVO", "n", "0"},
      {"NOEXISTE", nullptr, ""},
  };
  for (const Case& test : cases) {
    const std::string built = test.typed == nullptr ? dataset_->GetSeekExp(test.field)
                                                    : dataset_->GetSeekExp(test.field, std::string_view(test.typed));
    EXPECT_EQ(built, test.expected) << test.field;
  }
  // The partial-date seek expression also works as a filter, and only LORENZO falls on 31/12.
  ASSERT_TRUE(dataset_->engine().SetFilter(dataset_->GetSeekExp("FECHA", std::string_view("31/12"))));
  EXPECT_EQ(dataset_->engine().KeyCount(), 1u);
  // Scripts name the field, or hand over its field object.
  const std::vector<Value> by_object = {Value::FromObject(dataset_->AddField("importe"))};
  EXPECT_EQ(dataset_->Send("GetSeekExp", by_object).text(), "StrZero( IMPORTE, 10, 2 )");
}

// A grid that scripts hold as an object.
class ScriptGrid final : public xbase::Object, public DataSetGrid {
 public:
  void DSNavigate(int, const xbase::Value&, const xbase::Value&) override {}
  std::string cOrgFilter() const override { return ""; }
  void set_cOrgFilter(const std::string&) override {}
  void OrderOff() override {}
  std::vector<ColumnFilter> ColumnFilters() const override { return {{"lo%", "", "NOMBRE", 0}}; }
};

// Given a grid argument through Send, GetFilterExp builds from that grid instead of the bound one,
// which yields LOPEZ and LORENZO. With no arguments it uses the bound grid.
TEST_F(DatasetFiltersTest, GetFilterExpAsksTheGridItIsGiven) {
  grid_.columns = {{"%ez", "", "NOMBRE", 0}};
  auto other = std::make_shared<ScriptGrid>();
  const std::vector<Value> args = {Value::FromObject(other)};
  const std::string expression = dataset_->Send("GetFilterExp", args).text();
  EXPECT_EQ(expression, dataset_->GetFilterExp(other.get()));
  ASSERT_TRUE(dataset_->engine().SetFilter(expression));
  EXPECT_EQ(dataset_->engine().KeyCount(), 2u);  // LOPEZ LORENZO
  EXPECT_EQ(dataset_->Send("GetFilterExp", {}).text(), dataset_->GetFilterExp());
}

}  // namespace
