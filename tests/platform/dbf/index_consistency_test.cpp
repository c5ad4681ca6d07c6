// A table and its structural index never disagree: a change that fails is whole or nothing, a
// process stopped anywhere in a change leaves a mark that the next open repairs, and indexes
// written by other engines (a free list ended by 0) are taken as they are.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/indexed_table.h"
#include "platform/dbf/movements_test_table.h"
#include "support/killing_env.h"
#include "support/temp_folder.h"

namespace dbf {
namespace {

using dbf_testing::Entry;
using dbf_testing::Movement;
using dbf_testing::RecordBytes;
using testing_support::KillingEnv;
using testing_support::RunInChild;

// Enough rows for several leaves per tag, so that an append splits one.
constexpr uint32_t kRows = 120;
constexpr uint32_t kLiveRows = kRows - kRows / 5;

const TagDefinition kProductTags[] = {{"Cajas", "DtoS(Fecha)+Caja+Almacen", "!Deleted()"},
                                      {"Tipo", "Tipo", ""},
                                      {"Concepto", "Upper(Concepto)", ""}};

Status OpenIndexed(os::Env* env, const std::string& path, OpenMode mode, std::unique_ptr<IndexedTable>& table) {
  IndexedOpenOptions options;
  options.table.mode = mode;
  return IndexedTable::Open(env, path, options, table);
}

// Writes a movements table of `count` rows (every fifth deleted) with the product's tags.
void CreateIndexedTable(const std::string& path, size_t count) {
  ASSERT_TRUE(Table::Create(os::Env::Default(), path, dbf_testing::MovementFields()).ok());
  std::unique_ptr<IndexedTable> table;
  ASSERT_TRUE(OpenIndexed(os::Env::Default(), path, OpenMode::kExclusive, table).ok());
  std::vector<Movement> rows = dbf_testing::RandomMovements(count);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].deleted = i % 5 == 4;
    uint32_t number;
    ASSERT_TRUE(table->table().AppendRecord(RecordBytes(rows[i]), number).ok());
  }
  for (const TagDefinition& tag : kProductTags) ASSERT_TRUE(table->AddTag(tag).ok());
}

// Every entry a tag must hold, worked out from the records with the tag's own key source.
std::vector<Entry> ExpectedEntries(Table& table, CdxTag& tag) {
  std::vector<Entry> entries;
  uint32_t count = 0;
  EXPECT_TRUE(table.RecordCount(count).ok());
  std::string record, key;
  for (uint32_t number = 1; number <= count; ++number) {
    EXPECT_TRUE(table.ReadRecord(number, record).ok());
    bool included = false;
    EXPECT_TRUE(tag.key_source()->EvaluateRecord(number, record, key, included).ok());
    if (included) entries.emplace_back(key, number);
  }
  return dbf_testing::Sorted(entries);
}

// Reopens the table in a fresh open and checks that every tag holds exactly its records' keys.
// Answers the record count.
uint32_t ExpectInStep(const std::string& path, const std::string& trace) {
  SCOPED_TRACE(trace);
  std::unique_ptr<IndexedTable> table;
  Status status = OpenIndexed(os::Env::Default(), path, OpenMode::kShared, table);
  EXPECT_TRUE(status.ok()) << status.ToString();
  if (!status.ok() || table->index() == nullptr) return 0;
  CdxIndex& index = *table->index();
  EXPECT_EQ(index.tag_count(), 3u);
  for (size_t i = 0; i < index.tag_count(); ++i)
    EXPECT_EQ(dbf_testing::Walk(index.tag(i)), ExpectedEntries(table->table(), index.tag(i))) << index.tag(i).name();
  uint32_t count = 0;
  EXPECT_TRUE(table->table().RecordCount(count).ok());
  return count;
}

// The operations under test, each on an open of the table through `env`.
struct Operation {
  const char* name;
  OpenMode mode;
  std::function<Status(IndexedTable& table)> run;
};

Status AppendOne(IndexedTable& table) {
  const Movement row{2025, 6, 30, "07", "Z1", "E", 99.5, "nuevo", false};
  uint32_t number = 0;
  return table.table().AppendRecord(RecordBytes(row), number);
}

Status ChangeKeys(IndexedTable& table) {
  Table& dbf = table.table();
  if (Status status = dbf.LockRecord(3); !status.ok()) return status;
  if (Status status = dbf.WriteField(3, 0, "20200101"); !status.ok()) return status;
  return dbf.Delete(3);
}

const Operation kOperations[] = {
    {"append", OpenMode::kShared, AppendOne},
    {"exclusive append", OpenMode::kExclusive, AppendOne},
    {"field write and delete", OpenMode::kShared, ChangeKeys},
    {"pack", OpenMode::kExclusive, [](IndexedTable& table) { return table.table().Pack(); }},
    {"zap", OpenMode::kExclusive, [](IndexedTable& table) { return table.table().Zap(); }},
};

// Files whose chosen write (or rename) fails, once.
class FailingEnv : public os::EnvWrapper {
 public:
  explicit FailingEnv(int fail_at) : EnvWrapper(os::Env::Default()), fail_at_(fail_at) {}

  bool Fails() { return ++calls_ == fail_at_; }
  int calls() const { return calls_; }

  class File : public os::FileWrapper {
   public:
    File(std::unique_ptr<os::File> file, FailingEnv* env) : FileWrapper(std::move(file)), env_(env) {}
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      if (env_->Fails()) return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
      return FileWrapper::WriteAt(offset, data);
    }

   private:
    FailingEnv* env_;
  };

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok()) file = std::make_unique<File>(std::move(file), this);
    return status;
  }
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    if (Fails()) return os::Status::Error(os::ErrorKind::kIo, 5, to, "rename");
    return target()->RenameFile(from, to);
  }

 private:
  int fail_at_;
  int calls_ = 0;
};

class IndexConsistencyTest : public ::testing::Test {
 protected:
  // A copy of the movements table with its tags for every try.
  std::string NextTable() {
    const std::string model = folder_.File("Model.dbf");
    if (!os::Env::Default()->FileExists(model)) CreateIndexedTable(model, kRows);
    const std::string path = folder_.File("T" + std::to_string(++tables_) + ".dbf");
    std::filesystem::copy_file(model, path);
    std::filesystem::copy_file(Table::IndexPathFor(model), Table::IndexPathFor(path));
    return path;
  }

  testing_support::TempFolder folder_;
  int tables_ = 0;
};

TEST_F(IndexConsistencyTest, AFreeListEndedByZeroIsEmpty) {
  const std::string path = folder_.File("Movs.dbf");
  CreateIndexedTable(path, 0);
  {
    std::fstream cdx(Table::IndexPathFor(path), std::ios::in | std::ios::out | std::ios::binary);
    cdx.seekp(4);
    cdx.write("\0\0\0\0", 4);
  }
  std::unique_ptr<IndexedTable> table;
  ASSERT_TRUE(OpenIndexed(os::Env::Default(), path, OpenMode::kShared, table).ok());
  // Enough appends to split leaves, which takes pages off the free list.
  for (int i = 0; i < 200; ++i) {
    Status status = AppendOne(*table);
    ASSERT_TRUE(status.ok()) << i << ": " << status.ToString();
    ASSERT_TRUE(table->table().UnlockAll().ok());
  }
  table.reset();
  EXPECT_EQ(ExpectInStep(path, "free list 0"), 200u);
}

TEST_F(IndexConsistencyTest, AFailedChangeLeavesTableAndTagsAsTheyWere) {
  for (const Operation& operation : kOperations) {
    for (int fail_at = 1;; ++fail_at) {
      const std::string trace = std::string(operation.name) + ", write " + std::to_string(fail_at) + " fails";
      const std::string path = NextTable();
      FailingEnv env(fail_at);
      Status status;
      {
        std::unique_ptr<IndexedTable> table;
        ASSERT_TRUE(OpenIndexed(&env, path, operation.mode, table).ok()) << trace;
        status = operation.run(*table);
        // A failed append keeps no lock.
        if (!status.ok() && std::string(operation.name).find("append") != std::string::npos) {
          EXPECT_TRUE(table->table().locked_records().empty()) << trace;
        }
      }
      const uint32_t count = ExpectInStep(path, trace);
      if (std::string(operation.name).find("append") != std::string::npos) {
        EXPECT_EQ(count, status.ok() ? kRows + 1 : kRows) << trace << ": " << status.ToString();
      } else if (!status.ok() && operation.mode == OpenMode::kExclusive) {
        EXPECT_EQ(count, kRows) << trace << ": " << status.ToString();
      }
      if (env.calls() < fail_at) break;
      ASSERT_LT(fail_at, 400) << trace;
    }
  }
}

// Every fifth stop point (every one with FONDO_FULL_CRASH_SWEEP=1 in the environment, a run of
// some 30 s kept out of the ordinary test run).
int CrashPointStride() {
  const char* full = std::getenv("FONDO_FULL_CRASH_SWEEP");
  return full != nullptr && std::string(full) == "1" ? 1 : 5;
}

TEST_F(IndexConsistencyTest, AProcessStoppedAtAnyWriteLeavesTagsInStepAfterTheNextOpen) {
  const int stride = CrashPointStride();
  for (const Operation& operation : kOperations) {
    for (int kill_at = 1;; kill_at += stride) {
      const std::string trace = std::string(operation.name) + ", stopped at step " + std::to_string(kill_at);
      const std::string path = NextTable();
      const int result = RunInChild([&] {
        KillingEnv env(os::Env::Default(), kill_at);
        std::unique_ptr<IndexedTable> table;
        if (!OpenIndexed(&env, path, operation.mode, table).ok()) return 2;
        return operation.run(*table).ok() ? 0 : 1;
      });
      ASSERT_TRUE(result == 0 || result == -SIGKILL) << trace << ": " << result;
      const uint32_t count = ExpectInStep(path, trace);
      EXPECT_GE(count, std::string(operation.name) == "zap" ? 0u : kLiveRows) << trace;
      if (result == 0) break;
      ASSERT_LT(kill_at, 400) << operation.name << " never finished";
    }
  }
}

}  // namespace
}  // namespace dbf
