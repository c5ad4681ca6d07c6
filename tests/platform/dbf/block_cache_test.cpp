#include "platform/dbf/block_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

#include "platform/dbf/table.h"
#include "platform/dbf/table_test_support.h"
#include "support/temp_folder.h"

namespace dbf {
namespace {

std::span<std::byte> Writable(std::string& text) { return {reinterpret_cast<std::byte*>(text.data()), text.size()}; }
std::span<const std::byte> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Fails every write once `fail` is set, after writing half of it.
class TornWrites : public os::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  bool fail = false;
  os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
    if (!fail) return FileWrapper::WriteAt(offset, data);
    (void)FileWrapper::WriteAt(offset, data.first(data.size() / 2));
    return os::Status::Error(os::ErrorKind::kIo, 5, path(), "write");
  }
};

std::unique_ptr<os::File> OpenFile(const std::string& path) {
  os::OpenOptions options;
  options.access = os::Access::kReadWrite;
  options.create = os::Create::kOpenOrCreate;
  std::unique_ptr<os::File> file;
  EXPECT_TRUE(os::Env::Default()->OpenFile(path, options, file).ok());
  return file;
}

// Random reads, writes (inside, across and past the end of blocks, and with gaps), failed writes
// and truncations through a small cache: every read answers what the file itself holds.
TEST(BlockCacheTest, ReadsAlwaysAnswerWhatTheFileHolds) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("data.bin");
  auto torn = std::make_unique<TornWrites>(OpenFile(path));
  TornWrites* faults = torn.get();
  auto cached = NewBlockCachedFile(std::move(torn), 512, 4 * 512);
  auto direct = OpenFile(path);
  std::mt19937 random(3);
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    uint64_t size = 0;
    ASSERT_TRUE(direct->Size(size).ok());
    const uint64_t offset = random() % (size + 700);
    const size_t length = 1 + random() % 900;
    switch (random() % 10) {
      case 0:
      case 1:
      case 2: {
        std::string data(length, char('a' + step % 26));
        faults->fail = random() % 8 == 0;
        (void)cached->WriteAt(offset, BytesOf(data));
        faults->fail = false;
        break;
      }
      case 3:
        if (step % 7 == 0) {
          ASSERT_TRUE(cached->Truncate(random() % (size + 1)).ok());
        }
        break;
      default: {
        std::string through(length, '\0'), expected(length, '\0');
        const os::Status got = cached->ReadAt(offset, Writable(through));
        const os::Status want = direct->ReadAt(offset, Writable(expected));
        ASSERT_EQ(got.kind(), want.kind());
        if (want.ok()) {
          ASSERT_EQ(through, expected);
        }
      }
    }
  }
}

TEST(BlockCacheTest, ExclusiveTableReadsItsOwnChangesAndPacks) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("cached.dbf");
  ASSERT_TRUE(Table::Create(os::Env::Default(), path, {{"NOMBRE", FieldType::kCharacter, 10, 0}}).ok());
  auto table = dbf_testing::OpenTable(path, OpenMode::kExclusive);
  std::string record(11, ' ');
  for (int i = 0; i < 3000; ++i) {
    record.replace(1, 10, std::to_string(100000 + i) + "    ");
    uint32_t number = 0;
    ASSERT_TRUE(table->AppendRecord(record, number).ok());
  }
  std::string read;
  ASSERT_TRUE(table->ReadRecord(1500, read).ok());
  ASSERT_TRUE(table->WriteField(1500, 0, "CAMBIADO").ok());
  for (uint32_t number = 1; number <= 3000; number += 2) ASSERT_TRUE(table->Delete(number).ok());
  ASSERT_TRUE(table->ReadRecord(1500, read).ok());
  EXPECT_EQ(read, " CAMBIADO  ");
  ASSERT_TRUE(table->Pack().ok());
  ASSERT_TRUE(table->ReadRecord(750, read).ok());
  EXPECT_EQ(read, " CAMBIADO  ");
  ASSERT_TRUE(table->ReadRecord(1, read).ok());
  EXPECT_EQ(read, " 100001    ");
  uint32_t count = 0;
  ASSERT_TRUE(table->RecordCount(count).ok());
  EXPECT_EQ(count, 1500u);
}

}  // namespace
}  // namespace dbf
