/*
 * Exercises RecordsToActOn's choice of records and PurgeDeleted on a real catalogue table. The
 * purge fixture writes four rows, two flagged deleted. It registers one shared data set as the
 * only "oDBF" entry and clones it as the window that asks for the purge. The tests check three
 * things: a purge keeps only the live rows, it leaves both handles open and shared with rebuilt
 * tags, and any other open handle makes it refuse without changing one byte.
 */
#include "admin/catalogue_rules.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_test_support.h"
#include "catalogue_tables.h"
#include "platform/xbase/value.h"
#include "screen/data/tdbfdataset.h"

namespace admin {
namespace {

using xbase::Value;

// One marked row counts as none, so {7} with current 4 still yields {4}. Two or more marked rows
// win in their own order, and current 0 with nothing marked yields an empty list.
TEST(RecordsToActOnTest, TheMarkedRowsWhenSeveralElseTheCurrentOne) {
  const struct {
    std::vector<uint32_t> selected;
    uint32_t current;
    std::vector<uint32_t> expected;
  } cases[] = {
      {{}, 4, {4}},
      {{7}, 4, {4}},
      {{7, 2, 9}, 4, {7, 2, 9}},
      {{}, 0, {}},
      {{7, 2}, 0, {7, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordsToActOn(c.selected, c.current), c.expected) << c.current;
}

class PurgeDeletedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rows 00002 and 00004 carry the deleted flag, so a purge should leave 00001 and 00003.
    // WriteCatalogue fills CODIGO as "C-" plus the key, which is why the expected rows end in
    // C-00001 and C-00003.
    admin_testing::WriteCatalogue(home_.Data(), {{"00001", "Uno", "A"},
                                                 {"00002", "Dos", "A", true},
                                                 {"00003", "Tres", "B"},
                                                 {"00004", "Cuatro", "S", true}});
    auto source = std::static_pointer_cast<TDataSource>(AppData().Get("oDataSource").object_ref());
    shared_ = std::make_shared<TDBFDataSet>(source, "Catalogo");
    ASSERT_TRUE(shared_->Open().ok());
    Value list = Value::NewArray();
    list.array().push_back(Value::FromObject(shared_));
    // The tests expect this registered handle to be open again after a purge and still open after
    // a refused one.
    AppData().Set("oDBF", list);
    window_ = shared_->Clone();
    ASSERT_TRUE(window_);
  }
  std::string Path() const { return home_.Data() + "Catalogo.dbf"; }

  admin_testing::Home home_;
  std::shared_ptr<TDBFDataSet> shared_;
  std::shared_ptr<TDBFDataSet> window_;
};

TEST_F(PurgeDeletedTest, RemovesTheDeletedRecordsAndReopensEverything) {
  ASSERT_TRUE(PurgeDeleted(*window_));
  // Rows ends every non-memo field with "|", and this table has no memo, so each line ends with
  // "|" after CODIGO.
  EXPECT_EQ(admin_testing::Rows(Path()), (std::vector<std::string>{"00001|Uno|A|C-00001|", "00003|Tres|B|C-00003|"}));
  ASSERT_TRUE(window_->lOpen());
  // The purge must leave the window in shared mode, which the clone opened beside it below
  // confirms.
  EXPECT_TRUE(window_->settings().lShared);
  EXPECT_TRUE(shared_->lOpen());
  // Shared again: a second handle opens beside it, and the tags were rebuilt.
  auto other = window_->Clone();
  ASSERT_TRUE(other && other->lOpen());
  other->OrdSetFocus(Value::Text("Papelera"));
  other->engine().GoTop();
  // Papelera holds only deleted records, so GoTop landing straight on Eof shows the rebuilt tag
  // has no entries.
  EXPECT_TRUE(other->engine().Eof());
}

TEST_F(PurgeDeletedTest, AnotherHandleOnTheTableRefusesThePurgeAndNothingChanges) {
  const auto before = admin_testing::Snapshot(home_.Data());
  {
    // A second clone in the same process is enough to make the purge refuse.
    auto other_window = window_->Clone();  // another window's clone in this process
    ASSERT_TRUE(other_window && other_window->lOpen());
    EXPECT_FALSE(PurgeDeleted(*window_));
    EXPECT_TRUE(window_->lOpen());
    EXPECT_TRUE(shared_->lOpen());
  }
  {
    std::unique_ptr<dbf::Table> station;  // another station
    // Opened straight through dbf::Table, past any data set, as another station would hold it.
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), Path(), {dbf::OpenMode::kShared, false}, station).ok());
    EXPECT_FALSE(PurgeDeleted(*window_));
    EXPECT_TRUE(window_->lOpen());
  }
  // Neither refusal may leave any file of the data folder changed, byte for byte.
  EXPECT_EQ(admin_testing::Snapshot(home_.Data()), before);
}

}  // namespace
}  // namespace admin
