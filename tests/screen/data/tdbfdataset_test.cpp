/*
 * Tests for TDBFDataSet, the scriptable dataset over a DBF table with compound indexes, run
 * against a six-record table built fresh for each test. The fixture writes the rows through the
 * low-level table API, adds four tags and hands the folder to a TCdxDataSource whose lock time-out
 * is five seconds. Each test opens the table through OpenMovs, drives the dataset through its C++
 * methods, through Send/Get/Set or through compiled script expressions, and checks record numbers
 * with Walk. Stop boxes are captured by a hook, and lock retries are counted by a shared
 * CountingWaiter instead of sleeping.
 */
#include "screen/data/tdbfdataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vmessagehook.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "screen/data/tdatasource.h"
#include "support/dataset_doubles.h"
#include "support/temp_folder.h"

namespace {

using testing_support::CountingWaiter;
using xbase::Value;

// A grid that records what the dataset tells it.
class RecordingGrid final : public DataSetGrid {
 public:
  // Each navigation the dataset reports is appended in call order, so a test can clear the list
  // and count how many moves one call caused.
  void DSNavigate(int operation, const Value&, const Value&) override { operations.push_back(operation); }
  // The grid's original filter is plain storage here: tests compare it to see whether a dataset
  // call fed it, left it alone or cleared it.
  std::string cOrgFilter() const override { return org_filter; }
  void set_cOrgFilter(const std::string& filter) override { org_filter = filter; }
  // Counts how often the dataset turned the grid's ordering off, so a test can tell a real order
  // change from a temporary one.
  void OrderOff() override { ++order_offs; }
  // The column filters are never filled by these tests, so the dataset always sees an empty list.
  std::vector<ColumnFilter> ColumnFilters() const override { return columns; }

  // Operation codes in the order DSNavigate received them.
  std::vector<int> operations;
  std::string org_filter;
  // Number of OrderOff calls since the grid was made.
  int order_offs = 0;
  std::vector<ColumnFilter> columns;
};

// One row of the test table. Its fields are filled in the same order as the CAJA, NOMBRE, IMPORTE
// and FECHA fields in SetUp.
struct Movement {
  const char* caja;
  const char* nombre;
  double importe;
  // Parts of the FECHA date, packed into one value by WriteDate.
  int year, month, day;
};

// Record numbers 1 to 6. Tag CAJA (Caja+Nombre) orders them 3 2 5 4 1 6; tag IMPORTE 4 3 1 5 2 6.
constexpr Movement kMovements[] = {
    {"0002", "PEREZ", 50, 2024, 1, 15},   {"0001", "LOPEZ", 200, 2024, 2, 1}, {"0001", "GARCIA", 75, 2023, 12, 31},
    {"0002", "ALONSO", 10, 2024, 3, 9},   {"0001", "RUIZ", 120, 2024, 1, 1},  {"0003", "DIAZ", 300, 2024, 5, 20},
};

// The fixture owns a temporary folder, so every test starts from the same six records and the same
// four tags.
class TDBFDataSetTest : public ::testing::Test {
 protected:
  // Builds movs.dbf in the temporary folder, fills it and tags it with the low-level API, then
  // points a data source at the folder.
  void SetUp() override {
    os::Env* env = os::Env::Default();
    // CAJAS is three characters wide and every row stores "ABC" in it, so the CAJAS+CAJA tag tests
    // whole-name replacement in KeyVal.
    const std::vector<dbf::FieldSpec> fields = {
        {"CAJA", dbf::FieldType::kCharacter, 4, 0},    {"CAJAS", dbf::FieldType::kCharacter, 3, 0},
        {"NOMBRE", dbf::FieldType::kCharacter, 10, 0}, {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
        {"FECHA", dbf::FieldType::kDate, 8, 0},        {"NOTA", dbf::FieldType::kMemo, 10, 0},
    };
    const std::string path = folder_.File("movs.dbf");
    ASSERT_TRUE(dbf::Table::Create(env, path, fields).ok());
    dbf::IndexedOpenOptions options;
    // The table is opened exclusively only to write rows and build tags. The handle is a local, so
    // it is destroyed when SetUp returns and before any dataset opens the file.
    options.table.mode = dbf::OpenMode::kExclusive;
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_TRUE(dbf::IndexedTable::Open(env, path, options, table).ok());
    dbf::Table& dbf = table->table();
    for (const Movement& movement : kMovements) {
      // Each row starts blank, so NOTA and any field not written stay empty.
      std::string record = dbf::BlankRecord(dbf.header());
      dbf::PutFieldBytes(dbf.fields()[0], record, movement.caja);
      dbf::PutFieldBytes(dbf.fields()[1], record, "ABC");
      dbf::PutFieldBytes(dbf.fields()[2], record, movement.nombre);
      ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[3], record, movement.importe).ok());
      ASSERT_TRUE(dbf::WriteDate(dbf.fields()[4], record, {movement.year, movement.month, movement.day}).ok());
      uint32_t record_number = 0;
      ASSERT_TRUE(dbf.AppendRecord(record, record_number).ok());
    }
    // CAJA is added first, so it is the order a dataset takes on opening. Tag order also gives the
    // numbers GetScope and IndexKey use: 1 is CAJA, 2 is IMPORTE, 3 is CAJAS and 4 is FECHA.
    ASSERT_TRUE(table->AddTag({"CAJA", "Caja+Nombre", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"IMPORTE", "Importe", "", false, false}).ok());
    ASSERT_TRUE(table->AddTag({"CAJAS", "CAJAS+CAJA", "", false, false}).ok());
    // The key mixes a function and a field, so KeyVal must replace FECHA inside DTOS( ) without
    // touching the function name.
    ASSERT_TRUE(table->AddTag({"FECHA", "DTOS(FECHA)+CAJA", "", false, false}).ok());
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    // Lock calls read this data source value, not the dataset's own nTimeOut. Five seconds gives
    // ten counted waits, which puts each wait at half a second.
    source_->kit_source().nTimeOut = 5;
    // Every stop box the dataset shows is stored with its text only, so tests can compare whole
    // messages or count them.
    helpers::SetStopBoxHook([this](std::string_view text, std::string_view) { stop_boxes_.emplace_back(text); });
  }
  // The hook captures this fixture, so it must be cleared before the fixture is destroyed.
  void TearDown() override { helpers::SetStopBoxHook({}); }

  // Opens Movs shared by default, or exclusively with false. Lock retries go to the counting
  // waiter so tests never really wait.
  std::shared_ptr<TDBFDataSet> OpenMovs(bool shared = true) {
    auto dataset = std::make_shared<TDBFDataSet>(source_, "Movs", "", shared);
    dataset->set_lock_waiter(&waiter_);
    EXPECT_TRUE(dataset->Open().ok());
    return dataset;
  }

  // Goes through GoTop, Skip and Eof, so the active order, scope and filter all shape the list.
  // Example: with tag CAJA and no scope or filter it returns 3 2 5 4 1 6.
  static std::vector<uint32_t> Walk(TDBFDataSet& dataset) {
    std::vector<uint32_t> records;
    for (dataset.engine().GoTop(); !dataset.engine().Eof(); dataset.engine().Skip()) {
      records.push_back(dataset.engine().RecNo());
    }
    return records;
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  CountingWaiter waiter_;
  std::vector<std::string> stop_boxes_;
};

// Record 3 is the first in tag CAJA (0001GARCIA), so fields read right after Open come from it.
// Its IMPORTE of 75 plus 5 gives the 80 checked later.
TEST_F(TDBFDataSetTest, LifecycleAndFieldsAsMembers) {
  auto dataset = std::make_shared<TDBFDataSet>(source_, "Movs");
  EXPECT_FALSE(dataset->lOpen());
  // The data source counts the dataset from construction, before Open is called.
  EXPECT_EQ(source_->kit_source().DataSetCount(), 1u);
  EXPECT_EQ(dataset->Send("Open", {}).logical(), true);
  EXPECT_EQ(dataset->Get("lOpen").logical(), true);
  EXPECT_EQ(dataset->Get("cName").text(), "Movs");
  EXPECT_EQ(dataset->Get("cAlias").text(), "MOVS");
  EXPECT_EQ(dataset->Get("lShared").logical(), true);
  // The dataset's own nTimeOut starts at zero, apart from the data source's five seconds.
  EXPECT_EQ(dataset->Get("nTimeOut").number(), 0);
  EXPECT_EQ(dataset->Get("aScopes").array().size(), 0u);
  // Tag CAJA, the first created, is the order on opening.
  EXPECT_EQ(dataset->Get("caja").text(), "0001");
  // Character fields come back padded to their width: GARCIA plus four blanks fills NOMBRE's ten.
  EXPECT_EQ(dataset->Get("NOMBRE").text(), "GARCIA    ");

  // A script reads and assigns fields as members of the object it holds.
  auto variables = std::make_shared<xbase::Variables>();
  // The dataset is stored as an object value, so the script reaches fields and methods through the
  // colon operator.
  variables->Set("oDbf", Value::FromObject(dataset));
  auto run = [&](const char* text) {
    xbase::EvalContext context;
    context.variables = variables;
    return xbase::Expression::Compile(text, {&xbase::FullRegistry(), nullptr}).Evaluate(context);
  };
  EXPECT_TRUE(run("oDbf:Edit()").logical());
  run("oDbf:IMPORTE := oDbf:Importe + 5");
  EXPECT_TRUE(run("oDbf:Update()").logical());
  EXPECT_EQ(run("oDbf:RecNo()").number(), 3);
  EXPECT_EQ(run("oDbf:IMPORTE").number(), 80);
  // An unknown field name raises an xbase::Error instead of returning nil.
  EXPECT_THROW(run("oDbf:NOEXISTE"), xbase::Error);

  dataset->Send("End", {});
  EXPECT_FALSE(dataset->lOpen());
  // After End the dataset is closed, and reading a field raises.
  EXPECT_THROW(dataset->Get("IMPORTE"), xbase::Error);
  ASSERT_TRUE(dataset->Open().ok());
  dataset->engine().GoTo(3);
  // The updated 80 was written to the file, since a fresh Open of record 3 reads it back.
  EXPECT_EQ(dataset->Get("IMPORTE").number(), 80);

  // The data source closes what was opened through it; the dataset opens again afterwards.
  source_->CloseAllProcess();
  // CloseAllProcess closes the dataset through the data source, which still lets the same object
  // Open again and register anew.
  EXPECT_FALSE(dataset->lOpen());
  ASSERT_TRUE(dataset->Open().ok());
  EXPECT_TRUE(source_->kit_source().HasDataSet(dataset.get()));
}

// Each refusal of the engine comes back from Open as an error kind, not as an exception.
TEST_F(TDBFDataSetTest, OpenAnswersTheEnginesRefusals) {
  auto missing = std::make_shared<TDBFDataSet>(source_, "NoEsta");
  EXPECT_EQ(missing->Open().kind(), dbf::ErrorKind::kNotFound);
  auto exclusive = OpenMovs(false);
  auto shared = std::make_shared<TDBFDataSet>(source_, "Movs");
  // A shared open fails while another dataset holds the file exclusively.
  EXPECT_EQ(shared->Open().kind(), dbf::ErrorKind::kInUseExclusive);
  exclusive->Close();
  EXPECT_TRUE(shared->Open().ok());
  auto second_exclusive = std::make_shared<TDBFDataSet>(source_, "Movs", "", false);
  // An exclusive open fails while a shared one is active, and reports kInUse, not kInUseExclusive.
  EXPECT_EQ(second_exclusive->Open().kind(), dbf::ErrorKind::kInUse);
}

// All datasets share the fixture's waiter, so waits counts retries across both of them.
TEST_F(TDBFDataSetTest, LocksTakeTheDataSourcesTimeOut) {
  auto holder = OpenMovs();
  auto other = OpenMovs();
  // holder keeps record 2 locked until the end of the test.
  ASSERT_TRUE(holder->RecLock(2));
  // The dataset's own nTimeOut is not read; the data source's 5 seconds give ten waits.
  other->Set("nTimeOut", Value::Integer(100));
  EXPECT_FALSE(other->RecLock(2));
  EXPECT_EQ(waiter_.waits, 10);
  // A different record is free, so the lock is taken at once and waits does not move.
  EXPECT_TRUE(other->RecLock(3));

  waiter_.waits = 0;
  EXPECT_FALSE(other->FilLock(2));
  // An explicit two-second argument overrides the data source: four half-second waits.
  EXPECT_EQ(waiter_.waits, 4);
  // A negative time-out has run out before the first try; half a second is not "for ever".
  waiter_.waits = 0;
  const std::vector<Value> negative = {Value::Integer(-1)};
  EXPECT_FALSE(other->Send("FilLock", negative).logical());
  EXPECT_EQ(waiter_.waits, 0);
  const std::vector<Value> half = {Value::Number(0.5)};
  EXPECT_FALSE(other->Send("FilLock", half).logical());
  // Half a second gives two waits, the same as a one-second time-out would, so it is neither zero
  // nor unlimited.
  EXPECT_EQ(waiter_.waits, 2);

  // Time-out 0: tried until the other station lets go.
  source_->kit_source().nTimeOut = 0;
  waiter_.waits = 0;
  // At the 25th wait the holder lets go, so the next try succeeds. This shows time-out 0 keeps
  // retrying with no limit.
  waiter_.on_wait = [&](int waits) {
    if (waits == 25) (void)holder->engine().RecUnlock(2);
  };
  EXPECT_TRUE(other->RecLock(2));
  EXPECT_EQ(waiter_.waits, 25);
}

// Key order in tag CAJA is 0001GARCIA(3), 0001LOPEZ(2), 0001RUIZ(5), 0002ALONSO(4), 0002PEREZ(1),
// 0003DIAZ(6). Each soft-seek result below is the next key in that list.
TEST_F(TDBFDataSetTest, SeekKeepsOrMovesAsAsked) {
  auto dataset = OpenMovs();
  dataset->engine().GoTo(4);
  // A failed exact seek stays; a failed soft seek stands on the next key.
  EXPECT_FALSE(dataset->Seek(Value::Text("0001Z")));
  EXPECT_EQ(dataset->engine().RecNo(), 4u);
  EXPECT_FALSE(dataset->Seek(Value::Text("0001Z"), true));
  EXPECT_EQ(dataset->engine().RecNo(), 4u);  // 0002ALONSO follows 0001RUIZ
  dataset->engine().GoTo(6);
  // 0001M falls between 0001LOPEZ and 0001RUIZ, so the soft seek lands on record 5.
  EXPECT_FALSE(dataset->Seek(Value::Text("0001M"), true));
  EXPECT_EQ(dataset->engine().RecNo(), 5u);
  // The third argument asks for the last key that matches, and that is 0001RUIZ (record 5).
  EXPECT_TRUE(dataset->Seek(Value::Text("0001"), false, true));
  EXPECT_EQ(dataset->engine().RecNo(), 5u);
  // The process's setting is the default.
  TDBFDataSet::SetSoftSeek(true);
  // With the process-wide soft seek on, a plain Seek of 0002Z lands on the next key, 0003DIAZ
  // (record 6). The flag is reset before the check so other tests keep the default.
  EXPECT_FALSE(dataset->Seek(Value::Text("0002Z")));
  TDBFDataSet::SetSoftSeek(false);
  EXPECT_EQ(dataset->engine().RecNo(), 6u);
}

// The scope 0002 leaves records 4 and 1, and the filter Importe > 20 drops record 4 (10), so only
// record 1 is visible.
TEST_F(TDBFDataSetTest, SeekAllFindsOutsideFilterAndScopeAndPutsThemBack) {
  auto dataset = OpenMovs();
  RecordingGrid grid;
  dataset->SetDbBrowse(&grid);
  dataset->SetScope(Value::Text("0002"));
  ASSERT_TRUE(dataset->SetFilter("Importe > 20"));
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{1}));

  dataset->engine().GoTo(1);
  EXPECT_FALSE(dataset->Seek(Value::Text("0001LOPEZ")));
  EXPECT_EQ(dataset->engine().RecNo(), 1u);
  grid.operations.clear();
  // The fifth argument (lAll) searches with the scope and filter lifted, so record 2 is found. The
  // grid is told of the move exactly once.
  EXPECT_TRUE(dataset->Seek(Value::Text("0001LOPEZ"), false, false, false, true));
  EXPECT_EQ(dataset->engine().RecNo(), 2u);
  EXPECT_EQ(dataset->Get("NOMBRE").text(), "LOPEZ     ");
  EXPECT_EQ(grid.operations.size(), 1u);
  // A failed exact seek with lAll stays where it was, too.
  EXPECT_FALSE(dataset->Seek(Value::Text("0009"), false, false, false, true));
  EXPECT_EQ(dataset->engine().RecNo(), 2u);

  // The filter text and both ends of the scope are back after the seek, and the walk again sees
  // only record 1.
  EXPECT_EQ(dataset->engine().FilterText(), "Importe > 20");
  EXPECT_EQ(dataset->GetScope().array().size(), 2u);
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{1}));
}

// The expected messages below show the shape of each stop box: the alias, then the tag, then the
// file if one was named.
TEST_F(TDBFDataSetTest, OrdSetFocusOfAMissingTagShowsTheStopBoxAndStaysNatural) {
  auto dataset = OpenMovs();
  RecordingGrid grid;
  dataset->SetDbBrowse(&grid);
  // A nil argument changes nothing and only answers the current tag.
  EXPECT_EQ(dataset->OrdSetFocus(Value()), "CAJA");
  // Tag names match regardless of case. The call answers the former tag and turns the grid's order
  // off once.
  EXPECT_EQ(dataset->OrdSetFocus(Value::Text("importe")), "CAJA");
  EXPECT_EQ(grid.order_offs, 1);
  // An unknown tag still answers the former order, but leaves the dataset in natural order with no
  // tag name.
  EXPECT_EQ(dataset->OrdSetFocus(Value::Text("Papelera"), "movs.cdx"), "IMPORTE");
  EXPECT_EQ(dataset->OrdName(), "");
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  dataset->OrdSetFocus(Value::Text("Papelera"));
  // Number 9 is beyond the four tags. Its stop box has a blank name, which is the third expected
  // message.
  dataset->OrdSetFocus(Value::Integer(9));
  // With false as the third argument no stop box is shown, so five failing calls produce only
  // three messages.
  dataset->OrdSetFocus(Value::Text("Papelera"), {}, false);
  dataset->OrdSetFocus(Value::Text("CAJA"), {}, true, true, true);
  // The count is 5: importe, two Papelera calls with boxes, tag 9 and Papelera without a box. The
  // last, temporary call to CAJA does not turn the grid's order off.
  EXPECT_EQ(grid.order_offs, 5);  // not for the temporary change
  const std::string tail = "\r\nLos Datos se presentar\xE1n en \xD3rden Natural.\r\nUse la opci\xF3n Reindexar.";
  const std::vector<std::string> expected = {
      "El Archivo no contiene Indice Relacionado:\r\nMOVS, Papelera, movs.cdx" + tail,
      "El Archivo no contiene Indice Relacionado:\r\nMOVS, Papelera" + tail,
      "El Archivo no contiene Indice Relacionado:\r\n" + tail,
  };
  EXPECT_EQ(stop_boxes_, expected);
  // The temporary change did make CAJA current, because number 0 answers CAJA and then sets
  // natural order.
  EXPECT_EQ(dataset->OrdSetFocus(Value::Integer(0)), "CAJA");
  EXPECT_EQ(dataset->OrdName(), "");
}

TEST_F(TDBFDataSetTest, OrdSetFocusTakesTheTagOfTheNamedIndexFile) {
  auto dataset = OpenMovs();
  // A second index file with a tag CAJA of its own, by name.
  ASSERT_TRUE(dataset->AddTag("CAJA", "Nombre", "", "otros"));
  dataset->OrdSetFocus(Value::Text("CAJA"));
  // Without a file name the CAJA tag of movs.cdx is taken, not the newer one.
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{3, 2, 5, 4, 1, 6}));
  dataset->OrdSetFocus(Value::Text("caja"), "otros");
  // Nombre order is ALONSO(4), DIAZ(6), GARCIA(3), LOPEZ(2), PEREZ(1), RUIZ(5).
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{4, 6, 3, 2, 1, 5}));
  dataset->OrdSetFocus(Value::Text("CAJA"), "movs.cdx");
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{3, 2, 5, 4, 1, 6}));
  EXPECT_TRUE(stop_boxes_.empty());
  // A tag of another file is not taken from the named one.
  dataset->OrdSetFocus(Value::Text("IMPORTE"), "otros");
  EXPECT_EQ(dataset->OrdName(), "");
  ASSERT_EQ(stop_boxes_.size(), 1u);
  // The stop box names the file that was asked for, after the alias and tag.
  EXPECT_NE(stop_boxes_[0].find("MOVS, IMPORTE, otros\r\n"), std::string::npos) << stop_boxes_[0];
}

// Scopes are kept for each tag. Setting a scope on one tag leaves another tag's scope in place.
TEST_F(TDBFDataSetTest, ScopesAreRecordedPerTag) {
  auto dataset = OpenMovs();
  dataset->SetScope(Value::Text("0001"));
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{3, 2, 5}));
  // Replaces the CAJA scope with 0001 to 0002. It stays recorded after the focus moves to IMPORTE.
  dataset->SetScope(Value::Text("0001"), Value::Text("0002"));
  dataset->OrdSetFocus(Value::Text("IMPORTE"));
  dataset->SetScope(Value::Number(50), Value::Number(150));
  // IMPORTE values 50(1), 75(3) and 120(5) fall within 50 to 150.
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{1, 3, 5}));
  const Value scopes = dataset->Get("aScopes");
  ASSERT_EQ(scopes.array().size(), 2u);
  // Each aScopes entry is an array of tag name, top and bottom.
  EXPECT_EQ(scopes.array()[0].array()[0].text(), "CAJA");
  EXPECT_EQ(scopes.array()[0].array()[2].text(), "0002");
  // GetScope takes a tag name regardless of case, or a tag number (2 is IMPORTE). It answers the
  // top and bottom pair, or an empty array for a tag with no scope, as 4 (FECHA) shows.
  EXPECT_EQ(dataset->GetScope(Value::Text("caja")).array()[0].text(), "0001");
  EXPECT_EQ(dataset->GetScope(Value::Integer(2)).array()[1].number(), 150);
  EXPECT_EQ(dataset->GetScope(Value::Integer(4)).array().size(), 0u);

  // ClearScope answers the current tag's former scope, here 50 to 150. A second call finds none
  // and answers nil.
  const Value former = dataset->ClearScope();
  ASSERT_EQ(former.array().size(), 2u);
  EXPECT_EQ(former.array()[0].number(), 50);
  EXPECT_TRUE(dataset->ClearScope().is_nil());
  EXPECT_EQ(Walk(*dataset).size(), 6u);
  // Only the IMPORTE scope was removed, and CAJA's is still recorded.
  EXPECT_EQ(dataset->Get("aScopes").array().size(), 1u);
}

TEST_F(TDBFDataSetTest, FilterAnswersTheFormerAndFeedsTheGridsOrgFilter) {
  auto dataset = OpenMovs();
  RecordingGrid grid;
  dataset->SetDbBrowse(&grid);
  // Filter answers the text that was active before. Here none was, so the grid's original filter
  // is fed the new one.
  EXPECT_EQ(dataset->Filter("Importe > 100"), "");
  EXPECT_EQ(grid.org_filter, "Importe > 100");
  // In CAJA order the IMPORTE values above 100 are LOPEZ 200 (2), RUIZ 120 (5) and DIAZ 300 (6).
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{2, 5, 6}));
  EXPECT_EQ(dataset->Filter(), "Importe > 100");
  // With these arguments the new filter applies but the grid's original filter keeps the older
  // text.
  EXPECT_EQ(dataset->Filter("Caja = '0001'", true, {}, true), "Importe > 100");
  EXPECT_EQ(grid.org_filter, "Importe > 100");
  // A filter that does not compile leaves the former one.
  EXPECT_EQ(dataset->Filter("Importe >"), "Caja = '0001'");
  EXPECT_EQ(dataset->engine().FilterText(), "Caja = '0001'");
  // Without a text, SetFilter changes nothing.
  EXPECT_FALSE(dataset->Send("SetFilter", {}).logical());
  EXPECT_EQ(dataset->engine().FilterText(), "Caja = '0001'");
  grid.operations.clear();
  // This form clears the grid's original filter without any navigation reaching the grid.
  dataset->ClearFilter(true, false);
  EXPECT_TRUE(grid.operations.empty());
  EXPECT_EQ(grid.org_filter, "");
  EXPECT_EQ(Walk(*dataset).size(), 6u);
}

// Saved states form a stack. Each RestoreState pops one and brings back the order, filter, scopes,
// record and grid filter.
TEST_F(TDBFDataSetTest, RestoreStateBringsBackOrderFilterScopesAndRecord) {
  auto dataset = OpenMovs();
  RecordingGrid grid;
  dataset->SetDbBrowse(&grid);
  dataset->SetScope(Value::Text("0001"));
  dataset->Filter("Importe > 60");
  dataset->engine().GoTo(5);
  // An empty stack has nothing to restore, so the call answers false.
  EXPECT_FALSE(dataset->RestoreState());
  // Saving with true also turns lUpdLinked off until this entry is restored.
  ASSERT_TRUE(dataset->SaveState(true));
  EXPECT_FALSE(dataset->lUpdLinked());
  ASSERT_TRUE(dataset->SaveState());
  EXPECT_EQ(dataset->Get("aState").array().size(), 2u);

  dataset->OrdSetFocus(Value::Text("IMPORTE"));
  dataset->SetScope(Value::Number(0), Value::Number(60));
  dataset->ClearFilter();
  grid.org_filter = "otro";
  dataset->engine().GoTo(1);
  EXPECT_TRUE(dataset->RestoreState());
  EXPECT_EQ(dataset->OrdName(), "CAJA");
  EXPECT_EQ(dataset->engine().RecNo(), 5u);
  EXPECT_EQ(grid.org_filter, "Importe > 60");
  EXPECT_EQ(dataset->Get("aScopes").array().size(), 1u);
  // Scope 0001 with Importe > 60 keeps GARCIA 75 (3), LOPEZ 200 (2) and RUIZ 120 (5).
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{3, 2, 5}));
  dataset->OrdSetFocus(Value::Text("IMPORTE"));
  // Four IMPORTE values exceed 60: 75, 120, 200 and 300.
  EXPECT_EQ(Walk(*dataset).size(), 4u);  // the filter stays; the scope set after the save is gone
  EXPECT_TRUE(dataset->RestoreState());
  // Popping the entry saved with true turns lUpdLinked back on and empties the stack.
  EXPECT_TRUE(dataset->lUpdLinked());
  EXPECT_EQ(dataset->state_depth(), 0u);
}

TEST_F(TDBFDataSetTest, RestoreStateSkipsAScopeItsTagNoLongerTakes) {
  // Opened exclusively because AddTag rebuilds a tag in this file.
  auto dataset = OpenMovs(false);
  dataset->OrdSetFocus(Value::Text("IMPORTE"));
  dataset->SetScope(Value::Number(50), Value::Number(150));
  dataset->engine().GoTo(3);
  ASSERT_TRUE(dataset->SaveState(true));
  // The tag is built again with text keys: the saved numeric scope no longer fits it.
  ASSERT_TRUE(dataset->AddTag("IMPORTE", "Nombre"));
  EXPECT_TRUE(dataset->RestoreState());
  EXPECT_TRUE(dataset->lUpdLinked());
  EXPECT_EQ(dataset->state_depth(), 0u);
  EXPECT_EQ(dataset->OrdName(), "IMPORTE");
  EXPECT_EQ(dataset->engine().RecNo(), 3u);
  // The order and record come back, but the scope that no longer fits is dropped, so all six
  // records show.
  EXPECT_EQ(dataset->Get("aScopes").array().size(), 0u);
  EXPECT_EQ(Walk(*dataset).size(), 6u);
}

// Natural order, so the saved position is record number 6.
TEST_F(TDBFDataSetTest, RestoreStateAfterThePackGoesToTheTop) {
  auto dataset = OpenMovs(false);
  dataset->OrdSetFocus(Value::Integer(0));
  dataset->engine().GoTo(6);
  ASSERT_TRUE(dataset->SaveState());
  dataset->engine().GoTo(6);
  ASSERT_TRUE(dataset->engine().Delete());
  // The pack removes record 6, so the saved record number no longer exists.
  ASSERT_TRUE(dataset->engine().Pack());
  dataset->engine().GoTo(3);
  EXPECT_TRUE(dataset->RestoreState());
  // RestoreState answers true but falls back to the top, which is record 1 in natural order.
  EXPECT_EQ(dataset->engine().RecNo(), 1u);
}

TEST_F(TDBFDataSetTest, CloneIsIndependentAndCarriesTheState) {
  auto exclusive = OpenMovs(false);
  // An exclusive dataset cannot be cloned. The C++ call answers null and Send answers nil.
  EXPECT_EQ(exclusive->Clone(), nullptr);
  EXPECT_TRUE(exclusive->Send("Clone", {}).is_nil());
  exclusive->Close();

  auto dataset = OpenMovs();
  dataset->SetScope(Value::Text("0001"));
  dataset->Filter("Importe > 60");
  // The calculated field reads through the dataset handed to it, so it gives twice the current
  // IMPORTE: 200 becomes 400 for record 2.
  ASSERT_TRUE(dataset->engine().AddCalcField("DOBLE", [](kit::XDataSet& owner) {
    return Value::Number(owner.FieldGet("IMPORTE").number() * 2, 2);
  }));
  dataset->engine().GoTo(2);
  std::shared_ptr<TDBFDataSet> clone = dataset->Clone();
  ASSERT_NE(clone, nullptr);
  ASSERT_TRUE(clone->lOpen());
  EXPECT_EQ(clone->engine().RecNo(), 2u);
  EXPECT_EQ(clone->OrdName(), "CAJA");
  EXPECT_EQ(clone->Get("DOBLE").number(), 400);
  // The clone carries the scope 0001 and the filter Importe > 60, so its walk matches the
  // original's.
  EXPECT_EQ(Walk(*clone), (std::vector<uint32_t>{3, 2, 5}));
  clone->OrdSetFocus(Value::Text("IMPORTE"));
  clone->ClearFilter();
  clone->engine().GoTo(6);
  // Moving, reordering and unfiltering the clone leave the original's record, tag and filter as
  // they were.
  EXPECT_EQ(dataset->engine().RecNo(), 2u);
  EXPECT_EQ(dataset->OrdName(), "CAJA");
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{3, 2, 5}));
}

TEST_F(TDBFDataSetTest, ACloneCalculatesFromItsOwnRecord) {
  auto dataset = OpenMovs();
  auto variables = std::make_shared<xbase::Variables>();
  variables->Set("oDbf", Value::FromObject(dataset));
  xbase::EvalContext context;
  context.variables = variables;
  // The code block receives the dataset it is evaluated for, so a clone computes from its own
  // record.
  ASSERT_TRUE(xbase::Expression::Compile("oDbf:AddCalcField('DOBLE', {|o| o:IMPORTE * 2})",
                                         {&xbase::FullRegistry(), nullptr})
                  .Evaluate(context)
                  .logical());
  dataset->engine().GoTo(2);
  std::shared_ptr<TDBFDataSet> clone = dataset->Clone();
  ASSERT_NE(clone, nullptr);
  clone->engine().GoTo(6);
  // The clone stands on record 6: 300 times 2 gives 600, while the original on record 2 still
  // gives 400.
  EXPECT_EQ(clone->Get("DOBLE").number(), 600);
  EXPECT_EQ(dataset->Get("DOBLE").number(), 400);
  ASSERT_TRUE(clone->SetFilter("DOBLE > 300"));
  // DOBLE > 300 means IMPORTE above 150: LOPEZ 200 (2) and DIAZ 300 (6), in CAJA order.
  EXPECT_EQ(Walk(*clone), (std::vector<uint32_t>{2, 6}));
}

TEST_F(TDBFDataSetTest, CloneWithoutTheCurrentTagKeepsNaturalOrderAndNoScope) {
  auto dataset = OpenMovs();
  // NOMBRES is built with these extra flags. The clone below cannot take it, though it is current
  // here.
  ASSERT_TRUE(dataset->AddTag("NOMBRES", "Nombre", "", "", nullptr, false, true));
  dataset->SetScope(Value::Text("G"), Value::Text("P"));
  // Names from G to P in Nombre order: GARCIA(3), LOPEZ(2), PEREZ(1).
  EXPECT_EQ(Walk(*dataset), (std::vector<uint32_t>{3, 2, 1}));
  std::shared_ptr<TDBFDataSet> clone = dataset->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->OrdName(), "");
  EXPECT_EQ(clone->Get("aScopes").array().size(), 0u);
  EXPECT_EQ(Walk(*clone), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // The clone falls back to natural order with no scope, and shows no stop box for it.
  EXPECT_TRUE(stop_boxes_.empty());
}

TEST_F(TDBFDataSetTest, RecallUndeletesAndLetsGoOfTheLock) {
  auto dataset = OpenMovs();
  auto other = OpenMovs();
  dataset->engine().GoTo(4);
  ASSERT_TRUE(dataset->engine().Delete());
  // Recall undeletes the current record and answers true. A second call on a record that is no
  // longer deleted answers false.
  EXPECT_TRUE(dataset->Send("Recall", {}).logical());
  EXPECT_FALSE(dataset->engine().Deleted());
  EXPECT_FALSE(dataset->Recall());
  // Zero waits shows Recall released its record lock, so the other dataset gets record 4 at once.
  EXPECT_TRUE(other->RecLock(4));
  EXPECT_EQ(waiter_.waits, 0);
}

TEST_F(TDBFDataSetTest, EvalRunsTheLoopAndComesBack) {
  auto dataset = OpenMovs();
  RecordingGrid grid;
  dataset->SetDbBrowse(&grid);
  // Turns lUpdLinked off so the test can check that Eval turns it back on.
  dataset->SetUpdLinked(false);
  dataset->engine().GoTo(5);
  double total = 0;
  auto add = [&] { total += dataset->Get("IMPORTE").number(); };
  auto over_60 = [&] { return dataset->Get("IMPORTE").number() > 60; };
  auto caja_1 = [&] { return dataset->Get("CAJA").text() == "0001"; };
  // Eval runs over the whole order, not from record 5. Four CAJA-order records exceed 60: 75 + 200
  // + 120 + 300 = 695.
  EXPECT_EQ(dataset->Eval(add, over_60), 4u);
  EXPECT_EQ(total, 695);
  // Eval returns to the starting record without any navigation reaching the grid.
  EXPECT_EQ(dataset->engine().RecNo(), 5u);
  EXPECT_TRUE(grid.operations.empty());
  EXPECT_TRUE(dataset->lUpdLinked());

  total = 0;
  dataset->engine().GoTop();
  // From the top (record 3), the while block holds for 3, 2 and 5: 75 + 200 + 120 = 395.
  EXPECT_EQ(dataset->Eval(add, {}, caja_1), 3u);  // from the current record while CAJA is 0001
  // The fourth argument counts records from the current one, which is back at 3: 3 and 2 add 275.
  EXPECT_EQ(dataset->Eval(add, {}, {}, 2), 2u);
  // The fifth argument names record 6 alone, which adds 300.
  EXPECT_EQ(dataset->Eval(add, {}, {}, 0, 6), 1u);
  EXPECT_EQ(total, 395 + 275 + 300);
}

TEST_F(TDBFDataSetTest, LoopsEndWhenABlockClosesTheirDataSet) {
  auto dataset = OpenMovs();
  // The block closes the dataset during the first record, so the loop stops after it and answers
  // 1.
  EXPECT_EQ(dataset->Eval([&] { dataset->Close(); }), 1u);
  EXPECT_FALSE(dataset->lOpen());
  ASSERT_TRUE(dataset->Open().ok());
  EXPECT_TRUE(dataset->lUpdLinked());  // the save that Eval never restored does not stay
  // A for-condition that closes the dataset stops the loop before any record is counted.
  EXPECT_EQ(dataset->Eval([] {}, [&] {
    dataset->Close();
    return true;
  }), 0u);

  ASSERT_TRUE(dataset->Open().ok());
  ASSERT_TRUE(dataset->CopyStruct("copia").ok());
  auto copy = std::make_shared<TDBFDataSet>(source_, "copia");
  ASSERT_TRUE(copy->Open().ok());
  // Closing the source or the target inside the per-record block ends the copy, which answers 0
  // records both times.
  EXPECT_EQ(dataset->CopyToDB(*copy, {}, {}, nullptr, [](TDataSet&, TDataSet& source) {
    static_cast<TDBFDataSet&>(source).Close();
  }), 0u);
  ASSERT_TRUE(dataset->Open().ok());
  EXPECT_EQ(dataset->CopyToDB(*copy, {}, {}, nullptr, [](TDataSet& target, TDataSet&) {
    static_cast<TDBFDataSet&>(target).Close();
  }), 0u);
  // Into itself the copy would never end.
  EXPECT_THROW(dataset->CopyToDB(*dataset), xbase::Error);
  EXPECT_EQ(dataset->engine().RecCount(), 6u);
}

TEST_F(TDBFDataSetTest, AddTagProgressEndsFull) {
  // Opened exclusively because it appends and builds a tag. The loop brings the table to 156
  // records.
  auto dataset = OpenMovs(false);
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(dataset->engine().AddNew());
    dataset->engine().FieldPut("CAJA", Value::Text("0009"));
    ASSERT_TRUE(dataset->engine().Update());
  }
  struct Bar : DataSetProgress {
    void SetRange(uint32_t maximum) override { this->maximum = maximum; }
    void SetValue(uint32_t value) override { values.push_back(value); }
    uint32_t maximum = 0;
    std::vector<uint32_t> values;
  } bar;
  ASSERT_TRUE(dataset->AddTag("NOMBRES", "Nombre", "!Deleted()", "", &bar));
  // The range is 100 rather than the 156 records, and values run from 0 up to 100.
  EXPECT_EQ(bar.maximum, 100u);
  ASSERT_FALSE(bar.values.empty());
  EXPECT_EQ(bar.values.front(), 0u);
  EXPECT_EQ(bar.values.back(), 100u);
  EXPECT_EQ(dataset->OrdName(), "NOMBRES");
  // With no argument IndexKey gives the current tag's expression. With 2 it gives tag IMPORTE's.
  EXPECT_EQ(dataset->IndexKey(), "Nombre");
  EXPECT_EQ(dataset->IndexKey(2), "Importe");
  // ClearIndex leaves natural order with no tag name.
  dataset->ClearIndex();
  EXPECT_EQ(dataset->OrdName(), "");
}

TEST_F(TDBFDataSetTest, KeyValReplacesWholeFieldNamesOnly) {
  auto dataset = OpenMovs();
  dataset->OrdSetFocus(Value::Text("CAJAS"));
  dataset->engine().GoTo(2);
  // Record 2 under CAJAS+CAJA: the whole name CAJAS becomes ABC and CAJA becomes 0001, so CAJA is
  // not replaced inside CAJAS.
  EXPECT_EQ(dataset->KeyVal(), "ABC0001");
  dataset->OrdSetFocus(Value::Text("FECHA"));
  // By default fields become literals while functions stay as written, so FECHA turns into a
  // quoted date inside DTOS.
  EXPECT_EQ(dataset->KeyVal(), "DTOS('01/02/2024')0001");
  // The third argument evaluates the key instead: 20240201 followed by 0001.
  EXPECT_EQ(dataset->KeyVal(nullptr, false, true), "202402010001");
  dataset->OrdSetFocus(Value::Text("CAJA"));
  // The second argument trims the blanks that pad NOMBRE. Through Send the key keeps LOPEZ's five
  // padding blanks.
  EXPECT_EQ(dataset->KeyVal(nullptr, true), "0001LOPEZ");
  EXPECT_EQ(dataset->Send("KeyVal", {}).text(), "0001LOPEZ     ");
}

TEST_F(TDBFDataSetTest, CopyToDBAndCopyStruct) {
  auto dataset = OpenMovs();
  // CopyStruct creates an empty table with the same fields in the same folder, which opens under
  // the name given.
  ASSERT_TRUE(dataset->CopyStruct("copia").ok());
  auto copy = std::make_shared<TDBFDataSet>(source_, "copia");
  ASSERT_TRUE(copy->Open().ok());
  EXPECT_EQ(copy->engine().FieldNames(), dataset->engine().FieldNames());
  EXPECT_EQ(copy->engine().RecCount(), 0u);

  dataset->engine().GoTo(4);
  struct Bar : DataSetProgress {
    void SetText(std::string_view text) override { this->text = text; }
    void SetRange(uint32_t maximum) override { this->maximum = maximum; }
    void SetValue(uint32_t value) override { this->value = value; }
    std::string text;
    uint32_t maximum = 0, value = 0;
  } bar;
  auto over_60 = [&] { return dataset->Get("IMPORTE").number() > 60; };
  auto stamp = [](TDataSet& target, TDataSet& source) {
    target.Set("NOTA", Value::Text("de " + source.Get("NOMBRE").text()));
  };
  // Starting from record 4, the whole table is scanned in CAJA order. Records 3, 2, 5 and 6 exceed
  // 60, so four are copied, and the stamp block writes each source name into NOTA.
  EXPECT_EQ(dataset->CopyToDB(*copy, over_60, {}, &bar, stamp), 4u);
  EXPECT_EQ(bar.text, "Movs");
  // The progress value reaches 6, every scanned record, not only the four copied.
  EXPECT_EQ(bar.value, 6u);
  // The source returns to record 4 after copying.
  EXPECT_EQ(dataset->engine().RecNo(), 4u);
  copy->engine().GoTop();
  EXPECT_EQ(copy->Get("NOMBRE").text(), "GARCIA    ");
  EXPECT_EQ(copy->Get("IMPORTE").number(), 75);
  EXPECT_EQ(copy->Get("NOTA").text(), "de GARCIA    ");
  EXPECT_EQ(copy->engine().RecCount(), 4u);

  // vPasteRecord: from a dataset, and from names and values with exclusions.
  ASSERT_TRUE(copy->engine().AddNew());
  // Pastes the dataset's current record, ALONSO of record 4, into the new row.
  copy->vPasteRecord(*dataset);
  xbase::Value pairs = Value::NewHash();
  pairs.hash().Set("NOMBRE", Value::Text("PEGADO"));
  pairs.hash().Set("IMPORTE", Value::Number(1));
  pairs.hash().Set("OTRO", Value::Number(1));
  // NOMBRE is overwritten. IMPORTE is excluded, so it keeps ALONSO's 10, and OTRO matches no field
  // and changes nothing.
  copy->vPasteRecord(pairs, {"IMPORTE"});
  ASSERT_TRUE(copy->Update());
  EXPECT_EQ(copy->Get("NOMBRE").text(), "PEGADO    ");
  EXPECT_EQ(copy->Get("IMPORTE").number(), 10);
  EXPECT_EQ(copy->Get("CAJA").text(), "0002");
  copy->CommitTrans();
}

TEST_F(TDBFDataSetTest, BadArgumentsFromScriptsRaise) {
  auto dataset = OpenMovs();
  // Builds a field list in the array shape CopyStruct takes: name, type, length, decimals.
  auto field = [](Value name, Value type, Value length, Value decimals) {
    Value item = Value::NewArray();
    item.array() = {name, type, length, decimals};
    Value list = Value::NewArray();
    list.array().push_back(item);
    return list;
  };
  struct Case {
    const char* method;
    std::vector<Value> args;
  };
  // Oversized, negative or NaN sizes, a NaN time-out, wrong argument types, a copy into itself and
  // calls with no arguments all raise.
  const Case cases[] = {
      {"CopyStruct", {Value::Text("x"), field(Value::Text("A"), Value::Text("C"), Value::Number(1e20), Value::Integer(0))}},
      {"CopyStruct", {Value::Text("x"), field(Value::Text("A"), Value::Text("N"), Value::Integer(5), Value::Number(-1))}},
      {"CopyStruct", {Value::Text("x"), field(Value::Text("A"), Value::Text("C"), Value::Number(std::nan("")), Value())}},
      {"FilLock", {Value::Number(std::nan(""))}},
      {"GetSeekExp", {Value::Integer(1)}},
      {"GetFilterExp", {Value::Text("grid")}},
      {"CopyToDB", {Value::FromObject(dataset)}},
      {"Seek", {}},
      {"SetScope", {}},
  };
  for (const Case& test : cases) {
    EXPECT_THROW(dataset->Send(test.method, test.args), xbase::Error) << test.method;
  }
  // No call left a saved state behind, so lUpdLinked is still on.
  EXPECT_EQ(dataset->lUpdLinked(), true);
  // None of the failing CopyStruct calls created the table file.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("x.dbf")));
}

TEST_F(TDBFDataSetTest, RelatedChildrenFollowUntilTheyClose) {
  const std::string path = folder_.File("cajas.dbf");
  const std::vector<dbf::FieldSpec> fields = {{"CAJA", dbf::FieldType::kCharacter, 4, 0},
                                              {"DESCRIP", dbf::FieldType::kCharacter, 10, 0}};
  ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path, fields).ok());
  {
    dbf::IndexedOpenOptions options;
    options.table.mode = dbf::OpenMode::kExclusive;
    std::unique_ptr<dbf::IndexedTable> table;
    ASSERT_TRUE(dbf::IndexedTable::Open(os::Env::Default(), path, options, table).ok());
    // The rows are written out of key order, so only the CAJA tag can find them.
    for (const char* caja : {"0003", "0001", "0002"}) {
      std::string record = dbf::BlankRecord(table->table().header());
      dbf::PutFieldBytes(table->table().fields()[0], record, caja);
      dbf::PutFieldBytes(table->table().fields()[1], record, std::string("CAJA ") + caja);
      uint32_t record_number = 0;
      ASSERT_TRUE(table->table().AppendRecord(record, record_number).ok());
    }
    ASSERT_TRUE(table->AddTag({"CAJA", "Caja", "", false, false}).ok());
  }
  auto movs = OpenMovs();
  auto cajas = std::make_shared<TDBFDataSet>(source_, "cajas");
  ASSERT_TRUE(cajas->Open().ok());
  ASSERT_TRUE(movs->SetRelation(*cajas, "Caja"));
  // The relation is stored with the parent's alias and the key expression: MOVS->Caja.
  EXPECT_EQ(movs->Get("aRelations").array()[0].array()[1].text(), "MOVS->Caja");
  movs->engine().GoTo(6);
  // Record 6 has caja 0003, so the child moves to that row. DESCRIP is padded to ten characters.
  EXPECT_EQ(cajas->Get("DESCRIP").text(), "CAJA 0003 ");
  std::shared_ptr<TDBFDataSet> clone = movs->Clone();
  ASSERT_NE(clone, nullptr);
  clone->engine().GoTo(1);
  // The clone carries the relation, so moving it to record 1 (caja 0002) moves the child too.
  EXPECT_EQ(cajas->Get("DESCRIP").text(), "CAJA 0002 ");

  // A child that closes leaves its parents; they move on without it.
  cajas->Close();
  // Closing the child removes it from its parents' relations, and moving the original and the
  // clone afterwards does not touch it.
  EXPECT_EQ(movs->Get("aRelations").array().size(), 0u);
  movs->engine().GoTo(2);
  clone->engine().GoTo(2);
  // A dataset cannot be related to itself.
  EXPECT_FALSE(movs->SetRelation(*movs, "Caja"));
}

TEST_F(TDBFDataSetTest, AppendAlertWhileTheTimeOutIsZero) {
  // Time-out 0 means retry without limit, so the append waits until the holder lets go.
  source_->kit_source().nTimeOut = 0;
  auto dataset = OpenMovs();
  auto holder = OpenMovs();
  ASSERT_TRUE(holder->FilLock());
  std::vector<std::string> alerts;
  // The append alert is set for the process, so it is cleared again before the checks.
  TDBFDataSet::SetAppendAlert([&](std::string_view text, std::string_view title) {
    alerts.push_back(std::string(title) + ": " + std::string(text));
  });
  // Released at the fourth wait, so the fifth try succeeds after four refusals.
  waiter_.on_wait = [&](int waits) {
    if (waits == 4) (void)holder->engine().Unlock();
  };
  EXPECT_TRUE(dataset->engine().FastAddNew());
  TDBFDataSet::SetAppendAlert({});
  // Refused at 0, 0.5, 1 and 1.5 seconds: the first second is silent.
  EXPECT_EQ(alerts.size(), 2u);
  // The alert is built as the title, a colon, then the message, and the check only compares its
  // start.
  EXPECT_EQ(alerts.front().rfind("Error en creaci\xF3n de nuevo registro en alias MOVS: No se pudo", 0), 0u)
      << alerts.front();
}

TEST_F(TDBFDataSetTest, SortBuildsItsTagInTheTemporaryFolderOnceAndFallsWithDesc) {
  const std::filesystem::path temp = folder_.path() / "Temp";
  std::filesystem::create_directory(temp);
  // The temporary folder is read from application data, so it is reset before and after to keep
  // other tests apart.
  ResetAppData();
  AppData().AddData("DIR_Temp", Value::Text(temp.string() + "/"));
  auto dataset = OpenMovs();
  auto names = [&] {
    std::vector<std::string> shown;
    for (dataset->engine().GoTop(); !dataset->engine().Eof(); dataset->engine().Skip()) {
      shown.push_back(dataset->Get("NOMBRE").text().substr(0, 6));
    }
    return shown;
  };
  auto files_in = [](const std::filesystem::path& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
  };
  const size_t data_files = files_in(folder_.path());
  // The sort tag is built in the temporary folder: one file there, and no new file beside the
  // data.
  ASSERT_TRUE(dataset->Sort("Upper( NOMBRE )"));
  const std::vector<std::string> rising = names();
  EXPECT_TRUE(std::is_sorted(rising.begin(), rising.end()));
  EXPECT_EQ(files_in(temp), 1u);
  EXPECT_EQ(files_in(folder_.path()), data_files);
  // DESC gives a second file and falling names.
  ASSERT_TRUE(dataset->Sort("Upper( NOMBRE ) DESC"));
  std::vector<std::string> falling = names();
  EXPECT_TRUE(std::is_sorted(falling.rbegin(), falling.rend()));
  // The same ascending expression reuses its tag, so the folder still holds two files.
  ASSERT_TRUE(dataset->Sort("Upper( NOMBRE )"));  // the first tag again, not a third file
  EXPECT_EQ(names(), rising);
  EXPECT_EQ(files_in(temp), 2u);
  // An expression that does not parse answers false.
  EXPECT_FALSE(dataset->Sort("Upper( NOMBRE"));
  dataset->Close();
  // Closing the dataset removes every file its sorts created.
  EXPECT_EQ(files_in(temp), 0u);
  ResetAppData();
}

}  // namespace
