/*
 * Gives each test its own copy of the product's fund tables. The tables are installed once per
 * test program from the shipped dictionary; each FundTables then copies those files into a fresh
 * folder, opens a data source and the tables on it, and publishes them as AppData settings so the
 * window under test finds them there. Helpers append header, movement and concept rows through
 * each dataset's engine, and Stored reads a field back through a separate open. Settings such as
 * the working date and mode must be set before the window under test is opened.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds_test_support.h"
#include "helpers/vappdata.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "shell/vuser.h"

namespace funds_testing {

// A lock waiter that does not sleep: a refused lock gives up after the data source's tries.
class NoWaitLocks : public kit::LockWaiter {
 public:
  // Counts each wait instead of sleeping, so a refused lock returns at once after the source's
  // tries, and tests can read how often a wait was asked for.
  void Wait(std::chrono::milliseconds) override { ++waits; }
  int waits = 0;
};

// The product's tables installed from the shipped dictionary into a fresh data folder, a data
// source on it (time-out 1 second, locks retried without sleeping), and the five tables opened
// shared as the main window holds them: AppData:oDBF<alias>, AppData:oDataSource. The settings
// are the product's, fresh; the working date is AppData:dFechadeTrabajo.
class FundTables {
 public:
  FundTables() {
    // Copies every installed file, so each fixture starts from the same tables without
    // reinstalling; std::filesystem::copy_file throws if a name already exists, so this relies on
    // home_ being empty.
    for (const auto& file : std::filesystem::directory_iterator(Installed().path())) {
      std::filesystem::copy_file(file.path(), home_.path() / file.path().filename());
    }
    // Daily periods unless a test calls SetMonthly(true).
    SetMonthly(false);
    source_ = std::make_shared<TCdxDataSource>(folder());
    source_->kit_source().nTimeOut = 1;
    // Published before any Open, so the datasets made here and the window reach the same source.
    SetSetting("oDataSource", xbase::Value::FromObject(source_));
    headers_ = Open("FondFijo", "FondoFijo");
    movements_ = Open("FondFMov", "FondoFMovimientos");
    concepts_ = Open("Concepto", "Conceptos");
    options_ = Open("MultOpcs", "MultiOpciones");
  }
  ~FundTables() {
    // Closes each table the fixture opened; a null pointer is skipped.
    for (auto* table : {&headers_, &movements_, &concepts_, &options_}) {
      if (*table) (*table)->Close();
    }
  }

  std::string folder() const { return home_.path().string() + "/"; }
  const std::shared_ptr<TCdxDataSource>& source() const { return source_; }

  // Another open of a table, as another station's.
  std::shared_ptr<TDBFDataSet> Open(const std::string& table, const std::string& alias = {}) {
    // Each call makes a new dataset on the shared source, so two opens of one table act like two
    // stations; all of them point at waiter_.
    auto dataset = std::make_shared<TDBFDataSet>(source_, table);
    dataset->set_lock_waiter(&waiter_);
    // EXPECT rather than ASSERT: a failed open records a failure and the dataset is still
    // returned.
    EXPECT_TRUE(dataset->Open().ok()) << table;
    // With the default empty alias nothing is published, so readers such as Stored's leave the
    // settings alone.
    if (!alias.empty()) SetSetting("oDBF" + alias, xbase::Value::FromObject(dataset));
    return dataset;
  }

  TDBFDataSet& headers() { return *headers_; }
  TDBFDataSet& movements() { return *movements_; }
  TDBFDataSet& concepts() { return *concepts_; }

  static xbase::Date Day(int year, int month, int day) { return xbase::MakeDate(year, month, day); }
  void SetWorkingDate(xbase::Date date) { SetSetting("dFechadeTrabajo", xbase::Value::FromDate(date)); }
  // Monthly is stored as 2 and daily as 1.
  void SetMonthly(bool monthly) { SetSetting("CONFIG_TipoCaja", xbase::Value::Integer(monthly ? 2 : 1)); }
  // Assigns a settings member, adding it when missing.
  static void SetSetting(const std::string& name, const xbase::Value& value) {
    if (AppData().HasMember(name)) {
      AppData().Set(name, value);
    } else {
      AppData().AddData(name, value);
    }
  }

  // A period header; amounts in cents. Answers its record number.
  uint32_t AddHeader(xbase::Date date, int64_t opening, int64_t income = 0, int64_t expense = 0, bool closed = false) {
    // The opening time is always "08:00:00".
    return Append(*headers_, [&](kit::XDbfDataSet& row) {
      row.FieldPut("FECHA", xbase::Value::FromDate(date));
      row.FieldPut("ABREHORA", xbase::Value::Text("08:00:00"));
      row.FieldPut("ABREMONTO", Money(opening));
      row.FieldPut("INGRESOS", Money(income));
      row.FieldPut("EGRESOS", Money(expense));
      row.FieldPut("CIERRE", xbase::Value::Logical(closed));
    });
  }

  struct Movement {
    xbase::Date date;
    char kind = 'I';  // 'I' income, 'E' expense
    int64_t amount = 0;
    std::string concept_key;
    bool verified = false;
    std::string status = "A";
    int number = 0;
    int64_t balance = 0;
    std::string receipt = "", beneficiary = "", comment = "";
    std::string time = "09:30:00";
  };
  uint32_t AddMovement(const Movement& movement) {
    return Append(*movements_, [&](kit::XDbfDataSet& row) {
      // CAJA is always two spaces.
      row.FieldPut("CAJA", xbase::Value::Text("  "));
      row.FieldPut("FECHA", xbase::Value::FromDate(movement.date));
      row.FieldPut("HORA", xbase::Value::Text(movement.time));
      row.FieldPut("NUMEROMOV", xbase::Value::Integer(movement.number));
      row.FieldPut("MONTO", Money(movement.amount));
      row.FieldPut("MOVTO", xbase::Value::Text(std::string(1, movement.kind)));
      row.FieldPut("CONCEPTO", xbase::Value::Text(movement.concept_key));
      row.FieldPut("SALDO", Money(movement.balance));
      row.FieldPut("STATUS", xbase::Value::Text(movement.status));
      row.FieldPut("VERIFICADO", xbase::Value::Logical(movement.verified));
      // Optional texts are written only when given; otherwise those fields keep what the new row
      // held.
      if (!movement.receipt.empty()) row.FieldPut("COMPROBANT", xbase::Value::Text(movement.receipt));
      if (!movement.beneficiary.empty()) row.FieldPut("BNEFICIARI", xbase::Value::Text(movement.beneficiary));
      if (!movement.comment.empty()) row.FieldPut("COMENTARIO", xbase::Value::Text(movement.comment));
    });
  }
  // Shorthand for a 1.00 income by default, with the other Movement defaults: number 0, balance 0,
  // status "A", unverified, no concept.
  uint32_t AddMovement(xbase::Date date, char kind = 'I', int64_t amount = 100) {
    Movement movement;
    movement.date = date;
    movement.kind = kind;
    movement.amount = amount;
    return AddMovement(movement);
  }

  uint32_t AddConcept(const std::string& key, const std::string& description, char kind,
                      const std::string& status = "A") {
    return Append(*concepts_, [&](kit::XDbfDataSet& row) {
      // TIPO is always "H"; MODIFICA is not written here.
      row.FieldPut("TIPO", xbase::Value::Text("H"));
      row.FieldPut("CLAVE", xbase::Value::Text(key));
      row.FieldPut("DESCRIP", xbase::Value::Text(description));
      row.FieldPut("MOVTO", xbase::Value::Text(std::string(1, kind)));
      row.FieldPut("STATUS", xbase::Value::Text(status));
    });
  }

  // A field of a record as stored, read through a fresh open.
  xbase::Value Stored(const std::string& table, uint32_t record, const std::string& field) {
    // A fresh open reads what the file holds, not what the fixture's own datasets have buffered.
    auto reader = Open(table);
    reader->engine().GoTo(record);
    xbase::Value value = reader->engine().FieldGet(field);
    reader->Close();
    return value;
  }

  // Cents to a two-decimal number: 15050 becomes 150.50, and 200040000 becomes 2000400.00.
  static xbase::Value Money(int64_t cents) { return xbase::Value::Number(double(cents) / 100.0, 2); }

 private:
  // The tables installed once per test program from the shipped dictionary; each fixture copies
  // them.
  static const testing_support::TempFolder& Installed() {
    // A function-local static, so the install runs on the first call only and later fixtures reuse
    // its folder.
    static const testing_support::TempFolder* folder = [] {
      auto* installed = new testing_support::TempFolder;
      const std::string bytes = ReadFile(FONDO_SOURCE_DIR "/share/Instalar.Velko");
      admin::Dictionary dictionary;
      // ParseDictionary fills bad_line on failure; it is not reported here.
      int bad_line = 0;
      EXPECT_TRUE(admin::ParseDictionary(bytes, admin::WidthsFromSettings(), dictionary, bad_line));
      admin::InstallHooks hooks;
      // Silences the installer's log and event pumping.
      hooks.log = [](std::string_view) {};
      hooks.process_events = [] {};
      EXPECT_TRUE(admin::InstallTables(dictionary, installed->path().string() + "/", CARGAINDICES(),
                                       os::Env::Default(), hooks)
                      .complete());
      // At program exit this lambda deletes whatever folder_to_remove holds, which is installed,
      // so the shared folder lives until then.
      std::atexit([] { delete folder_to_remove(); });
      folder_to_remove() = installed;
      return installed;
    }();
    return *folder;
  }
  static testing_support::TempFolder*& folder_to_remove() {
    static testing_support::TempFolder* folder = nullptr;
    return folder;
  }

  template <typename Fill>
  uint32_t Append(TDBFDataSet& table, Fill fill) {
    // RecNo is read while the new row is current, before FastUpdate commits it, so the number
    // returned is the new record's.
    kit::XDbfDataSet& engine = table.engine();
    EXPECT_TRUE(engine.FastAddNew());
    fill(engine);
    const uint32_t record = engine.RecNo();
    EXPECT_TRUE(engine.FastUpdate());
    return record;
  }

  // Declaration order matters: home_ exists before the constructor copies into it, and waiter_ is
  // destroyed after the datasets that point to it.
  ProductSettings settings_;
  testing_support::TempFolder home_;
  NoWaitLocks waiter_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> headers_, movements_, concepts_, options_;
};

// The concepts catalogue as a supervisor finds it: a level-5 user logged in to the product, and
// the concepts "01" REPOSICION (income) and "20" VARIOS (expense), made in the catalogue and so
// modifiable.
inline void SetUpCatalogueForASupervisor(FundTables& tables) {
  auto user = std::make_shared<VUser>();
  user->Set("nLevel", xbase::Value::Integer(5));
  FundTables::SetSetting("TAppUser", xbase::Value::FromObject(user));
  FundTables::SetSetting("lFondoFijo", xbase::Value::Logical(true));
  // Each concept is appended first, then re-edited to set MODIFICA, which AddConcept does not
  // write.
  for (const uint32_t record : {tables.AddConcept("01", "REPOSICION", 'I'), tables.AddConcept("20", "VARIOS", 'E')}) {
    kit::XDbfDataSet& concepts = tables.concepts().engine();
    // Moves to the record Append returned before editing it.
    concepts.GoTo(record);
    EXPECT_TRUE(concepts.FastEdit());
    concepts.FieldPut("MODIFICA", xbase::Value::Logical(true));
    EXPECT_TRUE(concepts.FastUpdate());
  }
}

}  // namespace funds_testing
