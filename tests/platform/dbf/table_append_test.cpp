/*
 * Checks that appends to a table opened exclusively are held in memory and written in batches,
 * with records reaching the file before the header count that covers them, while appends through a
 * shared open are written at once. ReadOnDisk reads the count straight from the file's bytes, so
 * the tests see what was written rather than what the engine reports. FailingWritesEnv wraps every
 * file opened through it, so a test can make all later writes fail and check that held appends
 * that cannot be written are reported and dropped. SetUp gives each test a new table of one 8-byte
 * character field.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dbf/table.h"
#include "platform/dbf/table_test_support.h"
#include "support/temp_folder.h"

namespace dbf {
namespace {

// The record count and the size as the file holds them, read past the table engine.
struct OnDisk {
  // Record count as stored in the file's header bytes.
  uint32_t count;
  // Size of the whole file in bytes.
  size_t size;
};

OnDisk ReadOnDisk(const std::string& path) {
  const std::string bytes = dbf_testing::ReadFileBytes(path);
  uint32_t count = 0;
  // Builds the little-endian count from bytes 4 to 7, highest byte first: bytes 10 27 00 00 give
  // 0x2710 = 10000. The cast to unsigned char keeps a byte above 0x7F from sign-extending into the
  // higher bits.
  for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(bytes[4 + i]);
  return {count, bytes.size()};
}

// Fails every write while `fail` is set.
class FailingWritesEnv : public os::EnvWrapper {
 public:
  FailingWritesEnv() : EnvWrapper(os::Env::Default()) {}
  // Public so a test can set it after the table is open; each wrapped File holds a reference to
  // it, so files opened earlier see the change.
  bool fail = false;
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    std::unique_ptr<os::File> opened;
    os::Status status = target()->OpenFile(path, options, opened);
    // Every file opened through this env is wrapped, whatever the options, so header and record
    // writes fail alike.
    if (status.ok()) file = std::make_unique<File>(std::move(opened), fail);
    return status;
  }

 private:
  class File : public os::FileWrapper {
   public:
    File(std::unique_ptr<os::File> target, bool& fail) : FileWrapper(std::move(target)), fail_(fail) {}
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      if (fail_) return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
      return FileWrapper::WriteAt(offset, data);
    }

   private:
    // A reference to the env's flag, so a File must not outlive the FailingWritesEnv that made it.
    bool& fail_;
  };
};

class TableAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Table::Create(os::Env::Default(), path_, {{"NUMERO", FieldType::kCharacter, 8, 0}}).ok());
  }
  static std::string Record(uint32_t number) {
    std::string text = std::to_string(number);
    // A leading space in the first byte, the byte a deleted record holds '*' in, then the number
    // padded to 8 bytes: 42 gives " 42      ".
    return " " + text + std::string(8 - text.size(), ' ');
  }

  testing_support::TempFolder folder_;
  // Members are initialized in declaration order, so folder_ exists before File is called on it
  // here.
  const std::string path_ = folder_.File("lote.dbf");
};

TEST_F(TableAppendTest, ExclusiveAppendsAreWrittenInBatchesRecordsBeforeTheCount) {
  auto table = dbf_testing::OpenTable(path_, OpenMode::kExclusive);
  const size_t record_length = table->header().record_length;
  const size_t header_length = table->header().header_length;
  for (uint32_t number = 1; number <= 10000; ++number) {
    uint32_t appended = 0;
    ASSERT_TRUE(table->AppendRecord(Record(number), appended).ok());
    ASSERT_EQ(appended, number);
    if (number % 1000 == 0) {
      // Whatever the file holds, its count never passes the records written.
      const OnDisk disk = ReadOnDisk(path_);
      ASSERT_GE(disk.size, header_length + disk.count * record_length) << number;
      // Fails if every append had already reached the header count by itself at a check point.
      ASSERT_LT(disk.count, number) << "some appends are kept, not written one by one";
    }
  }
  // Kept records read and count as written ones.
  uint32_t count = 0;
  ASSERT_TRUE(table->RecordCount(count).ok());
  EXPECT_EQ(count, 10000u);
  std::string record;
  // Record numbers start at 1, as the appended numbers show, so 9999 is the record before the
  // last.
  ASSERT_TRUE(table->ReadRecord(9999, record).ok());
  EXPECT_EQ(record, Record(9999));
  ASSERT_TRUE(table->Flush().ok());
  EXPECT_EQ(ReadOnDisk(path_).count, 10000u);

  // A write elsewhere writes the kept appends first; closing writes the rest.
  for (uint32_t number = 10001; number <= 10010; ++number) {
    uint32_t appended = 0;
    ASSERT_TRUE(table->AppendRecord(Record(number), appended).ok());
  }
  // Record 10005 is one of the ten held appends, so deleting it must first write them all,
  // bringing the file's count to 10010.
  ASSERT_TRUE(table->Delete(10005).ok());
  EXPECT_EQ(ReadOnDisk(path_).count, 10010u);
  uint32_t appended = 0;
  ASSERT_TRUE(table->AppendRecord(Record(10011), appended).ok());
  // Destroying the table writes the one append still held, record 10011.
  table.reset();
  EXPECT_EQ(ReadOnDisk(path_).count, 10011u);
  auto reopened = dbf_testing::OpenTable(path_, OpenMode::kShared);
  ASSERT_TRUE(reopened->ReadRecord(10011, record).ok());
  EXPECT_EQ(record, Record(10011));
  ASSERT_TRUE(reopened->ReadRecord(10005, record).ok());
  // The delete reached the file: the record's first byte is '*'.
  EXPECT_EQ(record[0], '*');
}

TEST_F(TableAppendTest, SharedAppendsAreWrittenAtOnce) {
  auto table = dbf_testing::OpenTable(path_, OpenMode::kShared);
  for (uint32_t number = 1; number <= 3; ++number) {
    uint32_t appended = 0;
    ASSERT_TRUE(table->AppendRecord(Record(number), appended).ok());
    EXPECT_EQ(ReadOnDisk(path_).count, number);
  }
}

TEST_F(TableAppendTest, KeptAppendsThatCannotBeWrittenAreReportedAndGone) {
  FailingWritesEnv env;
  std::unique_ptr<Table> table;
  ASSERT_TRUE(Table::Open(&env, path_, {OpenMode::kExclusive, false}, table).ok());
  for (uint32_t number = 1; number <= 10; ++number) {
    uint32_t appended = 0;
    ASSERT_TRUE(table->AppendRecord(Record(number), appended).ok());
  }
  // Set only after the ten appends succeeded, so they are held in memory but not yet written.
  env.fail = true;
  const Status flushed = table->Flush();
  EXPECT_EQ(flushed.kind(), ErrorKind::kNoSpace) << flushed.ToString();
  uint32_t count = 0;
  ASSERT_TRUE(table->RecordCount(count).ok());
  // The failed flush drops the held appends, so the count falls back to 0 rather than 10.
  EXPECT_EQ(count, 0u);
  // Writes are allowed again before closing, so the count of 0 left on disk shows nothing of the
  // lost batch is written at close either.
  env.fail = false;
  table.reset();
  EXPECT_EQ(ReadOnDisk(path_).count, 0u);
}

}  // namespace
}  // namespace dbf
