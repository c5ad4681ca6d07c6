// The fund queries' cores on real tables: the rows of a search by concept, the sums by concept,
// the concept lists and the report's title amounts.

#include "funds/fund_queries.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "funds/fund_entry.h"
#include "funds/fund_period.h"
#include "helpers/vtoolsdate.h"
#include "platform/xbase/dates.h"
#include "support/qt_application.h"

namespace {

using funds_testing::FundTables;
using xbase::Date;
using xbase::Value;

// Numbers become cents rounded half away from zero: 150.5 gives "15050" and -0.05 gives "-5". Any
// other type gives "?", so it shows in a failed comparison.
std::string CellText(const Value& value) {
  if (value.is_text()) return value.text();
  if (value.is_date()) return xbase::DateToKey(value.date());
  if (value.is_number()) return std::to_string(int64_t(value.number() * 100 + (value.number() < 0 ? -0.5 : 0.5)));
  return "?";
}

// A row as texts: dates as yyyymmdd, numbers in cents.
std::vector<std::string> Texts(const std::vector<Value>& row) {
  std::vector<std::string> texts;
  for (const Value& value : row) texts.push_back(CellText(value));
  return texts;
}

class FundQueriesTest : public ::testing::Test {
 protected:
  FundQueriesTest() {
    // Key "5 " ends in a blank; "20" has status "B" and "5 " status "S", which the concept lists
    // treat differently.
    tables_.AddConcept("01", "REPOSICION", 'I');
    tables_.AddConcept("10", "PAPELERIA", 'E');
    tables_.AddConcept("5 ", "CAFETERIA", 'E', "S");
    tables_.AddConcept("20", "BAJA", 'E', "B");
  }
  // Numbers the movements 1, 2 and so on, and keeps a running balance from 100000, adding incomes
  // and subtracting expenses, so the stored SALDO follows record order.
  void Move(Date date, char kind, int64_t cents, const char* key, const char* receipt = "", const char* comment = "",
            const char* status = "A") {
    FundTables::Movement movement{.date = date, .kind = kind, .amount = cents, .concept_key = key, .status = status};
    movement.number = ++number_;
    balance_ += kind == 'I' ? cents : -cents;
    movement.balance = balance_;
    movement.receipt = receipt;
    movement.beneficiary = "JUAN PEREZ";
    movement.comment = comment;
    tables_.AddMovement(movement);
  }
  funds::QueryRows ByConcept(Date start, std::optional<Date> end, std::optional<std::string> key = {}) {
    return funds::MovementsByConcept(tables_.movements(), tables_.concepts(), {start, end}, key);
  }

  testing_support::QtApplication application_;
  FundTables tables_;
  int number_ = 0;
  int64_t balance_ = 100000;
};

TEST_F(FundQueriesTest, ConceptListsOfferTheFundConceptsInKeyOrder) {
  tables_.concepts().OrdSetFocus(Value::Text("FondoFijo"), {}, false, false);
  EXPECT_EQ(funds::ConceptListEntries(tables_.concepts()),
            (std::vector<std::string>{"Todos", "01: REPOSICION          ", "10: PAPELERIA           ",
                                      "20: BAJA                ", "5 : CAFETERIA           "}));
  std::vector<std::string> leaves;
  for (const auto& leaf : funds::ConceptTreeLeaves(tables_.concepts())) leaves.push_back(leaf.key + "|" + leaf.text);
  // "B" is given up and left out; "S" (suspended) is offered.
  EXPECT_EQ(leaves, (std::vector<std::string>{"01|01- REPOSICION", "10|10- PAPELERIA", "5 |5 - CAFETERIA"}));
}

TEST_F(FundQueriesTest, SearchesByDayRangeAndConcept) {
  const Date d10 = FundTables::Day(2026, 3, 10), d11 = FundTables::Day(2026, 3, 11), d12 = FundTables::Day(2026, 3, 12);
  Move(d10, 'I', 40000, "01");
  Move(d11, 'E', 15050, "10", "FACTURA  ", "LAPICES  ");
  // A cancelled movement is still listed by the search.
  Move(d11, 'E', 2500, "5 ", "TICKET", "", "C");  // cancelled: listed all the same
  Move(d12, 'I', 1000, "01");
  tables_.concepts().OrdSetFocus(Value::Text("FondoFijo"), {}, false, false);

  // One day without an end date: only the two d11 movements, the cancelled one included.
  const auto day = ByConcept(d11, std::nullopt);
  ASSERT_EQ(day.size(), 2u);
  // Columns: blank, date, time, concept, receipt and comment with trailing blanks trimmed,
  // beneficiary, income (blank for an expense), expense, balance; 100000 + 40000 - 15050 = 124950.
  EXPECT_EQ(Texts(day[0]), (std::vector<std::string>{"", "20260311", "09:30:00", "(10) PAPELERIA           ", "FACTURA",
                                                     "JUAN PEREZ", "LAPICES", "", "15050", "124950"}));
  EXPECT_EQ(Texts(day[1])[3], "(5 ) CAFETERIA           ");
  EXPECT_EQ(Texts(day[1])[8], "2500");

  const struct {
    const char* name;
    Date start;
    std::optional<Date> end;
    std::optional<std::string> key;
    size_t rows;
  } cases[] = {
      {"a range", d10, d12, std::nullopt, 4},
      {"one concept over the range", d10, d12, std::string("01"), 2},
      {"a key with a trailing blank", d10, d12, std::string("5 "), 1},
      {"a key that is only a prefix", d10, d12, std::string("5"), 0},
      {"an end before the start", d12, d10, std::nullopt, 0},
      {"a day without movements", FundTables::Day(2026, 3, 9), std::nullopt, std::nullopt, 0},
  };
  // A key must match whole: "5" finds nothing under "5 ". An end before the start gives no rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ByConcept(c.start, c.end, c.key).size(), c.rows);
  }
  // The income column holds the amount of an income and the expense column an empty text.
  const auto range = ByConcept(d10, d12, std::string("01"));
  // range[1] is the d12 income of 1000: its amount in the income column, the expense column an
  // empty text.
  EXPECT_EQ(Texts(range[1])[7], "1000");
  EXPECT_EQ(Texts(range[1])[8], "");
}

TEST_F(FundQueriesTest, SumsByConceptInKeyOrderWithTheirDetail) {
  const Date d10 = FundTables::Day(2026, 3, 10), d11 = FundTables::Day(2026, 3, 11);
  Move(d10, 'E', 15050, "10", "FACTURA", "PRIMERA");
  Move(d10, 'I', 40000, "01", "", "REPOSICION");
  Move(d11, 'E', 100, "10", "NOTA", "", "C");  // cancelled: summed all the same
  Move(d11, 'E', 700, "5 ", "TICKET");
  tables_.concepts().OrdSetFocus(Value::Text("FondoFijo"), {}, false, false);
  const funds::QueryRange range{d10, d11};

  // Rows come in concept key order whatever order the keys are ticked in. Each row has the first
  // movement's date and comment, the sum and the key last; "10" sums 15050 + 100 = 15150, the
  // cancelled movement included.
  auto sums = funds::SumsByConcept(tables_.movements(), tables_.concepts(), range, {"10", "5 ", "01"}, false);
  ASSERT_EQ(sums.size(), 3u);
  EXPECT_EQ(Texts(sums[0]), (std::vector<std::string>{"", "20260310", "(01) REPOSICION          ", "", "REPOSICION",
                                                      "40000", "01"}));
  EXPECT_EQ(Texts(sums[1]), (std::vector<std::string>{"", "20260310", "(10) PAPELERIA           ", "", "PRIMERA",
                                                      "15150", "10"}));
  EXPECT_EQ(Texts(sums[2])[6], "5 ");

  // With detail each concept's sum row is followed by its movements, the receipt indented by five
  // blanks; detailed[2] is the cancelled "NOTA".
  auto detailed = funds::SumsByConcept(tables_.movements(), tables_.concepts(), range, {"10"}, true);
  ASSERT_EQ(detailed.size(), 3u);
  EXPECT_EQ(Texts(detailed[1]), (std::vector<std::string>{"", "20260310", "     FACTURA", "JUAN PEREZ", "PRIMERA",
                                                          "15050", "10"}));
  EXPECT_EQ(Texts(detailed[2])[2], "     NOTA");

  // A ticked concept without movements gives no row; nothing ticked, no rows.
  EXPECT_TRUE(funds::SumsByConcept(tables_.movements(), tables_.concepts(), range, {"20"}, true).empty());
  EXPECT_TRUE(funds::SumsByConcept(tables_.movements(), tables_.concepts(), range, {}, true).empty());
  // A range whose end is before its start gives no rows.
  EXPECT_TRUE(funds::SumsByConcept(tables_.movements(), tables_.concepts(), {d11, d10}, {"10"}, true).empty());
}

TEST_F(FundQueriesTest, ManySmallAmountsSumToTheCent) {
  const Date day = FundTables::Day(2026, 3, 10);
  // Ten dimes added as binary fractions make 0.9999999999999999.
  for (int i = 0; i < 10; ++i) Move(day, 'E', 10, "10");
  // Expects exactly 1.0, so the sum must be exact in cents rather than a running double total.
  const auto sums = funds::SumsByConcept(tables_.movements(), tables_.concepts(), {day, std::nullopt}, {"10"}, false);
  ASSERT_EQ(sums.size(), 1u);
  ASSERT_TRUE(sums[0][5].is_number());
  EXPECT_EQ(sums[0][5].number(), 1.0);
}

TEST_F(FundQueriesTest, TitlesAndDateLineDescribeThePeriod) {
  const Date day = FundTables::Day(2026, 3, 10);
  tables_.AddHeader(day, 100000, 40000, 15050);
  // Four lines of label, "||" and an amount in the totals picture; while the day is open the last
  // one is named "Saldo Actual".
  const auto open = funds::PeriodTitles(funds::ReadPeriodHeader(tables_.headers(), day));
  EXPECT_EQ(open, (std::vector<std::string>{"Saldo Inicial: ||      1,000.00", "     Ingresos: ||        400.00",
                                            "      Egresos: ||        150.50", " Saldo Actual: ||      1,249.50"}));
  ASSERT_EQ(funds::ClosePeriod(tables_.headers(), day, "18:00:00").outcome, funds::CloseOutcome::kClosed);
  // Once closed, the last line becomes "Saldo Final" with the same amount.
  EXPECT_EQ(funds::PeriodTitles(funds::ReadPeriodHeader(tables_.headers(), day))[3], "  Saldo Final: ||      1,249.50");
  // A day without a header: every amount 0.
  for (const std::string& line : funds::PeriodTitles(funds::ReadPeriodHeader(tables_.headers(), FundTables::Day(2026, 3, 11)))) {
    EXPECT_TRUE(line.ends_with("          0.00")) << line;
  }
  // In monthly periods any day of the month reads the month's header.
  tables_.SetMonthly(true);
  // In monthly mode the April 1 header serves April 20.
  tables_.AddHeader(FundTables::Day(2026, 4, 1), 50000, 1000, 0);
  EXPECT_EQ(funds::PeriodTitles(funds::ReadPeriodHeader(tables_.headers(), FundTables::Day(2026, 4, 20)))[0],
            "Saldo Inicial: ||        500.00");

  // A single date prints as VDTOSTR gives it; a range becomes "de <start> al <end>".
  EXPECT_EQ(funds::QueryDateLine({day, std::nullopt}), VDTOSTR(Value::FromDate(day)));
  EXPECT_EQ(funds::QueryDateLine({day, FundTables::Day(2026, 3, 12)}),
            "de " + VDTOSTR(Value::FromDate(day)) + " al " + VDTOSTR(Value::FromDate(FundTables::Day(2026, 3, 12))));
}

}  // namespace
