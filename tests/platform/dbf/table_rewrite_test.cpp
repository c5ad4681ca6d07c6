/*
 * Checks the operations that rewrite a table in place: Pack, Zap, and ReplaceTable given a path or
 * a held Table. Each test starts from MakeTable's five records with two deleted and reads results
 * back through NamesAndMemos and raw file bytes. It checks which open modes each operation
 * refuses, which files beside the table are removed, and that the caller's Table stays open and
 * usable afterward. TempFilesFullEnv fails every write to a ".tmp" file, which shows that a failed
 * rewrite leaves the original bytes and no temporary file.
 */
#include <gtest/gtest.h>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_swap.h"
#include "support/temp_folder.h"
#include "table_test_support.h"

namespace dbf {
namespace {

using dbf_testing::OpenTable;
using dbf_testing::ReadFileBytes;

class TableRewriteTest : public ::testing::Test {
 protected:
  // Five records NAME "R1".."R5" with memos "memo 1".."memo 5"; records 2 and 4 deleted.
  std::string MakeTable(const std::string& name) {
    std::string path = folder_.File(name);
    EXPECT_TRUE(Table::Create(env_, path, dbf_testing::MixedFields()).ok());
    auto table = OpenTable(path, OpenMode::kExclusive);
    uint32_t number = 0;
    for (int i = 1; i <= 5; ++i) {
      EXPECT_TRUE(table->Append(number).ok());
      EXPECT_TRUE(table->WriteField(number, 0, "R" + std::to_string(i)).ok());
      EXPECT_TRUE(table->WriteMemo(number, 4, "memo " + std::to_string(i)).ok());
    }
    EXPECT_TRUE(table->Delete(2).ok());
    EXPECT_TRUE(table->Delete(4).ok());
    return path;
  }


  // The tests share the process default env, so files written here are visible to every other
  // open.
  os::Env* env_ = os::Env::Default();
  testing_support::TempFolder folder_;
};

TEST_F(TableRewriteTest, PackKeepsTheLiveRecordsAndTheirMemos) {
  std::string path = MakeTable("t.dbf");
  auto table = OpenTable(path, OpenMode::kExclusive);
  ASSERT_TRUE(table->Pack().ok());
  EXPECT_EQ(dbf_testing::NamesAndMemos(*table), (std::vector<std::string>{"R1:memo 1", "R3:memo 3", "R5:memo 5"}));
  std::string bytes = ReadFileBytes(path);
  // Three live records remain: 193 + 3 * 52 + 1 = 350 bytes.
  EXPECT_EQ(bytes.size(), 193u + 3 * 52 + 1);
  // Byte 4 is the low byte of the record count, so it drops from 5 to 3.
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_FALSE(env_->FileExists(path + ".tmp"));
  // The table stays usable and exclusive.
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  // Record numbering continues after the three survivors, so the next append is record 4.
  EXPECT_EQ(number, 4u);
  std::unique_ptr<Table> other;
  // Pack keeps the open exclusive, so a second open is refused with kInUseExclusive.
  EXPECT_EQ(Table::Open(env_, path, {}, other).kind(), ErrorKind::kInUseExclusive);
}

TEST_F(TableRewriteTest, ZapEmptiesTableAndMemoFile) {
  std::string path = MakeTable("t.dbf");
  auto table = OpenTable(path, OpenMode::kExclusive);
  ASSERT_TRUE(table->Zap().ok());
  uint32_t count = 99;
  ASSERT_TRUE(table->RecordCount(count).ok());
  EXPECT_EQ(count, 0u);
  // Only the 193-byte header and the end byte remain. The memo file shrinks to its bare 512-byte
  // header.
  EXPECT_EQ(ReadFileBytes(path).size(), 193u + 1);
  EXPECT_EQ(ReadFileBytes(folder_.File("t.fpt")).size(), 512u);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  ASSERT_TRUE(table->WriteMemo(number, 4, "after zap").ok());
  // The new record's name is empty, so the row reads ":after zap". Its memo went to the emptied
  // memo file.
  EXPECT_EQ(dbf_testing::NamesAndMemos(*table), (std::vector<std::string>{":after zap"}));
}

TEST_F(TableRewriteTest, PackAndZapNeedExclusiveUse) {
  std::string path = MakeTable("t.dbf");
  auto shared = OpenTable(path);
  EXPECT_EQ(shared->Pack().kind(), ErrorKind::kNeedsExclusive);
  EXPECT_EQ(shared->Zap().kind(), ErrorKind::kNeedsExclusive);
  shared.reset();
  auto read_only = OpenTable(path, OpenMode::kExclusive, true);
  // A read-only exclusive open gets kReadOnly, and all five rows are still there.
  EXPECT_EQ(read_only->Pack().kind(), ErrorKind::kReadOnly);
  EXPECT_EQ(dbf_testing::NamesAndMemos(*read_only).size(), 5u);
}

TEST_F(TableRewriteTest, ReplaceTableSwapsInARebuiltTableWithItsMemos) {
  std::string path = MakeTable("t.dbf");
  // The stale index must be deleted by the swap.
  dbf_testing::WriteFileBytes(folder_.File("t.cdx"), "stale index");
  std::string rebuilt = folder_.File("dbtemp.dbf");
  ASSERT_TRUE(Table::Create(env_, rebuilt, dbf_testing::MixedFields()).ok());
  {
    auto table = OpenTable(rebuilt, OpenMode::kExclusive);
    uint32_t number = 0;
    ASSERT_TRUE(table->Append(number).ok());
    ASSERT_TRUE(table->WriteField(number, 0, "NEW").ok());
    ASSERT_TRUE(table->WriteMemo(number, 4, "new memo").ok());
    ASSERT_TRUE(table->Append(number).ok());
    // The second record is appended and deleted with no fields written, so it reads back as "*:".
    ASSERT_TRUE(table->Delete(number).ok());
  }
  std::string old_memo = ReadFileBytes(folder_.File("t.fpt"));
  {
    auto open = OpenTable(path);
    // While another open holds the table, ReplaceTable refuses with kInUse. The rebuilt table
    // stays in place for the successful call below.
    EXPECT_EQ(ReplaceTable(env_, path, rebuilt).kind(), ErrorKind::kInUse);
  }
  ASSERT_TRUE(ReplaceTable(env_, path, rebuilt).ok());
  auto table = OpenTable(path);
  EXPECT_EQ(dbf_testing::NamesAndMemos(*table), (std::vector<std::string>{"NEW:new memo", "*:"}));
  // The new memo file begins with the old one, so the old table would still have read right.
  EXPECT_EQ(ReadFileBytes(folder_.File("t.fpt")).substr(8, old_memo.size() - 8), old_memo.substr(8));
  // The swap removes the old index, the rebuilt table and the rebuilt memo file.
  EXPECT_FALSE(env_->FileExists(folder_.File("t.cdx")));
  EXPECT_FALSE(env_->FileExists(rebuilt));
  EXPECT_FALSE(env_->FileExists(folder_.File("dbtemp.fpt")));
}

TEST_F(TableRewriteTest, ReplaceTableWithoutMemoFieldsRemovesTheOldMemoFile) {
  std::string path = MakeTable("t.dbf");
  std::string rebuilt = folder_.File("dbtemp.dbf");
  // The rebuilt table has a single character field, so it has no memo file to bring along.
  ASSERT_TRUE(Table::Create(env_, rebuilt, {{"CODE", FieldType::kCharacter, 3, 0}}).ok());
  ASSERT_TRUE(ReplaceTable(env_, path, rebuilt).ok());
  EXPECT_FALSE(env_->FileExists(folder_.File("t.fpt")));
  auto table = OpenTable(path);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->fields().size(), 1u);
}

// The caller's exclusive table stays held while the new files are written and is the new table
// afterwards, still held; the old table's memo references stay good in the new memo file.
TEST_F(TableRewriteTest, ReplaceTableOverAHeldTableKeepsItHeld) {
  std::string path = MakeTable("t.dbf");
  std::string rebuilt = folder_.File("dbtemp.dbf");
  ASSERT_TRUE(Table::Create(env_, rebuilt, dbf_testing::MixedFields()).ok());
  {
    auto table = OpenTable(rebuilt, OpenMode::kExclusive);
    uint32_t number = 0;
    ASSERT_TRUE(table->Append(number).ok());
    ASSERT_TRUE(table->WriteField(number, 0, "NEW").ok());
    ASSERT_TRUE(table->WriteMemo(number, 4, "new memo").ok());
  }
  std::string old_memo = ReadFileBytes(folder_.File("t.fpt"));
  auto held = OpenTable(path, OpenMode::kExclusive);
  ASSERT_TRUE(held);
  // Opening the rebuilt table here puts it in use for the first ReplaceTable call below, which
  // must fail.
  auto shared = OpenTable(rebuilt, OpenMode::kShared);  // the rebuilt table in use refuses the swap
  EXPECT_FALSE(ReplaceTable(*held, rebuilt).ok());
  EXPECT_EQ(dbf_testing::NamesAndMemos(*held).size(), 5u) << "the old table is still held and whole";
  shared.reset();
  // The held Table object itself now reads the new rows, with no reopen needed.
  ASSERT_TRUE(ReplaceTable(*held, rebuilt).ok());
  EXPECT_EQ(dbf_testing::NamesAndMemos(*held), (std::vector<std::string>{"NEW:new memo"}));
  EXPECT_FALSE(held->shared());
  std::unique_ptr<Table> other;
  EXPECT_EQ(Table::Open(env_, path, {}, other).kind(), ErrorKind::kInUseExclusive);
  // The comparison starts at byte 8, as above, because the leading header bytes, including the
  // next free block, change.
  EXPECT_EQ(ReadFileBytes(folder_.File("t.fpt")).substr(8, old_memo.size() - 8), old_memo.substr(8));
  EXPECT_FALSE(env_->FileExists(rebuilt));
  held.reset();
  auto shared_held = OpenTable(path, OpenMode::kShared);
  // The rebuilt file was consumed by the swap at 345, yet a shared Table is still refused with
  // kNeedsExclusive.
  EXPECT_EQ(ReplaceTable(*shared_held, rebuilt).kind(), ErrorKind::kNeedsExclusive);
}

// A disk that fills up for every file written beside a table.
class TempFilesFullEnv : public os::EnvWrapper {
 public:
  using os::EnvWrapper::EnvWrapper;

  // Every WriteAt fails with kNoSpace and the error number 28. All other calls pass through
  // FileWrapper to the real file.
  class FullFile : public os::FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    os::Status WriteAt(uint64_t, std::span<const std::byte>) override {
      return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
    }
  };

  // Only paths ending in ".tmp" are wrapped, so the table's own files write normally. The open
  // succeeds, and the failure comes at the first write.
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok() && path.ends_with(".tmp")) file = std::make_unique<FullFile>(std::move(file));
    return status;
  }
};

TEST_F(TableRewriteTest, AFullDiskLeavesTheTableAsItWasAndNoFileBeside) {
  std::string path = MakeTable("t.dbf");
  dbf_testing::WriteFileBytes(folder_.File("t.cdx"), "index");
  const std::string before = ReadFileBytes(path);
  TempFilesFullEnv env(env_);
  {
    std::unique_ptr<Table> table;
    ASSERT_TRUE(Table::Open(&env, path, {OpenMode::kExclusive, false}, table).ok());
    // Pack and Zap both fail with kNoSpace, so both write through a ".tmp" file.
    EXPECT_EQ(table->Pack().kind(), ErrorKind::kNoSpace);
    EXPECT_EQ(table->Zap().kind(), ErrorKind::kNoSpace);
    EXPECT_EQ(dbf_testing::NamesAndMemos(*table).size(), 5u);  // still open and usable
  }
  // Create with replace_existing also fails on its ".tmp" file. The old table bytes and its index
  // must survive that failure.
  EXPECT_EQ(Table::Create(&env, path, {{"X", FieldType::kLogical, 1, 0}}, {.replace_existing = true}).kind(),
            ErrorKind::kNoSpace);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_TRUE(env_->FileExists(folder_.File("t.cdx")));
  std::vector<os::FolderEntry> entries;
  ASSERT_TRUE(env_->ListFolder(folder_.path().string(), entries).ok());
  // No ".tmp" file may remain anywhere in the folder after any of the failures.
  for (const auto& entry : entries) EXPECT_FALSE(entry.name.ends_with(".tmp")) << entry.name;
}

}  // namespace
}  // namespace dbf
