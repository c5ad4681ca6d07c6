/*
 * Tests XDbfDataSource and XCdxDataSource over a temporary folder holding one table with one
 * record. The areas covered are opening that table by name whatever the case or extension, and
 * record locks that wait for the source's nTimeOut in seconds. Also covered are the process-wide
 * DataSources() list, closing registered DataSourceClient objects newest first, the default
 * settings, and Disconnect. A CountingWaiter records how many milliseconds a refused lock waited.
 */
#include "platform/kit/data/data_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/kit/data/dataset_lock.h"
#include "support/dataset_doubles.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using testing_support::CountingWaiter;

bool Listed(const XDataSource* data_source) {
  const auto& list = DataSources();
  return std::find(list.begin(), list.end(), data_source) != list.end();
}

class XDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored in mixed case, as tables copied from another system often are.
    std::vector<dbf::FieldSpec> fields = {{"NOMBRE", dbf::FieldType::kCharacter, 10, 0}};
    // One character field ten wide and one appended record, so every open below should see a
    // record count of 1.
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), folder_.File("Movs.DBF"), fields).ok());
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), folder_.File("Movs.DBF"), {}, table).ok());
    // The number of the appended record is written into record_number.
    uint32_t record_number = 0;
    ASSERT_TRUE(table->Append(record_number).ok());
  }

  testing_support::TempFolder folder_;
  CountingWaiter waiter_;
};

TEST_F(XDataSourceTest, OpensTablesOfItsFolderWhateverTheCase) {
  XCdxDataSource data_source(os::Env::Default(), folder_.path().string());
  // Any case of the name or extension, no extension at all, or a leading "..\\" still opens the
  // one table in the source's folder.
  for (const char* name : {"movs", "MOVS.dbf", "Movs.DBF", "..\\movs"}) {
    std::unique_ptr<XDbfDataSet> dataset;
    dbf::Status status = data_source.OpenDataSet(name, {}, dataset);
    ASSERT_TRUE(status.ok()) << name << ": " << status.ToString();
    EXPECT_EQ(dataset->RecCount(), 1u) << name;
  }
  std::unique_ptr<XDbfDataSet> missing;
  // A table the folder lacks reports kNotFound and leaves the out pointer null.
  EXPECT_EQ(data_source.OpenDataSet("cajas", {}, missing).kind(), dbf::ErrorKind::kNotFound);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(XDataSourceTest, LocksTakeTheDataSourcesTimeOutAsItIsNow) {
  XDbfDataSource data_source(os::Env::Default(), folder_.path().string());
  DbfDataSetOptions options;
  options.waiter = &waiter_;
  std::unique_ptr<XDbfDataSet> dataset, holder;
  ASSERT_TRUE(data_source.OpenDataSet("movs", options, dataset).ok());
  ASSERT_TRUE(data_source.OpenDataSet("movs", options, holder).ok());
  // The second dataset on the same table holds record 1, so the first one's lock on it must fail
  // after waiting.
  ASSERT_TRUE(holder->RecLock(1));

  // The wait is nTimeOut seconds read at lock time, not at open time: 1 gives 1000 ms and 3 gives
  // 3000 ms.
  data_source.nTimeOut = 1;
  EXPECT_FALSE(dataset->RecLock(1));
  EXPECT_EQ(waiter_.waited_ms, 1000);
  data_source.nTimeOut = 3;
  // The counter is zeroed before the second attempt, so 3000 is that lock's wait alone.
  waiter_.waited_ms = 0;
  EXPECT_FALSE(dataset->RecLock(1));
  EXPECT_EQ(waiter_.waited_ms, 3000);
}

TEST_F(XDataSourceTest, ProcessListHoldsLiveDataSources) {
  // Constructing a data source lists it, and destroying it removes it. The still-live second
  // source stays listed.
  auto first = std::make_unique<XDbfDataSource>(os::Env::Default(), folder_.path().string());
  XCdxDataSource second(os::Env::Default(), folder_.path().string());
  EXPECT_TRUE(Listed(first.get()));
  EXPECT_TRUE(Listed(&second));
  const XDataSource* gone = first.get();
  first.reset();
  EXPECT_FALSE(Listed(gone));
  EXPECT_TRUE(Listed(&second));
}

// A client that closes a table of its own and deregisters itself, as the datasets do.
class TableClient final : public DataSourceClient {
 public:
  // The client registers with the source before opening its own dataset on the table.
  TableClient(XDataSource& data_source, std::vector<std::string>& closed, std::string name)
      : data_source_(data_source), closed_(closed), name_(std::move(name)) {
    data_source_.AddDataSet(this);
    EXPECT_TRUE(data_source_.OpenDataSet("movs", {}, dataset_).ok());
  }
  ~TableClient() override { data_source_.RemoveDataSet(this); }
  // Called by the source while it closes its clients. The client releases its dataset, records its
  // name and deregisters itself.
  void CloseFromSource() override {
    dataset_.reset();
    closed_.push_back(name_);
    data_source_.RemoveDataSet(this);
  }
  bool open() const { return dataset_ != nullptr; }

 private:
  XDataSource& data_source_;
  std::vector<std::string>& closed_;
  std::string name_;
  std::unique_ptr<XDbfDataSet> dataset_;
};

TEST_F(XDataSourceTest, CloseAllProcessClosesEveryRegisteredClientLastFirst) {
  XCdxDataSource data_source(os::Env::Default(), folder_.path().string());
  std::vector<std::string> closed;
  TableClient first(data_source, closed, "first"), second(data_source, closed, "second");
  // Adding a client that is already registered leaves the count at two.
  data_source.AddDataSet(&first);  // listed once
  EXPECT_EQ(data_source.DataSetCount(), 2u);

  data_source.CloseAllProcess();
  // Clients are closed newest first: "second" was registered after "first".
  EXPECT_EQ(closed, (std::vector<std::string>{"second", "first"}));
  EXPECT_FALSE(first.open());
  EXPECT_FALSE(second.open());
  EXPECT_EQ(data_source.DataSetCount(), 0u);

  // The tables are free again: an exclusive open succeeds.
  std::unique_ptr<XDbfDataSet> exclusive;
  DbfDataSetOptions options;
  // The exclusive open only succeeds because every client's dataset has been released.
  options.shared = false;
  EXPECT_TRUE(data_source.OpenDataSet("movs", options, exclusive).ok());
}

TEST_F(XDataSourceTest, DbfDataSourcesStartWithFiveSecondsAndTheCdxDriver) {
  XDbfDataSource dbf_source(os::Env::Default(), folder_.path().string());
  XCdxDataSource cdx_source(os::Env::Default(), folder_.path().string());
  for (const XDataSource* data_source :
       {static_cast<XDataSource*>(&dbf_source), static_cast<XDataSource*>(&cdx_source)}) {
    // Both kinds of source start with five seconds and the "DBFCDX" driver, connected and
    // displaying errors.
    EXPECT_EQ(data_source->nTimeOut, 5);
    EXPECT_EQ(data_source->cDriver, "DBFCDX");
    EXPECT_TRUE(data_source->lConnected);
    EXPECT_TRUE(data_source->lDisplayErrors);
  }
}

TEST_F(XDataSourceTest, DisconnectedDataSourceClosesItsClientsLeavesTheListAndOpensNothing) {
  XCdxDataSource data_source(os::Env::Default(), folder_.path().string());
  std::vector<std::string> closed;
  TableClient client(data_source, closed, "client");
  // Disconnect closes the registered client, removes the source from the process list and clears
  // lConnected. Any later open fails and leaves the out pointer null.
  data_source.Disconnect();
  EXPECT_FALSE(client.open());
  EXPECT_FALSE(Listed(&data_source));
  EXPECT_FALSE(data_source.lConnected);
  std::unique_ptr<XDbfDataSet> dataset;
  EXPECT_FALSE(data_source.OpenDataSet("movs", {}, dataset).ok());
  EXPECT_EQ(dataset, nullptr);
}

}  // namespace
}  // namespace kit
