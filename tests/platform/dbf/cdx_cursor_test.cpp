#include "platform/dbf/cdx_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/cdx_test_records.h"
#include "support/temp_folder.h"

namespace dbf {
namespace {

class CdxCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* names[] = {"PERA", "MANZANA", "UVA", "HIGO", "LIMA", "MORA"};
    for (int i = 0; i < 6; ++i) table_.records.push_back(cdx_test::MakeRecord("", "", "", names[i], i, i == 4));
    ASSERT_TRUE(CdxIndex::Create(os::Env::Default(), folder_.File("frutas.cdx"), {}, index_).ok());
    Status added = index_->AddTag({"NOMBRE", "Nombre", "!Deleted()", false, false}, cdx_test::NombreKey(), table_);
    ASSERT_TRUE(added.ok()) << added.ToString();
    cursor_ = NewTagCursor(index_->tag(0), table_);
  }

  std::vector<uint32_t> Forward() {
    std::vector<uint32_t> seen;
    for (cursor_->First(); cursor_->Valid() && seen.size() < 10; cursor_->Next()) {
      EXPECT_EQ(cursor_->record(), table_.records[cursor_->record_number() - 1]);
      seen.push_back(cursor_->record_number());
    }
    return seen;
  }

  testing_support::TempFolder folder_;
  cdx_test::MemoryRecords table_;
  std::unique_ptr<CdxIndex> index_;
  std::unique_ptr<RecordCursor> cursor_;
};

TEST_F(CdxCursorTest, VisitsRecordsInTagOrder) {
  // HIGO 4, MANZANA 2, MORA 6, PERA 1, UVA 3; LIMA (5) is deleted and out of the tag.
  EXPECT_EQ(Forward(), (std::vector<uint32_t>{4, 2, 6, 1, 3}));
  cursor_->Last();
  ASSERT_TRUE(cursor_->Valid());
  EXPECT_EQ(cursor_->record_number(), 3u);
  cursor_->First();
  cursor_->Previous();
  EXPECT_FALSE(cursor_->Valid());
  EXPECT_TRUE(cursor_->status().ok());
}

TEST_F(CdxCursorTest, SeekAndGoTo) {
  cursor_->Seek("M");
  ASSERT_TRUE(cursor_->Valid());
  EXPECT_EQ(cursor_->record_number(), 2u);
  cursor_->Seek("N");  // soft: the next key, PERA
  ASSERT_TRUE(cursor_->Valid());
  EXPECT_EQ(cursor_->record_number(), 1u);
  cursor_->GoTo(6);
  ASSERT_TRUE(cursor_->Valid());
  cursor_->Next();
  EXPECT_EQ(cursor_->record_number(), 1u);
  cursor_->GoTo(5);  // deleted: not in the tag
  EXPECT_FALSE(cursor_->Valid());
  cursor_->GoTo(99);
  EXPECT_FALSE(cursor_->Valid());
}

}  // namespace
}  // namespace dbf
