// Share modes and record locks as other xBase engines on Linux take them: whole-file flock()
// marks for the opens, byte-range locks at the offsets of each lock scheme.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dbf/table.h"
#include "support/killing_env.h"
#include "support/temp_folder.h"
#include "table_test_support.h"

namespace dbf {
namespace {

using testing_support::RunInChild;

class TableLockingTest : public ::testing::Test {
 protected:
  std::string CreateTable(const std::string& name) {
    std::string path = folder_.File(name);
    EXPECT_TRUE(Table::Create(os::Env::Default(), path, dbf_testing::MixedFields()).ok());
    return path;
  }

  testing_support::TempFolder folder_;
};

// Another engine's open: open() and flock() alone. 0 when taken, 1 when refused.
int ForeignFlock(const std::string& path, int operation) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 2;
  int result = flock(fd, operation | LOCK_NB) == 0 ? 0 : (errno == EWOULDBLOCK ? 1 : 3);
  close(fd);
  return result;
}

TEST_F(TableLockingTest, OpensAndForeignFlockMarksRefuseEachOther) {
  const std::string path = CreateTable("Params.dbf");
  const std::string memo = Table::MemoPathFor(path);
  struct Case {
    OpenMode ours;
    int foreign;  // LOCK_SH: a shared open of the other engine, LOCK_EX: an exclusive one
    bool compatible;
  } cases[] = {
      {OpenMode::kShared, LOCK_SH, true},
      {OpenMode::kShared, LOCK_EX, false},
      {OpenMode::kExclusive, LOCK_SH, false},
      {OpenMode::kExclusive, LOCK_EX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ours == OpenMode::kShared ? "shared" : "exclusive") + " against " +
                 (c.foreign == LOCK_SH ? "shared" : "exclusive"));
    {
      // Ours first: the other engine's open, from another process, meets our marks on the table
      // and on its memo file.
      auto table = dbf_testing::OpenTable(path, c.ours);
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(RunInChild([&] { return ForeignFlock(path, c.foreign); }), c.compatible ? 0 : 1);
      EXPECT_EQ(RunInChild([&] { return ForeignFlock(memo, c.foreign); }), c.compatible ? 0 : 1);
    }
    // Theirs first: our open, from another process, meets their mark.
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, c.foreign | LOCK_NB), 0);
    const ErrorKind refused = c.ours == OpenMode::kShared ? ErrorKind::kInUseExclusive : ErrorKind::kInUse;
    EXPECT_EQ(RunInChild([&] {
                std::unique_ptr<Table> table;
                return static_cast<int>(Table::Open(os::Env::Default(), path, {c.ours, false}, table).kind());
              }),
              static_cast<int>(c.compatible ? ErrorKind::kOk : refused));
    close(fd);
  }
}

// Holds an exclusive byte-range lock on one byte through an open of its own, as another engine.
bool ForeignByteLock(int fd, uint64_t offset) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

TEST_F(TableLockingTest, RecordAndHeaderLocksLieWhereTheSchemeOfTheTableSaysTheyDo) {
  const std::string plain = CreateTable("Params.dbf");
  const std::string indexed = CreateTable("Movs.dbf");
  dbf_testing::WriteFileBytes(Table::IndexPathFor(indexed), "");
  {
    auto table = dbf_testing::OpenTable(indexed, OpenMode::kExclusive);
    ASSERT_TRUE(table->SetStructuralIndexFlag(true).ok());
  }
  // MixedFields: a header of 193 bytes, records of 52.
  const struct {
    const std::string* path;
    uint32_t record;  // 0 for the header (append) lock
    uint64_t offset;
  } cases[] = {
      {&plain, 1, 0x40000000 + 193},
      {&plain, 3, 0x40000000 + 193 + 2 * 52},
      {&plain, 0, 0x40000000},
      {&indexed, 1, 0x7FFFFFFE - 1},
      {&indexed, 3, 0x7FFFFFFE - 3},
      {&indexed, 0, 0x7FFFFFFE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.path + " record " + std::to_string(c.record));
    auto table = dbf_testing::OpenTable(*c.path);
    uint32_t number = 0;
    while (table->header().record_count < 3) {
      ASSERT_TRUE(table->Append(number).ok());
      ASSERT_TRUE(table->UnlockAll().ok());
    }
    int fd = open(c.path->c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(ForeignByteLock(fd, c.offset));
    if (c.record == 0) {
      EXPECT_EQ(table->Append(number).kind(), ErrorKind::kLockRefused);
    } else {
      EXPECT_EQ(table->LockRecord(c.record).kind(), ErrorKind::kLockRefused);
      EXPECT_TRUE(table->LockRecord(c.record == 1 ? 2 : 1).ok());
    }
    EXPECT_EQ(table->LockFile().kind(), ErrorKind::kLockRefused);
    close(fd);
    EXPECT_TRUE(table->LockFile().ok());
  }
}

}  // namespace
}  // namespace dbf
