#include "funds/fund_entry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "fund_tables.h"
#include "funds/fund_period.h"
#include "funds_test_support.h"
#include "stored_rows.h"
#include "helpers/vappdata.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"

namespace {

using funds::FundEntry;
using funds::SaveOutcome;
using funds::SaveResult;
using funds_testing::StoredRow;
using xbase::Value;

const xbase::Date kDay = xbase::MakeDate(2026, 12, 14);

// Fails every write to the file named `failing` (any case) while it is set.
class FailingWritesEnv : public os::EnvWrapper {
 public:
  FailingWritesEnv() : EnvWrapper(os::Env::Default()) {}
  std::string failing;

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    std::unique_ptr<os::File> opened;
    os::Status status = target()->OpenFile(path, options, opened);
    if (status.ok()) file = std::make_unique<File>(std::move(opened), *this);
    return status;
  }

 private:
  class File : public os::FileWrapper {
   public:
    File(std::unique_ptr<os::File> target, FailingWritesEnv& env) : FileWrapper(std::move(target)), env_(env) {}
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      std::string name = std::filesystem::path(path()).filename().string();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      if (!env_.failing.empty() && name == env_.failing) {
        return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
      }
      return FileWrapper::WriteAt(offset, data);
    }

   private:
    FailingWritesEnv& env_;
  };
};

FundEntry Opening(int64_t cents, xbase::Date date = kDay) {
  FundEntry entry;
  entry.date = date;
  entry.opening = true;
  entry.amount_cents = cents;
  entry.comment = "Apertura";
  entry.time = "09:00:00";
  return entry;
}

FundEntry Movement(bool income, int64_t cents, std::string concept_text = "01: REPOSICION      ", xbase::Date date = kDay) {
  FundEntry entry;
  entry.date = date;
  entry.income = income;
  entry.amount_cents = cents;
  entry.concept_text = std::move(concept_text);
  entry.time = "10:30:00";
  return entry;
}

class FundEntryTest : public ::testing::Test {
 protected:
  // The station's own data source, whose writes can be made to fail, over the fixture's tables.
  FundEntryTest() {
    source_ = std::make_shared<TCdxDataSource>(tables_.folder(), &env_);
    headers_ = std::make_shared<TDBFDataSet>(source_, "FondFijo");
    movements_ = std::make_shared<TDBFDataSet>(source_, "FondFMov");
    EXPECT_TRUE(headers_->Open().ok());
    EXPECT_TRUE(movements_->Open().ok());
  }

  SaveResult Save(const FundEntry& entry) { return funds::SaveFundEntry(*headers_, *movements_, entry); }
  std::string HeaderPath() const { return admin::TablePathIn(*os::Env::Default(), tables_.folder(), "FondFijo"); }
  std::string MovementPath() const { return admin::TablePathIn(*os::Env::Default(), tables_.folder(), "FondFMov"); }
  std::vector<StoredRow> Headers() const { return funds_testing::LiveRows(HeaderPath()); }
  std::vector<StoredRow> Movements() const { return funds_testing::LiveRows(MovementPath()); }
  std::string HeaderBytes() const { return funds_testing::ReadFile(HeaderPath()); }
  std::string MovementBytes() const { return funds_testing::ReadFile(MovementPath()); }

  // Stores `text` into a field of the first header, as another program might have left it.
  void PutHeaderField(const std::string& name, const std::string& text) {
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), HeaderPath(), {}, table).ok());
    ASSERT_TRUE(table->LockRecord(1).ok());
    const dbf::Field* field = table->FindField(name);
    ASSERT_TRUE(field != nullptr && text.size() <= field->length);
    const std::string right_aligned = std::string(field->length - text.size(), ' ') + text;
    ASSERT_TRUE(table->WriteField(1, size_t(table->FieldIndex(name)), right_aligned).ok());
  }

  funds_testing::FundTables tables_;
  FailingWritesEnv env_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> headers_;
  std::shared_ptr<TDBFDataSet> movements_;
};

// A day walked through as the dialog saves it: the opening, income, an expense, an expense one
// cent above the balance, one equal to it, an amount of 0 with no concept.
TEST_F(FundEntryTest, ADayOfEntriesKeepsTheHeaderEqualToItsMovements) {
  FundEntry expense = Movement(false, 15050, "10: PAPELERIA       ");
  expense.receipt_type = "FACTURA";
  expense.beneficiary = "PAPELERIA LA ESTRELLA";
  expense.comment = "Hojas y\r\nplumas";
  struct Step {
    FundEntry entry;
    SaveOutcome outcome;
    const char* message;
    int64_t number;
    int64_t balance_cents;
  };
  const Step steps[] = {
      {Opening(100000), SaveOutcome::kSaved, "", 0, 100000},
      {Movement(true, 40000), SaveOutcome::kSaved, "", 1, 140000},
      {expense, SaveOutcome::kSaved, "", 2, 124950},
      {Movement(false, 124951, "10: PAPELERIA       "), SaveOutcome::kRefused, "El Monto no es V\xE1lido.", 0, 124950},
      {Movement(false, 124950, "10: PAPELERIA       "), SaveOutcome::kSaved, "", 3, 0},
      {Movement(true, 0, ""), SaveOutcome::kSaved, "", 4, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.entry.amount_cents);
    const SaveResult result = Save(step.entry);
    EXPECT_EQ(result.outcome, step.outcome);
    EXPECT_EQ(result.message, step.message);
    EXPECT_FALSE(result.close_dialog);
    EXPECT_EQ(result.number, step.number);
    EXPECT_EQ(result.balance_cents, step.balance_cents);
    if (result.outcome == SaveOutcome::kSaved && !step.entry.opening) {
      EXPECT_EQ(movements_->engine().RecNo(), result.movement_record) << "the new movement is current";
    }
  }

  const std::vector<StoredRow> headers = Headers();
  ASSERT_EQ(headers.size(), 1u);
  const std::map<std::string, std::string> header = {
      {"FECHA", "20261214"}, {"ABREHORA", "09:00:00"}, {"ABREMONTO", "1000.00"}, {"INGRESOS", "400.00"},
      {"EGRESOS", "1400.00"}, {"NUMEROMOV", "4"},      {"CIERRE", "F"},         {"CIERREHORA", ""},
      {"CIERREMONT", ""}};
  for (const auto& [field, text] : header) EXPECT_EQ(headers[0][field], text) << field;

  struct Row {
    const char* numeromov;
    const char* movto;
    const char* concepto;
    const char* monto;
    const char* saldo;
    const char* comprobant;
    const char* bneficiari;
    const char* comentario;
  };
  const Row rows[] = {
      {"1", "I", "01", "400.00", "1400.00", "", "", ""},
      {"2", "E", "10", "150.50", "1249.50", "FACTURA", "PAPELERIA LA ESTRELLA", "Hojas y\r\nplumas"},
      {"3", "E", "10", "1249.50", "0.00", "", "", ""},
      {"4", "I", "", "0.00", "0.00", "", "", ""},
  };
  const std::vector<StoredRow> movements = Movements();
  ASSERT_EQ(movements.size(), std::size(rows));
  for (size_t i = 0; i < movements.size(); ++i) {
    SCOPED_TRACE(i);
    const StoredRow& stored = movements[i];
    EXPECT_EQ(stored["NUMEROMOV"], rows[i].numeromov);
    EXPECT_EQ(stored["MOVTO"], rows[i].movto);
    EXPECT_EQ(stored["CONCEPTO"], rows[i].concepto);
    EXPECT_EQ(stored["MONTO"], rows[i].monto);
    EXPECT_EQ(stored["SALDO"], rows[i].saldo);
    EXPECT_EQ(stored["COMPROBANT"], rows[i].comprobant);
    EXPECT_EQ(stored["BNEFICIARI"], rows[i].bneficiari);
    EXPECT_EQ(stored["COMENTARIO"], rows[i].comentario);
    EXPECT_EQ(stored["CAJA"], "");
    EXPECT_EQ(stored["ALMACEN"], "");
    EXPECT_EQ(stored["FECHA"], "20261214");
    EXPECT_EQ(stored["HORA"], "10:30:00");
    EXPECT_EQ(stored["STATUS"], "A");
  }
  // The day's movements are found through the tag, as the fund window lists them.
  ASSERT_TRUE(movements_->Seek(Value::Text("20261214"), false));
  movements_->SetScope(Value::Text("20261214"));
  EXPECT_EQ(movements_->engine().KeyCount(), 4u);
}

TEST_F(FundEntryTest, RefusalsWriteNothing) {
  ASSERT_EQ(Save(Opening(100000)).outcome, SaveOutcome::kSaved);
  ASSERT_EQ(Save(Movement(true, 40000)).outcome, SaveOutcome::kSaved);
  struct Case {
    const char* name;
    FundEntry entry;
    const char* message;
    bool close_dialog;
    bool refresh_window;
  };
  const Case cases[] = {
      {"negative", Movement(true, -1), "El Monto no es V\xE1lido.", false, false},
      {"negative opening", Opening(-100), "El Monto no es V\xE1lido.", false, false},
      {"expense above the balance", Movement(false, 140001), "El Monto no es V\xE1lido.", false, false},
      {"past MONTO", Movement(true, 100000000000), "El Monto excede la capacidad de la Caja.", false, false},
      {"opened meanwhile", Opening(5000),
       "La Caja ya fue abierta desde otra estaci\xF3n.\r\nRegistre el monto como un movimiento.", true, true},
  };
  const std::string header_bytes = HeaderBytes();
  const std::string movement_bytes = MovementBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SaveResult result = Save(c.entry);
    EXPECT_EQ(result.outcome, SaveOutcome::kRefused);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.close_dialog, c.close_dialog);
    EXPECT_EQ(result.refresh_window, c.refresh_window);
    EXPECT_EQ(HeaderBytes(), header_bytes);
    EXPECT_EQ(MovementBytes(), movement_bytes);
  }
  // The refused expense hands back the balance as read, for the dialog to show.
  EXPECT_EQ(Save(Movement(false, 140001)).balance_cents, 140000);
}

// Totals, balance and count that would not fit their fields refuse the save, never writing a cut
// number or overflow marks.
TEST_F(FundEntryTest, TotalsBalanceOrCountPastTheirFieldsRefuse) {
  struct Case {
    const char* field;
    const char* stored;
    FundEntry entry;
  };
  const Case cases[] = {
      {"INGRESOS", "999999999999.99", Movement(true, 1)},
      {"ABREMONTO", "999999999999.99", Movement(true, 1)},  // the balance, SALDO
      {"NUMEROMOV", "999999", Movement(true, 100)},
  };
  ASSERT_EQ(Save(Opening(0)).outcome, SaveOutcome::kSaved);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    PutHeaderField("ABREMONTO", "0.00");
    PutHeaderField("INGRESOS", "0.00");
    PutHeaderField("NUMEROMOV", "0");
    PutHeaderField(c.field, c.stored);
    const std::string header_bytes = HeaderBytes();
    const size_t movements = Movements().size();
    const SaveResult result = Save(c.entry);
    EXPECT_EQ(result.outcome, SaveOutcome::kRefused);
    EXPECT_EQ(result.message, "El Monto excede la capacidad de la Caja.");
    EXPECT_FALSE(result.close_dialog);
    EXPECT_EQ(HeaderBytes(), header_bytes);
    EXPECT_EQ(Movements().size(), movements);
  }
  // The opening's amount against ABREMONTO's N 15,2 (the amount edit holds less).
  FundEntry opening = Opening(100000000000000, xbase::MakeDate(2026, 12, 15));
  EXPECT_EQ(Save(opening).message, "El Monto excede la capacidad de la Caja.");
  EXPECT_EQ(Headers().size(), 1u);
}

TEST_F(FundEntryTest, AClosedPeriodRefusesAndTheDialogCloses) {
  ASSERT_EQ(Save(Opening(100000)).outcome, SaveOutcome::kSaved);
  ASSERT_EQ(Save(Movement(true, 2500)).outcome, SaveOutcome::kSaved);
  ASSERT_EQ(funds::ClosePeriod(*headers_, kDay, "18:00:00").outcome, funds::CloseOutcome::kClosed);
  const std::string movement_bytes = MovementBytes();
  const SaveResult result = Save(Movement(true, 100));
  EXPECT_EQ(result.outcome, SaveOutcome::kRefused);
  EXPECT_EQ(result.message, "La Caja ya se encuentra Cerrada.");
  EXPECT_TRUE(result.close_dialog);
  EXPECT_EQ(MovementBytes(), movement_bytes);
  EXPECT_EQ(Headers()[0]["CIERREMONT"], "1025.00");
}

TEST_F(FundEntryTest, AFailedAppendLeavesTheHeaderUntouched) {
  ASSERT_EQ(Save(Opening(100000)).outcome, SaveOutcome::kSaved);
  const std::string header_bytes = HeaderBytes();
  env_.failing = "fondfmov.dbf";
  const SaveResult result = Save(Movement(true, 40000));
  env_.failing.clear();
  EXPECT_EQ(result.outcome, SaveOutcome::kFailed);
  EXPECT_TRUE(result.close_dialog);
  EXPECT_EQ(result.message.rfind("Se Registr\xF3 un Error: \r\n", 0), 0u) << result.message;
  const std::string tail = "\r\nReportelo a su Administrador de Sistema.\r\nProceso Abortado.";
  ASSERT_GT(result.message.size(), tail.size());
  EXPECT_EQ(result.message.substr(result.message.size() - tail.size()), tail);
  EXPECT_NE(result.message.find("No se pudo grabar el movimiento"), std::string::npos) << result.message;
  EXPECT_EQ(HeaderBytes(), header_bytes);
  EXPECT_TRUE(Movements().empty());

  // The next save goes on from the period as it was.
  const SaveResult next = Save(Movement(true, 40000));
  EXPECT_EQ(next.outcome, SaveOutcome::kSaved);
  EXPECT_EQ(next.number, 1);
}

TEST_F(FundEntryTest, AFailedHeaderWriteTakesTheMovementBack) {
  ASSERT_EQ(Save(Opening(100000)).outcome, SaveOutcome::kSaved);
  const std::vector<StoredRow> before = Headers();
  env_.failing = "fondfijo.dbf";
  const SaveResult result = Save(Movement(false, 30000, "10: PAPELERIA       "));
  env_.failing.clear();
  EXPECT_EQ(result.outcome, SaveOutcome::kFailed);
  EXPECT_EQ(result.message, "Error al Grabar Fondo Fijo");
  EXPECT_TRUE(result.close_dialog);
  const std::vector<StoredRow> after = Headers();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].fields, before[0].fields);
  EXPECT_TRUE(Movements().empty());
  EXPECT_EQ(funds_testing::ReadRows(MovementPath()).size(), 1u) << "the movement stays deleted";

  const SaveResult next = Save(Movement(false, 30000, "10: PAPELERIA       "));
  EXPECT_EQ(next.outcome, SaveOutcome::kSaved);
  EXPECT_EQ(next.number, 1);
  ASSERT_EQ(Movements().size(), 1u);
  EXPECT_EQ(Movements()[0]["SALDO"], "700.00");
  movements_->SetScope(Value::Text("20261214"));
  EXPECT_EQ(movements_->engine().KeyCount(), 1u) << "the deleted movement left the tag";
}

TEST_F(FundEntryTest, AFailedOpeningWritesNoHeader) {
  env_.failing = "fondfijo.dbf";
  const SaveResult result = Save(Opening(100000));
  env_.failing.clear();
  EXPECT_EQ(result.outcome, SaveOutcome::kFailed);
  EXPECT_EQ(result.message, "Error al Grabar Fondo Fijo");
  EXPECT_TRUE(Headers().empty());
  EXPECT_EQ(Save(Opening(100000)).outcome, SaveOutcome::kSaved);
  EXPECT_EQ(Headers().size(), 1u);
}

// In monthly mode every entry of the month goes to the header of the month's first entry.
TEST_F(FundEntryTest, MonthlyPeriodsShareTheHeaderOfTheirFirstEntry) {
  tables_.SetMonthly(true);
  ASSERT_EQ(Save(Opening(50000, xbase::MakeDate(2026, 12, 3))).outcome, SaveOutcome::kSaved);
  const SaveResult later = Save(Movement(true, 1000, "01: REPOSICION      ", xbase::MakeDate(2026, 12, 20)));
  EXPECT_EQ(later.outcome, SaveOutcome::kSaved);
  EXPECT_EQ(later.number, 1);
  EXPECT_EQ(Save(Opening(100, xbase::MakeDate(2026, 12, 21))).outcome, SaveOutcome::kRefused);
  ASSERT_EQ(Save(Opening(700, xbase::MakeDate(2027, 1, 2))).outcome, SaveOutcome::kSaved);
  const std::vector<StoredRow> headers = Headers();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0]["FECHA"], "20261203");
  EXPECT_EQ(headers[0]["INGRESOS"], "10.00");
  EXPECT_EQ(headers[1]["NUMEROMOV"], "0");
  ASSERT_EQ(Movements().size(), 1u);
  EXPECT_EQ(Movements()[0]["FECHA"], "20261220");
  EXPECT_EQ(Movements()[0]["SALDO"], "510.00");
}

// The dialog's view of the period: the header as stored, or none, or a damaged one that no save
// writes over.
TEST_F(FundEntryTest, TheHeaderIsReadAsStoredOrReportedDamaged) {
  EXPECT_EQ(funds::ReadPeriodHeader(*headers_, kDay).state, funds::PeriodRead::State::kNone);
  ASSERT_EQ(Save(Opening(100000)).outcome, SaveOutcome::kSaved);
  ASSERT_EQ(Save(Movement(false, 2550, "10: PAPELERIA       ")).outcome, SaveOutcome::kSaved);
  funds::PeriodRead read = funds::ReadPeriodHeader(*headers_, kDay);
  ASSERT_TRUE(read.found());
  const funds::PeriodHeader header = read.header;
  EXPECT_EQ(header.opening_cents, 100000);
  EXPECT_EQ(header.expense_cents, 2550);
  EXPECT_EQ(header.count, 1);
  EXPECT_EQ(header.balance_cents(), 97450);
  EXPECT_FALSE(header.closed);

  PutHeaderField("EGRESOS", "*********");
  read = funds::ReadPeriodHeader(*headers_, kDay);
  ASSERT_TRUE(read.damaged());
  EXPECT_EQ(read.field, "EGRESOS");
  EXPECT_EQ(funds::DamagedHeaderText(read), "El encabezado del periodo 14/12/2026 est\xE1 da\xF1" "ado (campo EGRESOS).\r\nUse Normalizaci\xF3n de Datos.");
  const std::string header_bytes = HeaderBytes();
  const SaveResult result = Save(Movement(true, 100));
  EXPECT_EQ(result.outcome, SaveOutcome::kRefused);
  EXPECT_EQ(result.message, funds::DamagedHeaderText(read));
  EXPECT_TRUE(result.close_dialog);
  EXPECT_EQ(HeaderBytes(), header_bytes);
  EXPECT_EQ(Movements().size(), 1u);
}

}  // namespace
