/*
 * Exercises the table-opening functions. VRDD picks the back end from the RDD and ADS_RDD settings
 * and keeps a valid choice for the run. VDBUSE opens tables through a data source and reports
 * tables held by others, unreadable tables and SQL back ends. The database-wide close and open
 * calls act on the datasets listed in the settings. The fixture builds a Movs table with a CAJA
 * tag and records stop boxes and data-source notices, title and text joined by "|", so each test
 * can compare exact messages.
 */
#include "screen/data/vdbuse.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vmessagehook.h"
#include "platform/dbf/table.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "screen/data/tdbfdataset.h"
#include "support/dataset_doubles.h"
#include "support/file_bytes.h"
#include "support/movement_tables.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::CountingWaiter;
using xbase::Value;

class VDbUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ResetAppData runs before and after each test, so neither settings nor a kept back end pass
    // from one test to the next.
    ResetAppData();
    helpers::SetStopBoxHook([this](std::string_view text, std::string_view) { stop_boxes_.emplace_back(text); });
    SetDataSourceAlert([this](std::string_view text, std::string_view title) {
      notices_.push_back(std::string(title) + "|" + std::string(text));
    });
    testing_support::MovementTableOptions movements;
    movements.tags = {{"CAJA", "Caja+Nombre", "", false, false}};
    ASSERT_NO_FATAL_FAILURE(testing_support::MakeMovementTable(folder_.File("Movs.dbf"), movements));
    // The folder path ends with "/", and the debug lines join the table name straight onto it.
    data_source_ = std::make_shared<TCdxDataSource>(folder_.path().string() + "/");
  }
  void TearDown() override {
    helpers::SetStopBoxHook({});
    SetDataSourceAlert({});
    ResetAppData();
  }

  // Opens Movs on its own handle, as another workstation would.
  std::unique_ptr<dbf::Table> HoldTable(dbf::OpenMode mode) {
    std::unique_ptr<dbf::Table> table;
    dbf::OpenOptions options;
    options.mode = mode;
    EXPECT_TRUE(dbf::Table::Open(os::Env::Default(), folder_.File("Movs.dbf"), options, table).ok());
    return table;
  }
  // True when an exclusive open succeeds, so no handle is left on Movs. The handle stays in held_
  // and must be reset before the table is opened again.
  bool TableIsFree() {
    return dbf::Table::Open(os::Env::Default(), folder_.File("Movs.dbf"), {dbf::OpenMode::kExclusive}, held_).ok();
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> data_source_;
  std::vector<std::string> stop_boxes_;
  std::vector<std::string> notices_;
  std::unique_ptr<dbf::Table> held_;
};

TEST_F(VDbUseTest, BackEndIsResolvedOnceFromTheSettings) {
  struct Case {
    Value rdd;
    const char* ads_rdd;
    const char* expected;
  };
  // Firebird is matched without case. ADS picks its driver from ADS_RDD and falls back to ADSCDX,
  // also for "_DBFCDX_". With no RDD the result is DBFCDX.
  const Case cases[] = {
      {Value(), nullptr, "DBFCDX"},
      {Value::Text("DBFCDX"), nullptr, "DBFCDX"},
      {Value::Text("SQL"), nullptr, "SQL"},
      {Value::Text("MySQL"), nullptr, "MySQL"},
      {Value::Text("Firebird"), nullptr, "Firebird"},
      {Value::Text("fireBIRD"), nullptr, "Firebird"},
      {Value::Text("ADS"), nullptr, "ADSCDX"},
      {Value::Text("ADS"), "_ADTCDX_", "ADTCDX"},
      {Value::Text("ADS"), "_ADTADI_", "ADTADI"},
      {Value::Text("ADS"), "_DBFCDX_", "ADSCDX"},
  };
  for (const Case& c : cases) {
    ResetAppData();
    AppData().Set("RDD", c.rdd);
    if (c.ads_rdd != nullptr) AppData().AddData("ADS_RDD", Value::Text(c.ads_rdd));
    EXPECT_EQ(VRDD(), c.expected) << c.expected;
    EXPECT_EQ(AppData().Get("cDriver").text(), c.expected);
    // Changing RDD after the first call has no effect until ResetAppData, because the result is
    // kept.
    AppData().Set("RDD", Value::Text("Otro"));
    EXPECT_EQ(VRDD(), c.expected) << "kept for the run";
  }
  EXPECT_TRUE(stop_boxes_.empty());

  for (const char* unknown : {"mysql", "Oracle", ""}) {
    ResetAppData();
    AppData().Set("RDD", Value::Text(unknown));
    // An unknown name is not kept, so each call shows the box again: two calls for each of three
    // names make six boxes. The lower-case "mysql" counts as unknown, though "fireBIRD" is
    // accepted.
    EXPECT_EQ(VRDD(), "") << unknown;
    EXPECT_EQ(VRDD(), "") << unknown;  // asked again
    EXPECT_EQ(AppData().Get("cDriver").text(), "");
  }
  EXPECT_EQ(stop_boxes_, std::vector<std::string>(6, "No se ha definido Tipo de Servidor de Archivos"));
  // An opening under an unknown back end: one box, no dataset.
  EXPECT_EQ(VDBUSE(nullptr, "Movs", true, data_source_, true), nullptr);
  EXPECT_EQ(stop_boxes_.size(), 7u);
}

TEST_F(VDbUseTest, TablesOpenSharedThroughTheDataSource) {
  // Trailing blanks and case in the table name are ignored. Both calls open Movs shared, with its
  // six records, process GENERAL and CAJA as the order.
  std::shared_ptr<TDBFDataSet> first = VDBUSE(nullptr, "Movs  ", true, data_source_, true);
  std::shared_ptr<TDBFDataSet> second = VDBUSE(nullptr, "MOVS", true, data_source_, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->lOpen());
  EXPECT_EQ(first->engine().RecCount(), 6u);
  EXPECT_EQ(first->settings().cProcess, "GENERAL");
  EXPECT_EQ(first->OrdName(), "CAJA");

  // With false as the last argument the dataset is made but not opened, and no notice appears.
  std::shared_ptr<TDBFDataSet> closed = VDBUSE(nullptr, "Movs", true, data_source_, false);
  ASSERT_NE(closed, nullptr);
  EXPECT_FALSE(closed->lOpen());
  EXPECT_TRUE(notices_.empty());

  // The settings' data source serves when none is given.
  AppData().Set("oDataSource", Value::FromObject(data_source_));
  // With no data source passed, oDataSource from the settings is used.
  EXPECT_NE(VDBUSE(nullptr, "Movs", true, nullptr, true), nullptr);
}

TEST_F(VDbUseTest, TableHeldByOthersGivesTheNoticeAndNothing) {
  struct Case {
    dbf::OpenMode held;
    bool shared_request;
    const char* reason;
  };
  const Case cases[] = {
      {dbf::OpenMode::kExclusive, true, " en uso exclusivo por otro usuario [# 0]"},
      {dbf::OpenMode::kShared, false, " en uso por otro usuario [# 0]"},
  };
  for (const Case& c : cases) {
    notices_.clear();
    std::unique_ptr<dbf::Table> holder = HoldTable(c.held);
    // __LINE__ + 1 is the line of the VDBUSE call, which the notice reports with the calling
    // function.
    const int line = __LINE__ + 1;
    std::shared_ptr<TDBFDataSet> dataset = VDBUSE(nullptr, "Movs", c.shared_request, data_source_, true);
    EXPECT_EQ(dataset, nullptr) << c.reason;
    ASSERT_EQ(notices_.size(), 1u) << c.reason;
    EXPECT_EQ(notices_[0], "DataControls error|Movs\r\n     " + data_source_->kit_source().TablePath("Movs") +
                               c.reason +
                               "\r\n     En procedimiento: "
                               "VDbUseTest_TableHeldByOthersGivesTheNoticeAndNothing_Test::TestBody l\xEDnea: " +
                               std::to_string(line));
  }
  // Both refusals stay in the data source's error list, and no dataset remains registered with it.
  EXPECT_EQ(data_source_->kit_source().errors().size(), 2u);
  EXPECT_EQ(data_source_->kit_source().DataSetCount(), 0u);
}

TEST_F(VDbUseTest, UnreadableTableGivesDebugLinesAndLeavesNothingOpen) {
  const std::string log = folder_.File("debug.txt");
  os::SetDebugFile(log);
  // There is no Cajas table in the folder, so this opening fails with the OS code 2 checked below.
  EXPECT_EQ(VDBUSE(nullptr, "Cajas", true, data_source_, true), nullptr);
  // A damaged index: the table itself opens, and must be closed again.
  std::ofstream(folder_.File("Movs.cdx"), std::ios::binary | std::ios::trunc) << std::string(700, 'x');
  EXPECT_EQ(VDBUSE(nullptr, "Movs", true, data_source_, true), nullptr);
  os::SetDebugFile("");

  // Per table: the heading line, the description, the general code (21 open, 32 corruption), the
  // OS code (2: no such file), the sub-code and the operation.
  std::vector<std::string> lines;
  std::istringstream logged(ReadWholeFile(log));
  for (std::string line; std::getline(logged, line);) lines.push_back(line);
  // Six lines for each of the two failed tables; the description lines are not compared.
  ASSERT_EQ(lines.size(), 12u);
  const std::string folder = data_source_->kit_source().cConnect;
  EXPECT_EQ(lines[0], "No se Pudo Abrir Archivo de Datos " + folder + "Cajas");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
            (std::vector<std::string>{"21", "2", "0", "Open"}));
  EXPECT_EQ(lines[6], "No se Pudo Abrir Archivo de Datos " + folder + "Movs");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
            (std::vector<std::string>{"32", "0", "0", "Open"}));
  EXPECT_TRUE(notices_.empty());
  // The failed opening with a damaged index must leave no handle on Movs.
  EXPECT_TRUE(TableIsFree());
}

TEST_F(VDbUseTest, SqlBackEndsAreNotAvailable) {
  for (const char* back_end : {"MySQL", "firebird", "SQL"}) {
    ResetAppData();
    AppData().Set("RDD", Value::Text(back_end));
    EXPECT_EQ(VDBUSE(nullptr, "Movs", true, data_source_, true), nullptr) << back_end;
  }
  EXPECT_EQ(VSQLUSE(nullptr, "Movs", data_source_), nullptr);
  EXPECT_EQ(ADO_DATASOURCE(), nullptr);
  EXPECT_EQ(ODBC_DATASOURCE(), nullptr);
  // The three refused back ends plus VSQLUSE, ADO_DATASOURCE and ODBC_DATASOURCE give one
  // kSqlUnavailable box each, six in all.
  EXPECT_EQ(stop_boxes_, std::vector<std::string>(6, std::string(kSqlUnavailable)));
  // Other table back ends give no dataset and no box.
  ResetAppData();
  AppData().Set("RDD", Value::Text("ADS"));
  // VNETUSE under ADS returns nothing and adds no box.
  EXPECT_EQ(VNETUSE(nullptr, "Movs", true, data_source_, true), nullptr);
  EXPECT_EQ(stop_boxes_.size(), 6u);
}

TEST_F(VDbUseTest, TwoDataSourcesOnOneFolderBlockEachOther) {
  // A second data source on the same folder starts with nTimeOut 0.
  auto other_source = CDX_DATASOURCE(nullptr, data_source_->kit_source().cConnect);
  EXPECT_EQ(other_source->kit_source().nTimeOut, 0);
  std::shared_ptr<TDBFDataSet> here = VDBUSE(nullptr, "Movs", true, data_source_, true);
  std::shared_ptr<TDBFDataSet> there = VDBUSE(nullptr, "Movs", true, other_source, false);
  ASSERT_NE(here, nullptr);
  ASSERT_NE(there, nullptr);
  CountingWaiter waiter;
  there->set_lock_waiter(&waiter);
  ASSERT_TRUE(there->Open().ok());
  ASSERT_TRUE(here->RecLock(2));

  other_source->kit_source().nTimeOut = 1;
  // With nTimeOut 1, record 2, locked through "here", cannot be locked after two waits. Another
  // record still locks, and an exclusive open is refused with one notice.
  EXPECT_FALSE(there->RecLock(2));
  EXPECT_EQ(waiter.waits, 2);  // two half-second tries
  EXPECT_TRUE(there->RecLock(3));
  EXPECT_EQ(VDBUSE(nullptr, "Movs", false, other_source, true), nullptr);  // exclusive refused
  EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(VDbUseTest, DataSourceForTheDataFolderAndFileExtensions) {
  // Without a folder argument, CDX_DATASOURCE takes DIR_Datos.
  AppData().AddData("DIR_Datos", Value::Text(folder_.path().string()));
  auto data_source = CDX_DATASOURCE();
  EXPECT_EQ(data_source->kit_source().cConnect, folder_.path().string());
  EXPECT_EQ(data_source->kit_source().nTimeOut, 0);
  EXPECT_EQ(data_source->class_name(), "TCDXDATASOURCE");
  // A folder written the Windows way becomes its native path.
  EXPECT_EQ(CDX_DATASOURCE(nullptr, "Datos\\")->kit_source().cConnect, "./Datos/");

  // Extensions follow ADS_RDD: no value or "_ADTCDX_" gives .dbf and .cdx, while "_ADTADI_" gives
  // .adt and .adi.
  EXPECT_EQ(VDBFILEEXT() + VIDXEXT(), ".dbf.cdx");
  AppData().AddData("ADS_RDD", Value::Text("_ADTCDX_"));
  EXPECT_EQ(VDBFILEEXT() + VIDXEXT(), ".dbf.cdx");
  AppData().Set("ADS_RDD", Value::Text("_ADTADI_"));
  EXPECT_EQ(VDBFILEEXT() + VIDXEXT(), ".adt.adi");
}

TEST_F(VDbUseTest, SharedTablesCloseAndOpenAgainAsAWhole) {
  std::shared_ptr<TDBFDataSet> movs = VDBUSE(nullptr, "Movs", true, data_source_, true);
  ASSERT_NE(movs, nullptr);
  // oDBF lists the datasets that VCLOSEDATABASES and VOPENDATABASES act on.
  Value list = Value::NewArray();
  list.array().push_back(Value::FromObject(movs));
  AppData().Set("oDBF", list);

  VCLOSEDATABASES();
  EXPECT_FALSE(movs->lOpen());
  EXPECT_TRUE(TableIsFree());
  // Releases the exclusive handle TableIsFree kept, so VOPENDATABASES can open Movs again.
  held_.reset();
  VOPENDATABASES();
  EXPECT_TRUE(movs->lOpen());

  // Closes the datasets and disconnects the data source, after which Open fails.
  VDATASOURCECLOSEALL();
  EXPECT_FALSE(movs->lOpen());
  EXPECT_FALSE(data_source_->kit_source().lConnected);
  EXPECT_FALSE(movs->Open().ok());  // the data source is gone
}

TEST_F(VDbUseTest, RegisteredInTheFullRegistryOnly) {
  // The opening functions are registered in the full registry only; scripts compiled against the
  // safe registry cannot call them.
  RegisterTableOpeningFunctions();
  for (const char* name : {"CDX_DATASOURCE", "ADO_DATASOURCE", "ODBC_DATASOURCE", "VRDD", "VDBUSE", "VNETUSE",
                           "VSQLUSE", "VDBFILEEXT", "VIDXEXT"}) {
    EXPECT_TRUE(xbase::FullRegistry().Has(name)) << name;
    EXPECT_FALSE(xbase::SafeRegistry().Has(name)) << name;
  }
  // From a script, the notice names the script's routine and line.
  AppData().Set("oDataSource", Value::FromObject(data_source_));
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  EXPECT_TRUE(xbase::EvaluateText("VDBUSE(NIL, 'Movs', .T., NIL, .T.)", full).is_object());
  std::unique_ptr<dbf::Table> holder = HoldTable(dbf::OpenMode::kExclusive);
  xbase::FrameGuard frame("USEDATABASES", 12);
  EXPECT_TRUE(xbase::EvaluateText("VDBUSE(NIL, 'Movs', .T., NIL, .T.)", full).is_nil());
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_TRUE(notices_[0].ends_with("En procedimiento: USEDATABASES l\xEDnea: 12")) << notices_[0];
}

}  // namespace
