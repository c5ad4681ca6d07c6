// Share modes and record locks as other xBase engines on Linux take them: whole-file flock()
// marks for the opens, byte-range locks at the offsets of each lock scheme.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dbf/lock_scheme.h"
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
    // The file lock covers every record and never the header lock.
    EXPECT_EQ(table->LockFile().kind(), c.record == 0 ? ErrorKind::kOk : ErrorKind::kLockRefused);
    close(fd);
    EXPECT_TRUE(table->LockFile().ok());
  }
}

// The tables of the schemes, one with a structural index and one without (MixedFields: a header
// of 193 bytes, records of 52), each holding three records.
class LockSchemeTest : public TableLockingTest {
 protected:
  void SetUp() override {
    plain_ = CreateTable("Params.dbf");
    indexed_ = CreateTable("Movs.dbf");
    dbf_testing::WriteFileBytes(Table::IndexPathFor(indexed_), "");
    {
      auto table = dbf_testing::OpenTable(indexed_, OpenMode::kExclusive);
      ASSERT_TRUE(table->SetStructuralIndexFlag(true).ok());
    }
    for (const std::string* path : {&plain_, &indexed_}) {
      auto table = dbf_testing::OpenTable(*path, OpenMode::kExclusive);
      uint32_t number = 0;
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(table->Append(number).ok());
    }
  }

  std::string plain_;
  std::string indexed_;
};

// One station's lock, as a step of our engine or as the bytes another engine locks.
enum class Step { kHeader, kRecord1, kRecord2, kFile, kAppend };

const char* StepName(Step step) {
  switch (step) {
    case Step::kHeader: return "header lock (an append under way)";
    case Step::kRecord1: return "record 1";
    case Step::kRecord2: return "record 2";
    case Step::kFile: return "file lock";
    case Step::kAppend: return "append";
  }
  return "";
}

// What the second station got: taken, refused with the table locked, refused otherwise.
enum Outcome { kTaken = 0, kTableLocked = 1, kRefused = 2, kFailed = 3 };

Status TakeStep(Table& table, Step step) {
  uint32_t number = 0;
  switch (step) {
    case Step::kRecord1: return table.LockRecord(1);
    case Step::kRecord2: return table.LockRecord(2);
    case Step::kFile: return table.LockFile();
    case Step::kAppend: return table.Append(number);
    case Step::kHeader: break;
  }
  return Status::Error(ErrorKind::kInvalidArgument, table.path(), "not a step of the table");
}

int OutcomeOf(const Status& status) {
  if (status.ok()) return kTaken;
  if (status.kind() != ErrorKind::kLockRefused) return kFailed;
  return status.message() == "table locked by another user" ? kTableLocked : kRefused;
}

TEST_F(LockSchemeTest, EveryPairOfLocksConflictsAsTheSchemeSaysInBothDirections) {
  // Held by the first station, then tried by the second, in another process. Each pair stands
  // in both orders; the header lock is held as another station's append holds it.
  const struct {
    Step held;
    Step tried;
    Outcome outcome;
  } cases[] = {
      {Step::kFile, Step::kFile, kTableLocked},     {Step::kFile, Step::kRecord1, kRefused},
      {Step::kRecord1, Step::kFile, kTableLocked},  {Step::kFile, Step::kAppend, kTableLocked},
      {Step::kHeader, Step::kFile, kTaken},         {Step::kRecord1, Step::kRecord1, kRefused},
      {Step::kRecord1, Step::kRecord2, kTaken},     {Step::kRecord2, Step::kRecord1, kTaken},
      {Step::kRecord1, Step::kAppend, kTaken},      {Step::kHeader, Step::kRecord1, kTaken},
      {Step::kHeader, Step::kAppend, kRefused},
  };
  for (const std::string* path : {&plain_, &indexed_}) {
    const LockScheme scheme = path == &plain_ ? PlainTableLocks(193, 52) : IndexedTableLocks();
    for (const auto& c : cases) {
      SCOPED_TRACE(*path + ": " + StepName(c.held) + " held, " + StepName(c.tried) + " tried");
      auto first = dbf_testing::OpenTable(*path);
      int fd = -1;
      if (c.held == Step::kHeader) {
        fd = open(path->c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(ForeignByteLock(fd, scheme.header_offset));
      } else {
        ASSERT_TRUE(TakeStep(*first, c.held).ok());
      }
      EXPECT_EQ(RunInChild([&] {
                  std::unique_ptr<Table> second;
                  if (!Table::Open(os::Env::Default(), *path, {}, second).ok()) return int(kFailed);
                  return OutcomeOf(TakeStep(*second, c.tried));
                }),
                c.outcome);
      if (fd >= 0) close(fd);
      // Once released, the second station takes it.
      ASSERT_TRUE(first->UnlockAll().ok());
      EXPECT_EQ(RunInChild([&] {
                  std::unique_ptr<Table> second;
                  if (!Table::Open(os::Env::Default(), *path, {}, second).ok()) return int(kFailed);
                  return OutcomeOf(TakeStep(*second, c.tried));
                }),
                kTaken);
    }
  }
}

// Tries an exclusive byte-range lock from an open of its own, as another engine: 0 when taken.
int ForeignRangeLock(const std::string& path, uint64_t offset, uint64_t length) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 2;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  int result = fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : 1;
  close(fd);
  return result;
}

TEST_F(LockSchemeTest, TheFileLockTakesTheRangeOtherEnginesLockAndNotOneByteMore) {
  const struct {
    const std::string* path;
    uint64_t first, last;  // the range other engines lock for the whole file
  } cases[] = {
      {&plain_, 0x40000001, 0x7FFFFFFD},
      {&indexed_, 0x77FFFFFF, 0x7FFFFFFD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.path);
    {
      // Ours held: every byte of their range is refused to them, the bytes beside it are not
      // (below it their header lock on a plain table, above it the header lock of both).
      auto table = dbf_testing::OpenTable(*c.path);
      ASSERT_TRUE(table->LockFile().ok());
      EXPECT_EQ(RunInChild([&] { return ForeignRangeLock(*c.path, c.first, 1); }), 1);
      EXPECT_EQ(RunInChild([&] { return ForeignRangeLock(*c.path, c.last, 1); }), 1);
      EXPECT_EQ(RunInChild([&] { return ForeignRangeLock(*c.path, c.first - 1, 1); }), 0);
      EXPECT_EQ(RunInChild([&] { return ForeignRangeLock(*c.path, c.last + 1, 1); }), 0);
    }
    // Theirs held: our file lock, every record lock and an append are refused; the append says
    // the table is locked.
    int fd = open(c.path->c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(c.first);
    lock.l_len = static_cast<off_t>(c.last - c.first + 1);
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    auto table = dbf_testing::OpenTable(*c.path);
    EXPECT_EQ(OutcomeOf(table->LockFile()), kTableLocked);
    EXPECT_EQ(OutcomeOf(table->LockRecord(1)), kRefused);
    EXPECT_EQ(OutcomeOf(table->LockRecord(3)), kRefused);
    EXPECT_EQ(OutcomeOf(TakeStep(*table, Step::kAppend)), kTableLocked);
    close(fd);
    EXPECT_EQ(OutcomeOf(TakeStep(*table, Step::kAppend)), kTaken);
  }
}

}  // namespace
}  // namespace dbf
