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

// Counts the bytes read from the file under the cache.
class CountedReads : public os::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  uint64_t bytes = 0;
  os::Status ReadAt(uint64_t offset, std::span<std::byte> buffer) override {
    bytes += buffer.size();
    return FileWrapper::ReadAt(offset, buffer);
  }
  os::Status ReadSomeAt(uint64_t offset, std::span<std::byte> buffer, size_t& bytes_read) override {
    bytes += buffer.size();
    return FileWrapper::ReadSomeAt(offset, buffer, bytes_read);
  }
};

// A walk over records far apart (an ordered walk) reads those records only; a scan of records
// side by side loads each block once.
TEST(BlockCacheTest, WholeBlocksOnlyForReadsCloseTogether) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("data.bin");
  std::string content(64 * 4096, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7 % 251);
  ASSERT_TRUE(OpenFile(path)->WriteAt(0, BytesOf(content)).ok());
  auto counted = std::make_unique<CountedReads>(OpenFile(path));
  CountedReads* reads = counted.get();
  auto cached = NewBlockCachedFile(std::move(counted), 4096, 16 * 4096);

  std::string record(32, '\0');
  for (uint64_t block = 63; block > 0; block -= 3) {
    const uint64_t offset = block * 4096 + 100;
    ASSERT_TRUE(cached->ReadAt(offset, Writable(record)).ok());
    EXPECT_EQ(record, content.substr(offset, 32));
  }
  EXPECT_EQ(reads->bytes, 21u * 32);

  reads->bytes = 0;
  for (uint64_t offset = 8 * 4096; offset < 12 * 4096; offset += 32) {
    ASSERT_TRUE(cached->ReadAt(offset, Writable(record)).ok());
    EXPECT_EQ(record, content.substr(offset, 32));
  }
  // Each block: its first record alone, then the whole block.
  EXPECT_EQ(reads->bytes, 4u * (32 + 4096));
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
