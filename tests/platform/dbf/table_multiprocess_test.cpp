// Several processes on one table, as several stations share a data folder.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_swap.h"
#include "support/killing_env.h"
#include "support/temp_folder.h"
#include "table_test_support.h"

namespace dbf {
namespace {

using dbf_testing::OpenTable;
using testing_support::KillingEnv;
using testing_support::RunInChild;

int OpenKind(const std::string& path, OpenMode mode) {
  std::unique_ptr<Table> table;
  return static_cast<int>(Table::Open(os::Env::Default(), path, {mode, false}, table).kind());
}

class TableMultiprocessTest : public ::testing::Test {
 protected:
  std::string CreateTable() {
    std::string path = folder_.File("shared.dbf");
    EXPECT_TRUE(Table::Create(os::Env::Default(), path, dbf_testing::MixedFields()).ok());
    return path;
  }

  testing_support::TempFolder folder_;
};

// Two forked children each append 300 records at once, and the test then checks that every append
// landed in a slot of its own. Expected results: 600 records with 600 distinct names, and a file
// size matching that count.
TEST_F(TableMultiprocessTest, TwoProcessesAppendingAtOnceLoseNoRecord) {
  std::string path = CreateTable();
  constexpr int kPerProcess = 300;
  int start[2];
  // The pipe works as a start gate. Each child blocks in read until the parent writes, so both
  // children are running before either one appends.
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int process = 0; process < 2; ++process) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child closes its copy of the write end. If the parent then fails before writing, read
      // sees end of file instead of waiting forever.
      close(start[1]);
      char go;
      // The parent writes exactly two bytes, one for each child. The exit codes 2 to 6 each name
      // the step that failed, and the parent prints the raw status when a child fails.
      if (read(start[0], &go, 1) != 1) _exit(2);
      std::unique_ptr<Table> table;
      // Each child opens its own Table after fork, so the two appenders hold separate opens of the
      // file.
      if (!Table::Open(os::Env::Default(), path, {}, table).ok()) _exit(3);
      for (int i = 0; i < kPerProcess; ++i) {
        uint32_t number = 0;
        Status status;
        // The header lock is tried again at once while the other process holds it.
        while ((status = table->Append(number)).kind() == ErrorKind::kLockRefused) {
        }
        // The record Append returns is written with no LockRecord and then released with
        // UnlockRecord. So under a shared open, Append leaves the new record locked to its caller.
        if (!status.ok()) _exit(4);
        // Names like "P1-42" are unique across both children. An append that overwrote another
        // record would show up as fewer distinct names than records.
        if (!table->WriteField(number, 0, "P" + std::to_string(process) + "-" + std::to_string(i)).ok()) _exit(5);
        if (!table->UnlockRecord(number).ok()) _exit(6);
      }
      // _exit leaves the child without running the exit handlers or static destructors it
      // inherited from the test process.
      _exit(0);
    }
    children.push_back(pid);
  }
  // The parent closes its read end, so only the children can consume the two start bytes.
  close(start[0]);
  ASSERT_EQ(write(start[1], "go", 2), 2);
  close(start[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }

  auto table = OpenTable(path);
  uint32_t count = 0;
  ASSERT_TRUE(table->RecordCount(count).ok());
  EXPECT_EQ(count, 2u * kPerProcess);
  std::set<std::string> names;
  std::string record;
  for (uint32_t n = 1; n <= count; ++n) {
    ASSERT_TRUE(table->ReadRecord(n, record).ok());
    names.insert(std::string(TrimmedText(table->fields()[0], record)));
  }
  EXPECT_EQ(names.size(), 2u * kPerProcess);
  // These are spot checks on both children: the last name of child 0 and the first name of child
  // 1.
  EXPECT_EQ(names.count("P0-299") + names.count("P1-0"), 2u);
  // The expected size is the 193-byte header, plus 600 records of 52 bytes, plus the final end
  // byte: 193 + 31200 + 1 = 31394.
  EXPECT_EQ(dbf_testing::ReadFileBytes(path).size(), 193u + 2 * kPerProcess * 52 + 1);
}

TEST_F(TableMultiprocessTest, ARecordLockHeldByOneProcessRefusesTheOther) {
  std::string path = CreateTable();
  auto table = OpenTable(path);
  uint32_t number = 0;
  ASSERT_TRUE(table->Append(number).ok());
  ASSERT_TRUE(table->Append(number).ok());
  // UnlockAll drops the locks the two appends left. After it, record 1's explicit lock is the only
  // one this process holds.
  ASSERT_TRUE(table->UnlockAll().ok());
  ASSERT_TRUE(table->LockRecord(1).ok());

  // Each call forks a child that opens the table by itself and tries one record lock. The child
  // returns the ErrorKind as an int, or 100 if the open failed.
  auto try_lock = [&](uint32_t record_number) {
    return RunInChild([&] {
      std::unique_ptr<Table> other;
      if (!Table::Open(os::Env::Default(), path, {}, other).ok()) return 100;
      return static_cast<int>(other->LockRecord(record_number).kind());
    });
  };
  EXPECT_EQ(try_lock(1), static_cast<int>(ErrorKind::kLockRefused));
  EXPECT_EQ(try_lock(2), static_cast<int>(ErrorKind::kOk));
  ASSERT_TRUE(table->UnlockRecord(1).ok());
  EXPECT_EQ(try_lock(1), static_cast<int>(ErrorKind::kOk));
  // While the parent holds the file lock, the child is refused even record 2, which the parent
  // never locked.
  ASSERT_TRUE(table->LockFile().ok());
  EXPECT_EQ(try_lock(2), static_cast<int>(ErrorKind::kLockRefused));
}

// The two refusals report different kinds. An exclusive holder yields kInUseExclusive to a shared
// open, while a shared holder yields kInUse to an exclusive open.
TEST_F(TableMultiprocessTest, ExclusiveAndSharedOpensRefuseEachOther) {
  std::string path = CreateTable();
  {
    auto exclusive = OpenTable(path, OpenMode::kExclusive);
    EXPECT_EQ(RunInChild([&] { return OpenKind(path, OpenMode::kShared); }),
              static_cast<int>(ErrorKind::kInUseExclusive));
  }
  {
    auto shared = OpenTable(path, OpenMode::kShared);
    EXPECT_EQ(RunInChild([&] { return OpenKind(path, OpenMode::kExclusive); }), static_cast<int>(ErrorKind::kInUse));
    EXPECT_EQ(RunInChild([&] { return OpenKind(path, OpenMode::kShared); }), static_cast<int>(ErrorKind::kOk));
  }
  // Both parent opens were released when their scopes ended, so an exclusive open now succeeds.
  EXPECT_EQ(RunInChild([&] { return OpenKind(path, OpenMode::kExclusive); }), static_cast<int>(ErrorKind::kOk));
}

// Builds records 1 to n, each with NAME prefix+i and memo "memo i", and deletes the even ones.
// With "R" and 5 this gives exactly the `before` rows. ASSERT here returns only from FillTable.
void FillTable(const std::string& path, const std::string& prefix, int records) {
  ASSERT_TRUE(Table::Create(os::Env::Default(), path, dbf_testing::MixedFields()).ok());
  auto table = OpenTable(path, OpenMode::kExclusive);
  uint32_t number = 0;
  for (int i = 1; i <= records; ++i) {
    ASSERT_TRUE(table->Append(number).ok());
    ASSERT_TRUE(table->WriteField(number, 0, prefix + std::to_string(i)).ok());
    ASSERT_TRUE(table->WriteMemo(number, 4, "memo " + std::to_string(i)).ok());
    if (i % 2 == 0) {
      ASSERT_TRUE(table->Delete(number).ok());
    }
  }
}

TEST_F(TableMultiprocessTest, AProcessKilledDuringARewriteLeavesTheOldTableOrTheNewOne) {
  // Rows are spelled as NamesAndMemos gives them, with a leading "*" marking a deleted record.
  const std::vector<std::string> before = {"R1:memo 1", "*R2:memo 2", "R3:memo 3", "*R4:memo 4", "R5:memo 5"};
  struct Case {
    const char* name;
    std::function<Status(os::Env* env, const std::string& path)> rewrite;
    std::vector<std::string> after;
  };
  // Each rewrite does all its file work through the env it is given, so the KillingEnv in the
  // child governs it. Pack keeps R1, R3 and R5, Zap leaves nothing, and the swap installs the
  // rebuilt N table.
  const Case cases[] = {
      {"pack",
       [](os::Env* env, const std::string& path) {
         std::unique_ptr<Table> table;
         Status status = Table::Open(env, path, {OpenMode::kExclusive, false}, table);
         return status.ok() ? table->Pack() : status;
       },
       {"R1:memo 1", "R3:memo 3", "R5:memo 5"}},
      {"zap",
       [](os::Env* env, const std::string& path) {
         std::unique_ptr<Table> table;
         Status status = Table::Open(env, path, {OpenMode::kExclusive, false}, table);
         return status.ok() ? table->Zap() : status;
       },
       {}},
      {"swap",
       [](os::Env* env, const std::string& path) { return ReplaceTable(env, path, path + ".rebuilt.dbf"); },
       {"N1:memo 1", "*N2:memo 2"}},
  };
  for (const Case& c : cases) {
    bool saw_old = false;
    bool saw_new = false;
    // kill_at rises by one per run. The loop stops at the first run whose rewrite completes and
    // returns 0.
    for (int kill_at = 1;; ++kill_at) {
      // Every kill point gets fresh files, so nothing left by one killed run affects the next.
      std::string path = folder_.File(std::string(c.name) + std::to_string(kill_at) + ".dbf");
      FillTable(path, "R", 5);
      // The rebuilt table is made for every case, though only the swap case reads it.
      FillTable(path + ".rebuilt.dbf", "N", 2);
      int result = RunInChild([&] {
        KillingEnv env(os::Env::Default(), kill_at);
        return c.rewrite(&env, path).ok() ? 0 : 1;
      });
      // The test accepts only a clean success or a SIGKILL death. A rewrite that returns an error,
      // which gives 1, fails the test.
      ASSERT_TRUE(result == 0 || result == -SIGKILL) << c.name << " kill point " << kill_at << ": " << result;

      // The parent must always be able to reopen the table, and it must find either the whole old
      // rows or the whole new ones.
      auto table = OpenTable(path);
      ASSERT_TRUE(table) << c.name << " kill point " << kill_at;
      std::vector<std::string> rows = dbf_testing::NamesAndMemos(*table);
      EXPECT_TRUE(rows == before || rows == c.after) << c.name << " kill point " << kill_at;
      saw_old = saw_old || rows == before;
      saw_new = saw_new || rows == c.after;
      if (result == 0) break;
      // This bound stops the test if the rewrite never gets past the kill points.
      ASSERT_LT(kill_at, 200) << c.name << " never finished";
    }
    // Both outcomes must appear across the kill points. The completed run supplies the new rows,
    // and an early kill must have kept the old ones.
    EXPECT_TRUE(saw_old) << c.name;
    EXPECT_TRUE(saw_new) << c.name;
  }
}

}  // namespace
}  // namespace dbf
