/*
 * Tests the fund period logic against real tables: the day, month and year tabs built from the
 * movements, a period header's totals and close caption, closing a period under a record lock,
 * verifying movements up to a clicked row, the voucher's printer settings and data, and cancelling
 * a movement. Each test fills a fresh FundTables with headers or movements and calls one funds
 * function. It then checks the answer and the fields read back through Stored or a second handle.
 * To stand in for another station, a test opens that handle with Open and edits or locks a record
 * before the call under test, so the function must re-read or respect what is stored.
 */
#include "funds/fund_period.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fund_tables.h"
#include "funds_test_support.h"
#include "helpers/vappdata.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdbfdataset.h"

namespace {

using funds_testing::FundTables;
using xbase::Date;
using xbase::Value;

// Short wrapper over MakeDate so the case tables below stay on one line each.
Date Day(int year, int month, int day) { return xbase::MakeDate(year, month, day); }

// Joins the tab captions with commas and no leading comma; {"Hoy","2026"} gives "Hoy,2026", and no
// tabs give an empty text.
std::string Captions(const std::vector<funds::PeriodTab>& tabs) {
  std::string text;
  for (const funds::PeriodTab& tab : tabs) text += (text.empty() ? "" : ",") + tab.caption;
  return text;
}

// True only for a logical value that is set; a value of another type, such as an unwritten field,
// counts as false instead of failing on its type.
bool Logical(const Value& value) { return value.is_logical() && value.logical(); }

class FundPeriodTest : public ::testing::Test {
 protected:
  // PeriodTabs learns which periods have movements only through this callback, which asks the fake
  // movements table whether any row exists under a key; so the movements each case adds decide
  // which tabs appear.
  std::vector<funds::PeriodTab> Tabs(FundTables& tables, Date working, bool monthly) {
    return funds::PeriodTabs(working, monthly,
                             [&](const std::string& key) { return funds::MovementsExist(tables.movements(), key); });
  }
};

TEST_F(FundPeriodTest, TabsFollowTheMovementsOfEachDayMonthAndYear) {
  struct Case {
    const char* name;
    Date working;
    bool monthly;
    std::vector<Date> movements;
    const char* captions;
  };
  // In "daily in March" the working day is the 15th: the 10th (twice) and the 3rd give one tab
  // each, newest first; February and January give month tabs; the 16th, after the working day,
  // gives none. In the last case 2025 and 2024 have movements but 2023 has none, so 2022 is never
  // reached.
  const Case cases[] = {
      {"daily in March", Day(2026, 3, 15), false,
       {Day(2026, 3, 3), Day(2026, 3, 10), Day(2026, 3, 10), Day(2026, 1, 20), Day(2026, 2, 1), Day(2026, 3, 16)},
       "Hoy,10,3,Febrero,Enero,2026"},
      {"daily in January", Day(2026, 1, 20), false, {Day(2026, 1, 5), Day(2025, 12, 2), Day(2025, 6, 1)},
       "Hoy,5,Diciembre,Junio,2026,2025"},
      {"daily in December", Day(2026, 12, 10), false, {Day(2026, 12, 1), Day(2026, 11, 5)}, "Hoy,1,Noviembre,2026"},
      {"daily, nothing yet", Day(2026, 3, 15), false, {}, "Hoy,2026"},
      {"monthly with movements this month", Day(2026, 3, 15), true, {Day(2026, 3, 1), Day(2026, 1, 31)},
       "Marzo,Enero,2026"},
      {"monthly without movements this month", Day(2026, 3, 15), true, {Day(2026, 2, 27)}, "Marzo,Febrero,2026"},
      {"monthly in December", Day(2026, 12, 10), true, {Day(2026, 12, 1), Day(2026, 11, 5)},
       "Diciembre,Noviembre,2026"},
      {"monthly in December, nothing yet", Day(2026, 12, 10), true, {}, "Diciembre,2026"},
      {"years stop at the first empty one", Day(2026, 5, 10), true,
       {Day(2025, 7, 1), Day(2024, 1, 1), Day(2022, 3, 3)}, "Mayo,2026,2025,2024"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new FundTables per case, so one case's movements never show in the next.
    FundTables tables;
    for (Date date : test.movements) tables.AddMovement(date);
    EXPECT_EQ(Captions(Tabs(tables, test.working, test.monthly)), test.captions);
  }
}

TEST_F(FundPeriodTest, TabsCarryImageKeyAndDate) {
  FundTables tables;
  for (Date date : {Day(2024, 3, 3), Day(2024, 1, 9), Day(2023, 5, 5)}) tables.AddMovement(date);
  // Collects the debug lines written to debug.txt in the tables' folder while the capture lives.
  funds_testing::DebugCapture debug(tables.folder() + "debug.txt");
  // The last day of March: February's date is clamped to its last day, January keeps the 31st.
  const auto tabs = Tabs(tables, Day(2024, 3, 31), false);
  ASSERT_EQ(Captions(tabs), "Hoy,3,Enero,2024,2023");
  struct Expected {
    int image;
    const char* key;
    Date date;
  };
  // Keys are yyyymmdd for a day, yyyymm for a month and yyyy for a year; images are 3, 4 and 5 for
  // those kinds; year tabs carry an empty date, and January's tab keeps the working day, the 31st.
  const Expected expected[] = {{3, "20240331", Day(2024, 3, 31)},
                               {3, "20240303", Day(2024, 3, 3)},
                               {4, "202401", Day(2024, 1, 31)},
                               {5, "2024", {}},
                               {5, "2023", {}}};
  for (size_t i = 0; i < tabs.size(); ++i) {
    SCOPED_TRACE(tabs[i].caption);
    EXPECT_EQ(tabs[i].image, expected[i].image);
    EXPECT_EQ(tabs[i].key, expected[i].key);
    EXPECT_EQ(tabs[i].date, expected[i].date);
  }
  // One debug line per month looked at, February (on its clamped date) included.
  const std::string lines = debug.Text();
  // February and January are probed, but not March: in daily mode the working month is covered by
  // its day tabs.
  EXPECT_NE(lines.find("202402"), std::string::npos);
  EXPECT_NE(lines.find("202401"), std::string::npos);
  EXPECT_EQ(lines.find("202403"), std::string::npos);

  // Monthly periods: the working month's date is the working date itself.
  const auto monthly = Tabs(tables, Day(2024, 3, 31), true);
  // In monthly mode the working month is always the first tab and the day tabs give way to month
  // tabs.
  ASSERT_EQ(Captions(monthly), "Marzo,Enero,2024,2023");
  EXPECT_EQ(monthly[0].date, Day(2024, 3, 31));
  EXPECT_EQ(monthly[0].key, "202403");
}

TEST_F(FundPeriodTest, TotalsAndCaptionOfThePeriod) {
  FundTables tables;
  // The closed header on the 14th only has an opening amount; the open one on the 15th has
  // opening, income and expense.
  tables.AddHeader(Day(2026, 3, 14), 50000, 0, 0, /*closed=*/true);
  tables.AddHeader(Day(2026, 3, 15), 100000, 40000, 15050);
  struct Case {
    const char* name;
    bool monthly;
    Date date;
    int64_t opening, income, expense, balance;
    const char* caption;
  };
  // Balance is opening plus income less expense: 100000 + 40000 - 15050 = 124950; a date without a
  // header reads all zeros.
  const Case cases[] = {
      {"open day", false, Day(2026, 3, 15), 100000, 40000, 15050, 124950, "Cerrar Caja"},
      {"closed day", false, Day(2026, 3, 14), 50000, 0, 0, 50000, "CERRADA"},
      {"no header", false, Day(2026, 3, 16), 0, 0, 0, 0, "Cerrar Caja"},
      {"month found by its first header", true, Day(2026, 3, 28), 50000, 0, 0, 50000, "CERRADA"},
      {"empty month", true, Day(2026, 4, 1), 0, 0, 0, 0, "Cerrar Caja"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The mode is switched on the shared tables between cases, so ReadPeriodHeader looks a date up
    // by its day or by its month.
    tables.SetMonthly(test.monthly);
    const funds::PeriodHeader header = funds::ReadPeriodHeader(tables.headers(), test.date).header;
    EXPECT_EQ(header.opening_cents, test.opening);
    EXPECT_EQ(header.income_cents, test.income);
    EXPECT_EQ(header.expense_cents, test.expense);
    EXPECT_EQ(header.balance_cents(), test.balance);
    EXPECT_EQ(funds::CloseCaption(header), test.caption);
    // A period may be closed only while it shows "Cerrar Caja" and has a nonzero opening; the "no
    // header" case shows that caption yet may not close.
    EXPECT_EQ(funds::MayClose(header), std::string(test.caption) == "Cerrar Caja" && test.opening != 0);
  }
}

TEST_F(FundPeriodTest, AmountsShowInTheTotalsPicture) {
  const struct {
    int64_t cents;
    const char* text;
  } cases[] = {{0, "          0.00"}, {124950, "      1,249.50"}, {99999999999, "999,999,999.99"}, {-5, "         -0.05"}};
  for (const auto& test : cases) EXPECT_EQ(funds::TotalText(test.cents), test.text) << test.cents;
  // Stored amounts become exact cents.
  EXPECT_EQ(funds::Cents(Value::Number(0.1 + 0.2, 2)), 30);
  EXPECT_EQ(funds::Cents(Value::Number(1249.5, 2)), 124950);
  EXPECT_EQ(funds::Cents(Value()), 0);
}

TEST_F(FundPeriodTest, ClosingUsesTheHeaderAsStoredUnderTheLock) {
  FundTables tables;
  const uint32_t header = tables.AddHeader(Day(2026, 3, 15), 100000, 40000, 15050);
  const funds::PeriodHeader shown = funds::ReadPeriodHeader(tables.headers(), Day(2026, 3, 15)).header;
  EXPECT_TRUE(funds::MayClose(shown));
  // Another station records an expense after the panel was read.
  auto other = tables.Open("FondFijo");
  other->engine().GoTo(header);
  ASSERT_TRUE(other->engine().FastEdit());
  other->engine().FieldPut("EGRESOS", FundTables::Money(20050));
  ASSERT_TRUE(other->engine().FastUpdate());

  // ClosePeriod must take the record lock and re-read the header; the result and CIERREMONT carry
  // the stored 119950, not the panel's figure.
  const funds::CloseResult result = funds::ClosePeriod(tables.headers(), Day(2026, 3, 15), "18:30:05");
  EXPECT_EQ(result.outcome, funds::CloseOutcome::kClosed);
  EXPECT_EQ(result.header.balance_cents(), 119950);
  EXPECT_TRUE(Logical(tables.Stored("FondFijo", header, "CIERRE")));
  EXPECT_EQ(tables.Stored("FondFijo", header, "CIERREHORA").text(), "18:30:05");
  EXPECT_EQ(funds::Cents(tables.Stored("FondFijo", header, "CIERREMONT")), 119950);
  EXPECT_EQ(funds::Cents(tables.Stored("FondFijo", header, "EGRESOS")), 20050);

  // A second close, and a close from a panel that still shows the period open, change nothing.
  const funds::CloseResult again = funds::ClosePeriod(tables.headers(), Day(2026, 3, 15), "19:00:00");
  EXPECT_EQ(again.outcome, funds::CloseOutcome::kAlreadyClosed);
  EXPECT_TRUE(again.header.closed);
  EXPECT_EQ(tables.Stored("FondFijo", header, "CIERREHORA").text(), "18:30:05");
  EXPECT_EQ(funds::CloseCaption(funds::ReadPeriodHeader(tables.headers(), Day(2026, 3, 15)).header), "CERRADA");
  EXPECT_FALSE(funds::MayClose(funds::ReadPeriodHeader(tables.headers(), Day(2026, 3, 15)).header));
}

TEST_F(FundPeriodTest, AHeaderClosedElsewhereIsLeftAsItIs) {
  FundTables tables;
  const uint32_t header = tables.AddHeader(Day(2026, 3, 15), 100000, 40000, 15050);
  (void)funds::ReadPeriodHeader(tables.headers(), Day(2026, 3, 15)).header;
  auto other = tables.Open("FondFijo");
  other->engine().GoTo(header);
  ASSERT_TRUE(other->engine().FastEdit());
  other->engine().FieldPut("CIERRE", Value::Logical(true));
  other->engine().FieldPut("CIERREHORA", Value::Text("17:00:00"));
  other->engine().FieldPut("CIERREMONT", FundTables::Money(124950));
  ASSERT_TRUE(other->engine().FastUpdate());

  // ClosePeriod finds CIERRE already set and overwrites neither the time nor the amount written
  // elsewhere.
  EXPECT_EQ(funds::ClosePeriod(tables.headers(), Day(2026, 3, 15), "18:00:00").outcome,
            funds::CloseOutcome::kAlreadyClosed);
  EXPECT_EQ(tables.Stored("FondFijo", header, "CIERREHORA").text(), "17:00:00");
  EXPECT_EQ(funds::Cents(tables.Stored("FondFijo", header, "CIERREMONT")), 124950);
}

TEST_F(FundPeriodTest, ClosingWithoutHeaderOrLockWritesNothing) {
  FundTables tables;
  // An empty headers table gives kNoHeader.
  EXPECT_EQ(funds::ClosePeriod(tables.headers(), Day(2026, 3, 15), "18:00:00").outcome,
            funds::CloseOutcome::kNoHeader);

  const uint32_t header = tables.AddHeader(Day(2026, 3, 15), 100000);
  auto holder = tables.Open("FondFijo");
  // While another handle holds the header's record lock, ClosePeriod gives kNotLocked and writes
  // no field.
  ASSERT_TRUE(holder->RecLock(header));  // a movement being saved at another station
  EXPECT_EQ(funds::ClosePeriod(tables.headers(), Day(2026, 3, 15), "18:00:00").outcome,
            funds::CloseOutcome::kNotLocked);
  // Releases the other handle and its lock before the stored flag is read back.
  holder->Close();
  EXPECT_FALSE(Logical(tables.Stored("FondFijo", header, "CIERRE")));
}

// Movements of February to April 2026, in record order: the walk keeps it for equal dates.
struct VerifyRows {
  // Adds eight dated movements plus one in April and keeps their record numbers; `late` is a March
  // 3 row recorded after the March 10 rows.
  VerifyRows() {
    feb = {tables.AddMovement(Day(2026, 2, 20)), tables.AddMovement(Day(2026, 2, 20))};
    mar3 = {tables.AddMovement(Day(2026, 3, 3)), tables.AddMovement(Day(2026, 3, 3))};
    mar10 = {tables.AddMovement(Day(2026, 3, 10)), tables.AddMovement(Day(2026, 3, 10)),
             tables.AddMovement(Day(2026, 3, 10))};
    // A movement recorded later into an earlier day sorts among that day's rows, after them.
    late = tables.AddMovement(Day(2026, 3, 3));
    tables.AddMovement(Day(2026, 4, 1));
  }

  // Shows the tab's rows as the window does, then verifies through `record`; answers the
  // verified records as stored.
  std::set<uint32_t> VerifiedAfter(const std::string& tab_key, uint32_t record) {
    TDBFDataSet& rows = tables.movements();
    // Orders by the "Fecha" tag and scopes with the tab key as both bounds, so a day, month or
    // year key limits the rows as the window's tab does.
    rows.OrdSetFocus(Value::Text("Fecha"), {}, true, false);
    rows.SetScope(Value::Text(tab_key), Value::Text(tab_key));
    rows.engine().GoTop();
    // Count and position are taken before the walk so the checks below can prove VerifyThrough
    // puts both back.
    const uint64_t shown = rows.engine().KeyCount();
    const uint32_t before = rows.engine().RecNo();
    funds::VerifyThrough(rows, record, tab_key);
    EXPECT_EQ(rows.engine().RecNo(), before) << "the walk comes back";
    EXPECT_EQ(rows.engine().KeyCount(), shown) << "the tab's scope stays";
    std::set<uint32_t> verified;
    // A separate handle scans every record from 1 to RecCount, so the answer is what is stored,
    // not what the scoped dataset shows.
    auto reader = tables.Open("FondFMov");
    for (uint32_t i = 1; i <= reader->engine().RecCount(); ++i) {
      reader->engine().GoTo(i);
      if (Logical(reader->engine().FieldGet("VERIFICADO"))) verified.insert(i);
    }
    reader->Close();
    return verified;
  }

  FundTables tables;
  std::vector<uint32_t> feb, mar3, mar10;
  uint32_t late = 0;
};

class VerifyTest : public ::testing::Test {
 protected:
  VerifyRows rows_;
  // Declared after rows_, so it binds to a table that already exists; swapping the two members
  // would bind it before rows_ is built.
  FundTables& tables_ = rows_.tables;
};

TEST_F(VerifyTest, OneMovementInItsOwnLockedEdit) {
  EXPECT_TRUE(funds::VerifyMovement(tables_.movements(), rows_.mar10[1]));
  EXPECT_TRUE(Logical(tables_.Stored("FondFMov", rows_.mar10[1], "VERIFICADO")));
  EXPECT_FALSE(Logical(tables_.Stored("FondFMov", rows_.mar10[0], "VERIFICADO")));
  // A record number past the table gives false.
  EXPECT_FALSE(funds::VerifyMovement(tables_.movements(), 999));

  auto holder = tables_.Open("FondFMov");
  // With the record locked by another handle, VerifyMovement returns false and leaves VERIFICADO
  // unset.
  ASSERT_TRUE(holder->RecLock(rows_.mar10[2]));
  EXPECT_FALSE(funds::VerifyMovement(tables_.movements(), rows_.mar10[2]));
  holder->Close();
  EXPECT_FALSE(Logical(tables_.Stored("FondFMov", rows_.mar10[2], "VERIFICADO")));
}

TEST(VerifyWalkTest, ThroughTheClickedRowFromItsMonthsFirstRow) {
  struct Case {
    const char* name;
    const char* tab;
    int clicked;  // index into the rows below
    std::vector<int> verified;
  };
  // 0, 1 February 20; 2, 3 March 3; 4, 5, 6 March 10; 7 March 3 (recorded last).
  const Case cases[] = {
      {"day, first row", "20260310", 4, {4}},
      {"day, middle row", "20260310", 5, {4, 5}},
      {"day, last row", "20260310", 6, {4, 5, 6}},
      {"day, a later record of the day", "20260303", 7, {2, 3, 7}},
      {"month, first row", "202603", 2, {2}},
      {"month, middle row", "202603", 4, {2, 3, 7, 4}},
      {"month, last row", "202603", 6, {2, 3, 7, 4, 5, 6}},
      {"year, first row", "2026", 0, {0}},
      {"year, middle row of March", "2026", 5, {2, 3, 7, 4, 5}},
      {"year, last row of March", "2026", 6, {2, 3, 7, 4, 5, 6}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh set of tables per case, since verifying is stored and would carry into the next
    // case.
    VerifyRows fresh;
    const std::vector<uint32_t> rows = {fresh.feb[0],   fresh.feb[1],   fresh.mar3[0],  fresh.mar3[1],
                                        fresh.mar10[0], fresh.mar10[1], fresh.mar10[2], fresh.late};
    std::set<uint32_t> expected;
    for (int index : test.verified) expected.insert(rows[size_t(index)]);
    EXPECT_EQ(fresh.VerifiedAfter(test.tab, rows[size_t(test.clicked)]), expected);
  }
}

TEST_F(VerifyTest, AlreadyVerifiedRowsStayAndCountNothing) {
  ASSERT_TRUE(funds::VerifyMovement(tables_.movements(), rows_.mar3[1]));
  TDBFDataSet& rows = tables_.movements();
  rows.SetScope(Value::Text("202603"), Value::Text("202603"));
  // mar3[1] is already verified, so the walk counts mar3[0], late and mar10[0]: 3; a repeat finds
  // nothing new, and an unknown record verifies nothing.
  EXPECT_EQ(funds::VerifyThrough(rows, rows_.mar10[0], "202603"), 3u);  // March 3 (both unverified), March 10 first
  EXPECT_EQ(funds::VerifyThrough(rows, rows_.mar10[0], "202603"), 0u);  // nothing un-verifies, nothing again
  EXPECT_EQ(funds::VerifyThrough(rows, 999, "202603"), 0u);
}

TEST_F(FundPeriodTest, VoucherPrinterAndScriptFromTheSettings) {
  struct Case {
    const char* name;
    Value setting;
    const char* printer;
    bool preview;
    int copies;
  };
  Value list = Value::NewArray();
  // A setting held as an array rather than as text.
  list.array() = {Value::Text("Default"), Value::Text("S\xED")};
  // The setting reads as printer;preview;copies: no setting gives an empty printer with preview
  // and 1 copy, a printer alone gives no preview and 1 copy, "No" turns preview off, copies that
  // are not a number become 1, and an array is read like the text.
  const Case cases[] = {
      {"direct, two copies", Value::Text("Default;No;2"), "Default", false, 2},
      {"missing", Value(), "", true, 1},
      {"preview", Value::Text("HP Laser; S\xED"), "HP Laser", true, 1},
      {"printer only", Value::Text("Default"), "Default", false, 1},
      {"bad copies", Value::Text("Default;No;dos"), "Default", false, 1},
      {"a list", list, "Default", true, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const funds::VoucherPrinter printer = funds::ReadVoucherPrinter(test.setting);
    EXPECT_EQ(printer.printer, test.printer);
    EXPECT_EQ(printer.preview, test.preview);
    EXPECT_EQ(printer.copies, test.copies);
  }
  // No setting gives the default script name; a text gives the part before its first semicolon.
  EXPECT_EQ(funds::VoucherScript(Value()), "ComprobanteFondoFijo.v");
  EXPECT_EQ(funds::VoucherScript(Value::Text("Vale.v;Otro")), "Vale.v");
}

TEST_F(FundPeriodTest, VoucherDataOfAMovement) {
  FundTables tables;
  tables.AddConcept("10", "PAPELERIA", 'E');
  tables.AddConcept("01", "REPOSICION", 'I');
  FundTables::SetSetting("Sellos_Cancelado", Value::Text("Cancelado.gif"));
  FundTables::SetSetting("LPT_FondoFijo", Value::Text("Default;No;2"));
  // Concept "10" exists; the second movement is cancelled (STATUS "C") with the one-character key
  // "1" and number 12345.
  FundTables::Movement movement{.date = Day(2026, 3, 15), .kind = 'E', .amount = 15050, .concept_key = "10", .verified = false, .status = "A", .number = 1, .balance = 0};
  const uint32_t active = tables.AddMovement(movement);
  movement.status = "C";
  movement.concept_key = "1";
  movement.number = 12345;
  const uint32_t cancelled = tables.AddMovement(movement);

  tables.movements().engine().GoTo(active);
  // BuildVoucher reads the movement the cursor is on, so GoTo must come first.
  funds::VoucherData voucher = funds::BuildVoucher(tables.movements(), tables.concepts());
  EXPECT_EQ(voucher.printer.printer, "Default");
  EXPECT_FALSE(voucher.printer.preview);
  EXPECT_EQ(voucher.printer.copies, 2);
  EXPECT_EQ(voucher.script, "ComprobanteFondoFijo.v");
  // Only a cancelled movement gets the Sellos_Cancelado stamp; an active one gets an empty text.
  EXPECT_EQ(voucher.stamp, "");
  EXPECT_EQ(voucher.job_title, "Fondo Fijo: Comprobante 1");
  // The folio is the movement number right-aligned in ten characters; the time is the one the test
  // tables give each movement.
  EXPECT_EQ(voucher.cFolio, "         1");
  EXPECT_EQ(voucher.dFecha, Day(2026, 3, 15));
  EXPECT_EQ(voucher.cHora, "09:30:00");
  // The concept is "(key) " plus the description padded to width; a key with no concept pads the
  // key to two characters and leaves the description empty.
  EXPECT_EQ(voucher.cConcepto, "(10) PAPELERIA           ");
  EXPECT_EQ(voucher.nMonto, 15050);

  tables.movements().engine().GoTo(cancelled);
  voucher = funds::BuildVoucher(tables.movements(), tables.concepts());
  EXPECT_EQ(voucher.stamp, "Cancelado.gif");
  EXPECT_EQ(voucher.cFolio, "     12345");
  EXPECT_EQ(voucher.cConcepto, "(1 ) ") << "a one-character key finds no two-character one";
}

TEST_F(FundPeriodTest, SettingAccessorReadsAndAddsTheMember) {
  // Holds the product settings in place for the test so the accessor reads and writes them.
  funds_testing::ProductSettings settings;
  const Value accessor = funds::SettingAccessor("LPT_FondoFijo");
  ASSERT_TRUE(accessor.is_block());
  // Called with no argument the block answers the setting, empty when absent, and does not add the
  // member.
  EXPECT_EQ(accessor.block().Call({}).text(), "");
  EXPECT_FALSE(AppData().HasMember("LPT_FondoFijo"));
  const Value choice = Value::Text("Otra;S\xED;1");
  // Called with one argument it stores the value, adding the member when it is missing, and a
  // later read gives the last value stored.
  accessor.block().Call({&choice, 1});
  EXPECT_EQ(OptionalSetting("LPT_FondoFijo").text(), "Otra;S\xED;1");
  const Value other = Value::Text("Default");
  accessor.block().Call({&other, 1});
  EXPECT_EQ(accessor.block().Call({}).text(), "Default");
}

TEST_F(FundPeriodTest, CancellationMarksTheMovementOnly) {
  FundTables tables;
  // An expense of 15050 with a stored balance of 84950; both must survive cancelling.
  FundTables::Movement movement{.date = Day(2026, 3, 15), .kind = 'E', .amount = 15050, .concept_key = "", .verified = false, .status = "A", .number = 0, .balance = 84950};
  const uint32_t record = tables.AddMovement(movement);
  tables.movements().engine().GoTo(record);

  // A general user may not cancel: the answer is kNoPermission and STATUS stays "A".
  EXPECT_EQ(funds::CancelMovement(tables.movements(), /*general_user=*/true), funds::CancelOutcome::kNoPermission);
  EXPECT_EQ(tables.Stored("FondFMov", record, "STATUS").text(), "A");
  // Cancelling only sets STATUS to "C"; SALDO and MONTO keep their stored values.
  EXPECT_EQ(funds::CancelMovement(tables.movements(), false), funds::CancelOutcome::kCancelled);
  EXPECT_EQ(tables.Stored("FondFMov", record, "STATUS").text(), "C");
  EXPECT_EQ(funds::Cents(tables.Stored("FondFMov", record, "SALDO")), 84950);
  EXPECT_EQ(funds::Cents(tables.Stored("FondFMov", record, "MONTO")), 15050);
  EXPECT_EQ(funds::CancelMovement(tables.movements(), false), funds::CancelOutcome::kAlreadyCancelled);
  tables.movements().engine().GoBottom();
  // Skipping past the last record leaves the cursor on no record, which gives kNoRecord.
  tables.movements().engine().Skip(1);
  EXPECT_EQ(funds::CancelMovement(tables.movements(), false), funds::CancelOutcome::kNoRecord);
}

}  // namespace
