/*
 * Drives MKREINDEX, which rebuilds a table's index from a vIndex declaration of tags (name, key,
 * optional condition and two flags). It runs against a six-record movements table whose stale
 * index holds only a VIEJO tag. Orders are read back with OrderOf, and progress reports are
 * recorded. Tests cover the refusal when the table is open elsewhere or missing, and the rule that
 * a bad key or condition raises before the old index changes. A child process killed at each cut
 * point of the rebuild must leave either the old index or the whole new one. App data is reset
 * around every test because some tests store the data source there.
 */
#include "screen/data/mkreindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "helpers/settings_functions.h"
#include "helpers/vappdata.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "screen/data/source_test_tables.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "support/file_bytes.h"
#include "support/killing_env.h"
#include "support/movement_tables.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;

using xbase::Value;

// Keeps every range and value MKREINDEX reports, in call order, so tests can check one range per
// tag and the final value.
class RecordingProgress final : public DataSetProgress {
 public:
  void SetRange(uint32_t maximum) override { ranges.push_back(maximum); }
  void SetValue(uint32_t value) override { values.push_back(value); }
  std::vector<uint32_t> ranges;
  std::vector<uint32_t> values;
};

class MkReindexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears application data, such as an oDataSource left by another test.
    ResetAppData();
    // A stale index whose one tag the declaration no longer has.
    testing_support::MovementTableOptions movements;
    // The stale tag: a completed rebuild must drop it, and a refused one must leave it in place.
    movements.tags = {{"VIEJO", "Importe", "", false, false}};
    ASSERT_NO_FATAL_FAILURE(testing_support::MakeMovementTable(folder_.File("Movs.dbf"), movements));
    data_source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
  }
  void TearDown() override { ResetAppData(); }

  // Five tags: a compound key, a condition for live records, one for deleted records, a tag with
  // the fourth argument set, and one with the fifth set. CajaUnica keeps three of the six records,
  // one per Caja value. Tag names come back uppercased.
  std::shared_ptr<vIndex> Declaration() {
    auto declaration = vIndex::Make("Movs", "Movimientos");
    declaration->AddTag(Value::Text("Caja"), Value::Text("Caja+Nombre"));
    declaration->AddTag(Value::Text("Vivos"), Value::Text("Nombre"), Value::Text("!Deleted()"));
    declaration->AddTag(Value::Text("Borrados"), Value::Text("Nombre"), Value::Text("Deleted()"));
    declaration->AddTag(Value::Text("ImpDesc"), Value::Text("Importe"), Value(), Value::Logical(true));
    declaration->AddTag(Value::Text("CajaUnica"), Value::Text("Caja"), Value(), Value(), Value::Logical(true));
    return declaration;
  }

  // Opens through the kit layer, so tags are read as stored on disk. A failure is recorded and
  // null is returned, so callers assert non-null.
  std::unique_ptr<kit::XDbfDataSet> OpenMovs() {
    std::unique_ptr<kit::XDbfDataSet> dataset;
    const dbf::Status status = data_source_->kit_source().OpenDataSet("Movs", {}, dataset);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return dataset;
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> data_source_;
};

TEST_F(MkReindexTest, RebuildsEveryDeclaredTagInOrder) {
  // Run twice, so the second rebuild starts from the first one's index and must give the same
  // result. Each of the five tags reports a range of 6, the record count, and the last value is 6.
  // Orders include deleted record 3 unless a condition excludes it: Vivos lacks it and Borrados
  // holds only it.
  for (int run = 0; run < 2; ++run) {
    RecordingProgress progress;
    MKREINDEX(*Declaration(), data_source_, "", &progress);
    EXPECT_EQ(progress.ranges, std::vector<uint32_t>(5, 6u));
    EXPECT_EQ(progress.values.back(), 6u);

    std::unique_ptr<kit::XDbfDataSet> movs = OpenMovs();
    ASSERT_NE(movs, nullptr);
    std::vector<std::string> names;
    for (const dbf::TagDefinition& tag : movs->GetTags()) names.push_back(tag.name);
    EXPECT_EQ(names, (std::vector<std::string>{"CAJA", "VIVOS", "BORRADOS", "IMPDESC", "CAJAUNICA"})) << run;
    EXPECT_EQ(source_test::OrderOf(*movs, "Caja"), (std::vector<uint32_t>{3, 2, 5, 4, 1, 6}));
    EXPECT_EQ(source_test::OrderOf(*movs, "Vivos"), (std::vector<uint32_t>{4, 6, 2, 1, 5}));
    EXPECT_EQ(source_test::OrderOf(*movs, "Borrados"), (std::vector<uint32_t>{3}));
    EXPECT_EQ(source_test::OrderOf(*movs, "ImpDesc"), (std::vector<uint32_t>{6, 2, 5, 3, 1, 4}));
    EXPECT_EQ(source_test::OrderOf(*movs, "CajaUnica"), (std::vector<uint32_t>{2, 1, 6}));
  }
}

// MKREINDEX is reached by name through the full registry. With only the declaration, taken from
// VAPPDATA(), it uses the data source stored as oDataSource. The last check keeps it out of the
// safe registry.
TEST_F(MkReindexTest, CalledByNameWithTheSettingsDataSource) {
  RegisterSettingsFunctions();
  RegisterReindexFunctions();
  AppData().Set("oDataSource", Value::FromObject(data_source_));
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  auto declaration = vIndex::Make("Movs", "Movimientos");
  declaration->AddTag(Value::Text("Nombre"), Value::Text("Nombre"));
  AppData().AddData("oIndexMovs", Value::FromObject(declaration));
  xbase::EvaluateText("MKREINDEX(VAPPDATA():oIndexMovs)", full);
  std::unique_ptr<kit::XDbfDataSet> movs = OpenMovs();
  ASSERT_NE(movs, nullptr);
  EXPECT_EQ(source_test::OrderOf(*movs, "Nombre"), (std::vector<uint32_t>{4, 6, 3, 2, 1, 5}));
  EXPECT_FALSE(xbase::SafeRegistry().Has("MKREINDEX"));
}

// A declaration with no tags removes the index file. VDBUSE then opens the table with no order and
// all six records.
TEST_F(MkReindexTest, DeclarationWithoutTagsLeavesNoIndex) {
  AppData().Set("oDataSource", Value::FromObject(data_source_));
  MKREINDEX(*vIndex::Make("Movs", "Movimientos"));
  EXPECT_FALSE(std::filesystem::exists(folder_.File("Movs.cdx")));
  std::shared_ptr<TDBFDataSet> movs = VDBUSE(nullptr, "Movs", true, data_source_, true);
  ASSERT_NE(movs, nullptr);  // the table no longer claims an index
  EXPECT_EQ(movs->OrdName(), "");
  EXPECT_EQ(movs->engine().RecCount(), 6u);
}

// The VDBUSE open holds the table, so the exclusive open the rebuild needs fails with kOpen and
// the index bytes stay unchanged. A table with no file raises the same error type.
TEST_F(MkReindexTest, RefusesWhileTheTableIsOpenElsewhere) {
  const std::string index_before = ReadWholeFile(folder_.File("Movs.cdx"));
  std::shared_ptr<TDBFDataSet> other = VDBUSE(nullptr, "Movs", true, data_source_, true);
  ASSERT_NE(other, nullptr);
  try {
    MKREINDEX(*Declaration(), data_source_);
    FAIL() << "no error";
  } catch (const xbase::Error& error) {
    EXPECT_EQ(error.object().general_code, xbase::ErrorCode::kOpen);
    EXPECT_EQ(error.object().description, "No se pudo abrir en exclusiva la tabla Movs: en uso por otro usuario");
  }
  EXPECT_EQ(ReadWholeFile(folder_.File("Movs.cdx")), index_before);
  other.reset();

  // A missing table is refused the same way.
  EXPECT_THROW(MKREINDEX(*vIndex::Make("Cajas", "Cajas"), data_source_), xbase::Error);
}

// The bad tag comes after a good one, so every tag must be checked before anything is written. The
// error is kCreate and names the bad tag. The index bytes are unchanged, no .tmp file remains, and
// the stale VIEJO tag still opens.
TEST_F(MkReindexTest, ABadKeyOrConditionRaisesBeforeTheIndexIsTouched) {
  const std::string index_before = ReadWholeFile(folder_.File("Movs.cdx"));
  for (const char* bad : {"key", "condition"}) {
    SCOPED_TRACE(bad);
    auto declaration = vIndex::Make("Movs", "Movimientos");
    declaration->AddTag(Value::Text("Caja"), Value::Text("Caja+Nombre"));
    if (std::string(bad) == "key") {
      declaration->AddTag(Value::Text("Mala"), Value::Text("Caja+"));
    } else {
      declaration->AddTag(Value::Text("Mala"), Value::Text("Caja"), Value::Text("Importe >"));
    }
    try {
      MKREINDEX(*declaration, data_source_);
      FAIL() << "no error";
    } catch (const xbase::Error& error) {
      EXPECT_EQ(error.object().general_code, xbase::ErrorCode::kCreate);
      EXPECT_NE(error.object().description.find("Mala"), std::string::npos) << error.object().description;
    }
    EXPECT_EQ(ReadWholeFile(folder_.File("Movs.cdx")), index_before);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("Movs.cdx.tmp")));
  }
  std::unique_ptr<kit::XDbfDataSet> movs = OpenMovs();
  ASSERT_NE(movs, nullptr);
  ASSERT_EQ(movs->GetTags().size(), 1u);
  EXPECT_EQ(movs->GetTags()[0].name, "VIEJO");
}

// Stopped at each cut point of its writes (every kind of step on every file, at the edges of each
// run of writes), the rebuild leaves the old index or the whole new one; run whole, the new one.
TEST_F(MkReindexTest, AStopAtAnyPointLeavesTheOldIndexOrTheWholeNewOne) {
  // Each run gets its own folder with the stale index, so runs never see each other's files. A
  // failed build shows up in the HasFatalFailure checks after each call.
  const auto fresh_folder = [&](const std::string& name) {
    const std::string folder = folder_.File(name);
    std::filesystem::create_directory(folder);
    testing_support::MovementTableOptions movements;
    movements.tags = {{"VIEJO", "Importe", "", false, false}};
    testing_support::MakeMovementTable(folder + "/Movs.dbf", movements);
    return folder;
  };
  const std::string traced = fresh_folder("traced");
  ASSERT_FALSE(HasFatalFailure());
  // One traced rebuild lists its file operations, and CutPoints picks the steps to stop at.
  const std::vector<testing_support::FileStep> steps = testing_support::RecordSteps(
      [&](os::Env* env) { MKREINDEX(*Declaration(), std::make_shared<TCdxDataSource>(traced, env)); });
  std::vector<int> stops = testing_support::CutPoints(steps);
  ASSERT_GT(stops.size(), 5u);
  // A stop past the last step lets the run finish, so the whole-run case is checked too.
  stops.push_back(int(steps.size()) + 1);  // not stopped
  for (const int kill_at : stops) {
    SCOPED_TRACE("stopped at step " + std::to_string(kill_at) + " of " + std::to_string(steps.size()));
    const std::string folder = fresh_folder("run" + std::to_string(kill_at));
    ASSERT_FALSE(HasFatalFailure());
    // The child returns 1 if MKREINDEX raises. The assertion below accepts only 0 for a whole run
    // or -SIGKILL for a stopped one, so no stop may surface as an error.
    const int result = testing_support::RunInChild([&] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      try {
        MKREINDEX(*Declaration(), std::make_shared<TCdxDataSource>(folder, &env));
      } catch (const xbase::Error&) {
        return 1;
      }
      return 0;
    });
    ASSERT_EQ(result, kill_at > int(steps.size()) ? 0 : -SIGKILL);
    std::unique_ptr<kit::XDbfDataSet> movs;
    // A fresh data source without the killing env reads whatever the stop left on disk.
    const dbf::Status opened = TCdxDataSource(folder).kit_source().OpenDataSet("Movs", {}, movs);
    ASSERT_TRUE(opened.ok()) << opened.ToString();
    std::vector<std::string> names;
    for (const dbf::TagDefinition& tag : movs->GetTags()) names.push_back(tag.name);
    const std::vector<std::string> declared = {"CAJA", "VIVOS", "BORRADOS", "IMPDESC", "CAJAUNICA"};
    // After a stop, either tag set is allowed, but never a mix.
    EXPECT_TRUE(names == std::vector<std::string>{"VIEJO"} || names == declared) << testing::PrintToString(names);
    if (result == 0) {
      EXPECT_EQ(names, declared);
    }
  }
}

// Four concept records, the third marked deleted. FondoFijo keeps live "H" records in Clave order,
// C0 (record 4) then C3 (record 1), and Papelera keeps only record 3.
TEST_F(MkReindexTest, ConceptCatalogueKeepsLiveIncomeAndTheRecycleBinApart) {
  // The concept catalogue's declaration: income concepts ("H") that are live, and the recycle bin.
  os::Env* env = os::Env::Default();
  const std::string path = folder_.File("Concepto.dbf");
  ASSERT_TRUE(dbf::Table::Create(
                  env, path, {{"CLAVE", dbf::FieldType::kCharacter, 5, 0}, {"TIPO", dbf::FieldType::kCharacter, 1, 0}})
                  .ok());
  {
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(env, path, {dbf::OpenMode::kExclusive}, table).ok());
    const struct {
      const char* clave;
      const char* tipo;
      bool deleted;
    } concepts[] = {{"C3", "H", false}, {"C1", "D", false}, {"C2", "H", true}, {"C0", "H", false}};
    for (const auto& row : concepts) {
      std::string record = dbf::BlankRecord(table->header());
      dbf::PutFieldBytes(table->fields()[0], record, row.clave);
      dbf::PutFieldBytes(table->fields()[1], record, row.tipo);
      // Byte 0 of a record holds its deletion flag.
      if (row.deleted) record[0] = '*';
      uint32_t record_number = 0;
      ASSERT_TRUE(table->AppendRecord(record, record_number).ok());
    }
  }
  auto declaration = vIndex::Make("Concepto", "Conceptos");
  declaration->AddTag(Value::Text("FondoFijo"), Value::Text("Clave"), Value::Text("Tipo == \"H\" .AND. !Deleted()"),
                      Value::Logical(false));
  declaration->AddTag(Value::Text("Papelera"), Value::Text("Clave"), Value::Text("Deleted()"), Value::Logical(false));
  MKREINDEX(*declaration, data_source_);

  std::unique_ptr<kit::XDbfDataSet> concepts;
  ASSERT_TRUE(data_source_->kit_source().OpenDataSet("Concepto", {}, concepts).ok());
  EXPECT_EQ(source_test::OrderOf(*concepts, "FondoFijo"), (std::vector<uint32_t>{4, 1}));
  EXPECT_EQ(source_test::OrderOf(*concepts, "Papelera"), (std::vector<uint32_t>{3}));
}

// With 250 records the bar's range is 100 rather than the record count. Values start at 0, end at
// 100 and never go back.
TEST_F(MkReindexTest, LargeTablesShowTheBuildOnABarOfOneHundred) {
  testing_support::MovementTableOptions movements;
  movements.records = 250;
  ASSERT_NO_FATAL_FAILURE(testing_support::MakeMovementTable(folder_.File("Grande.dbf"), movements));
  auto declaration = vIndex::Make("Grande", "Grande");
  declaration->AddTag(Value::Text("Caja"), Value::Text("Caja"));
  RecordingProgress progress;
  MKREINDEX(*declaration, data_source_, "", &progress);
  EXPECT_EQ(progress.ranges, std::vector<uint32_t>{100u});
  EXPECT_EQ(progress.values.front(), 0u);
  EXPECT_EQ(progress.values.back(), 100u);
  EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
}

}  // namespace
