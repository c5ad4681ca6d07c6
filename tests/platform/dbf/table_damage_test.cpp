/*
 * Checks that damaged tables and memo files are refused: each case alters a copy of a good file,
 * writes it back, and expects kDamaged, the path of the file at fault and, where the test compares
 * them, unchanged bytes. SetUp creates a MixedFields table with three records, each given a memo,
 * and keeps the bytes of the table and of its .fpt memo file as the good copies every case starts
 * from. Some damage is caught at open; the rest only when a memo is read or written, or when an
 * append meets a count another program wrote after the open.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/dbf/table.h"
#include "support/temp_folder.h"
#include "table_test_support.h"

namespace dbf {
namespace {

using dbf_testing::ReadFileBytes;
using dbf_testing::WriteFileBytes;

// header 193 bytes, records of 52 bytes (see MixedFields)
constexpr size_t kHeaderLength = 193;
constexpr size_t kRecordLength = 52;

class TableDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("good.dbf");
    ASSERT_TRUE(Table::Create(os::Env::Default(), path_, dbf_testing::MixedFields()).ok());
    auto table = dbf_testing::OpenTable(path_, OpenMode::kExclusive);
    uint32_t number = 0;
    for (int i = 0; i < 3; ++i) {
      // Append returns the new record number through number; the memo goes in field 4 of that
      // record, so the memos read "memo 1" to "memo 3".
      ASSERT_TRUE(table->Append(number).ok());
      ASSERT_TRUE(table->WriteMemo(number, 4, "memo " + std::to_string(number)).ok());
    }
    table.reset();
    good_ = ReadFileBytes(path_);
    // The memo file shares the table's name with the .fpt extension.
    good_memo_ = ReadFileBytes(folder_.File("good.fpt"));
  }

  Status OpenStatus() {
    std::unique_ptr<Table> table;
    return Table::Open(os::Env::Default(), path_, {}, table);
  }

  testing_support::TempFolder folder_;
  std::string path_;
  std::string good_;
  std::string good_memo_;
};

TEST_F(TableDamageTest, DamagedTablesAreRefusedNamingTheFileAndLeftUntouched) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  // Each case starts from a fresh copy of good_, so each shows one fault alone; the last cut, for
  // example, leaves 193 + 2 * 52 + 10 = 307 bytes, ending 10 bytes into record 3, which starts at
  // 297.
  const Case cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }},
      {"cut inside the header", [](std::string& b) { b.resize(20); }},
      {"cut inside the descriptors", [](std::string& b) { b.resize(100); }},
      {"not a table", [](std::string& b) { b = std::string(400, 'x'); }},
      {"unknown version", [](std::string& b) { b[0] = static_cast<char>(0x99); }},
      {"record count past the end", [](std::string& b) { b[4] = 100; }},
      {"header length past the end", [](std::string& b) { b[9] = 0x7F; }},
      {"header length too small", [](std::string& b) { b[8] = 10; b[9] = 0; }},
      {"record length disagrees", [](std::string& b) { b[10] = 60; }},
      {"no descriptor end", [](std::string& b) { b[192] = 'X'; }},
      {"unknown field type", [](std::string& b) { b[32 + 11] = 'Q'; }},
      {"field of no length", [](std::string& b) { b[32 + 16] = 0; b[32 + 17] = 0; }},
      {"field without a name", [](std::string& b) { b[32] = 0; }},
      {"two fields of one name", [](std::string& b) { b.replace(64, 6, "NAME\0\0", 6); }},
      {"cut inside the records", [](std::string& b) { b.resize(kHeaderLength + 2 * kRecordLength + 10); }},
  };
  for (const Case& c : cases) {
    std::string bytes = good_;
    c.damage(bytes);
    WriteFileBytes(path_, bytes);
    Status status = OpenStatus();
    EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << c.name << ": " << status.ToString();
    EXPECT_EQ(status.path(), path_) << c.name;
    // Comparing the bytes shows the refused open wrote nothing, not even a repair.
    EXPECT_EQ(ReadFileBytes(path_), bytes) << c.name << ": the open wrote to the file";
  }
}

TEST_F(TableDamageTest, DamagedMemoFilesAndReferencesAreErrors) {
  const std::string memo_path = folder_.File("good.fpt");
  struct Case {
    const char* name;
    std::function<void(std::string& table, std::string& memo)> damage;
    // True for damage to the memo file's header, which must stop the open; the other cases open
    // and fail only when record 1's memo is read.
    bool open_fails;
  };
  // Record 1 is at 193; its memo field at offset 1 + 20 + 12 + 8 + 1 = 42. Its memo is block 8.
  const Case cases[] = {
      {"memo file shorter than its header", [](std::string&, std::string& m) { m.resize(100); }, true},
      {"block size 0", [](std::string&, std::string& m) { m[6] = 0; m[7] = 0; }, true},
      {"pointer past the end", [](std::string& t, std::string&) { t.replace(193 + 42, 10, "      9999"); }, false},
      {"pointer into the header", [](std::string& t, std::string&) { t.replace(193 + 42, 10, "         2"); }, false},
      {"length past the end", [](std::string&, std::string& m) { m[8 * 64 + 4] = 0x7F; }, false},
      {"memo file cut inside a memo", [](std::string&, std::string& m) { m.resize(8 * 64 + 10); }, false},
  };
  // With blocks of 64 bytes, block 8 starts at 512, so the length case changes the byte 4 bytes
  // into that block and the cut case ends the file 10 bytes into the memo.
  for (const Case& c : cases) {
    std::string table_bytes = good_;
    std::string memo_bytes = good_memo_;
    c.damage(table_bytes, memo_bytes);
    WriteFileBytes(path_, table_bytes);
    WriteFileBytes(memo_path, memo_bytes);
    std::unique_ptr<Table> table;
    Status status = Table::Open(os::Env::Default(), path_, {}, table);
    if (c.open_fails) {
      EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << c.name;
      // A fault in the memo file is reported against the memo path, not the table's.
      EXPECT_EQ(status.path(), memo_path) << c.name;
      continue;
    }
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.ToString();
    std::string record;
    ASSERT_TRUE(table->ReadRecord(1, record).ok()) << c.name;
    std::string text;
    status = table->ReadMemo(record, table->fields()[4], text, 1);
    EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << c.name;
    EXPECT_EQ(status.path(), memo_path) << c.name;
    // The message must name the record and field, so the damaged reference can be found from the
    // error alone.
    EXPECT_NE(status.message().find("record 1, field NOTES"), std::string::npos) << status.ToString();
    // On failure no part of the memo is handed back.
    EXPECT_TRUE(text.empty()) << c.name;
    table.reset();
    // Reading a damaged memo leaves the memo file's bytes as they were.
    EXPECT_EQ(ReadFileBytes(memo_path), memo_bytes) << c.name;
  }
}

TEST_F(TableDamageTest, AStaleNextFreePointerNeverLetsANewMemoOverwriteOldOnes) {
  std::string memo = good_memo_;
  memo[3] = 8;  // next free block back to the first memo
  WriteFileBytes(folder_.File("good.fpt"), memo);
  auto table = dbf_testing::OpenTable(path_, OpenMode::kExclusive);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  ASSERT_TRUE(table->WriteMemo(number, 4, "a new memo").ok());
  std::string record;
  std::string text;
  for (uint32_t n = 1; n <= 4; ++n) {
    ASSERT_TRUE(table->ReadRecord(n, record).ok());
    ASSERT_TRUE(table->ReadMemo(record, table->fields()[4], text).ok());
    // All three old memos must still read back beside the new one in record 4, showing the new
    // memo was not placed at block 8 as the stale pointer said.
    EXPECT_EQ(text, n == 4 ? "a new memo" : "memo " + std::to_string(n));
  }
}

TEST_F(TableDamageTest, ANextFreePointerPastTheEndRefusesTheWriteAndGrowsNothing) {
  std::string memo = good_memo_;
  memo[0] = 0x7F;  // next free block some 2^30 blocks on
  WriteFileBytes(folder_.File("good.fpt"), memo);
  auto table = dbf_testing::OpenTable(path_, OpenMode::kExclusive);
  const Status status = table->WriteMemo(1, 4, std::string(200, 'x'));
  EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << status.ToString();
  EXPECT_EQ(status.path(), folder_.File("good.fpt"));
  table.reset();
  // The refused write left the memo file exactly as written, so it was not grown toward the far
  // block.
  EXPECT_EQ(ReadFileBytes(folder_.File("good.fpt")), memo);
}

TEST_F(TableDamageTest, ACountPastTheEndWrittenAfterTheOpenRefusesTheAppendAndGrowsNothing) {
  // A shared open, so the count in the file can change under it.
  auto table = dbf_testing::OpenTable(path_, OpenMode::kShared);
  std::string bytes = good_;
  // Bytes 4 to 7 hold the count, so 0x10 in byte 6 adds 0x10 << 16 to the 3 records: 1048579.
  bytes[6] = 0x10;  // another program writes a count of some million records
  WriteFileBytes(path_, bytes);
  uint32_t number = 0;
  // The append must reread the count and find it past the file's end instead of writing there.
  const Status status = table->Append(number);
  EXPECT_EQ(status.kind(), ErrorKind::kDamaged) << status.ToString();
  EXPECT_EQ(status.path(), path_);
  // On failure no record number is handed back.
  EXPECT_EQ(number, 0u);
  table.reset();
  // Every byte must match, so the refused append grew nothing.
  EXPECT_TRUE(ReadFileBytes(path_) == bytes) << "the file was written to";
}

}  // namespace
}  // namespace dbf
