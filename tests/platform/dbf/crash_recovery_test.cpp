// What a table and its index look like after an operation was cut short: a repaired index holds
// no page that nothing reaches, an exclusive open clears the files left beside the table, and a
// pack or zap has its index's change mark and its renames on the disk before it answers.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf/indexed_table.h"
#include "platform/dbf/movements_test_table.h"
#include "platform/os/path.h"
#include "support/killing_env.h"
#include "support/temp_folder.h"
#include "table_test_support.h"

namespace dbf {
namespace {

using dbf_testing::Movement;
using dbf_testing::RecordBytes;
using testing_support::RunInChild;

const TagDefinition kRecoveryTags[] = {{"Fecha", "DtoS(Fecha)", "!Deleted()"},
                                       {"Cajas", "DtoS(Fecha)+Caja+Almacen", "!Deleted()"},
                                       {"Tipo", "Tipo", ""}};

Status OpenMovements(os::Env* env, const std::string& path, OpenMode mode, std::unique_ptr<IndexedTable>& table) {
  IndexedOpenOptions options;
  options.table.mode = mode;
  return IndexedTable::Open(env, path, options, table);
}

// Appends `count` movements (every fifth deleted) through an open that keeps the tags right.
void AppendMovements(IndexedTable& table, size_t count) {
  std::vector<Movement> rows = dbf_testing::RandomMovements(count);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].deleted = i % 5 == 4;
    uint32_t number;
    ASSERT_TRUE(table.table().AppendRecord(RecordBytes(rows[i]), number).ok());
  }
}

void CreateMovements(const std::string& path, size_t count) {
  ASSERT_TRUE(Table::Create(os::Env::Default(), path, dbf_testing::MovementFields()).ok());
  std::unique_ptr<IndexedTable> table;
  ASSERT_TRUE(OpenMovements(os::Env::Default(), path, OpenMode::kExclusive, table).ok());
  AppendMovements(*table, count);
  for (const TagDefinition& tag : kRecoveryTags) ASSERT_TRUE(table->AddTag(tag).ok());
}

uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

// The size of an index built afresh over the records of the table at `path`, tag by tag.
uint64_t FreshIndexSize(const std::string& path, const std::string& copy) {
  std::filesystem::copy_file(path, copy);
  std::unique_ptr<IndexedTable> table;
  IndexedOpenOptions options;
  options.table.mode = OpenMode::kExclusive;
  options.production_index = false;
  EXPECT_TRUE(IndexedTable::Open(os::Env::Default(), copy, options, table).ok());
  for (const TagDefinition& tag : kRecoveryTags) EXPECT_TRUE(table->AddTag(tag).ok());
  table.reset();
  return FileSize(Table::IndexPathFor(copy));
}

// Opens the table (which repairs its index), checks that every tag holds its records' keys and
// that the index is no larger than a fresh build with a page per tag to spare.
void ExpectRepairedCompactly(const std::string& path, const std::string& fresh_copy) {
  {
    std::unique_ptr<IndexedTable> table;
    Status status = OpenMovements(os::Env::Default(), path, OpenMode::kShared, table);
    ASSERT_TRUE(status.ok()) << status.ToString();
    ASSERT_NE(table->index(), nullptr);
    ASSERT_TRUE(table->index()->CheckCutShort().ok());
    uint32_t count = 0;
    ASSERT_TRUE(table->table().RecordCount(count).ok());
    std::string record, key;
    for (size_t i = 0; i < table->index()->tag_count(); ++i) {
      CdxTag& tag = table->index()->tag(i);
      std::vector<dbf_testing::Entry> expected;
      for (uint32_t number = 1; number <= count; ++number) {
        ASSERT_TRUE(table->table().ReadRecord(number, record).ok());
        bool included = false;
        ASSERT_TRUE(tag.key_source()->EvaluateRecord(number, record, key, included).ok());
        if (included) expected.emplace_back(key, number);
      }
      EXPECT_EQ(dbf_testing::Walk(tag), dbf_testing::Sorted(expected)) << tag.name();
    }
  }
  const uint64_t repaired = FileSize(Table::IndexPathFor(path));
  const uint64_t fresh = FreshIndexSize(path, fresh_copy);
  EXPECT_LE(repaired, fresh + std::size(kRecoveryTags) * 512) << "repaired " << repaired << ", fresh " << fresh;
}

class CrashRecoveryTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_;
};

TEST_F(CrashRecoveryTest, AnIndexRepairedAfterAnAppendCutShortKeepsNoOrphanPages) {
  const std::string path = folder_.File("Movs.dbf");
  CreateMovements(path, 2000);
  // 3,000 appends through an exclusive open, which keeps the change mark until it closes; the
  // process ends without closing.
  ASSERT_EQ(RunInChild([&] {
              std::unique_ptr<IndexedTable> table;
              if (!OpenMovements(os::Env::Default(), path, OpenMode::kExclusive, table).ok()) return 2;
              AppendMovements(*table, 3000);
              kill(getpid(), SIGKILL);
              return 3;
            }),
            -SIGKILL);
  ExpectRepairedCompactly(path, folder_.File("Fresh.dbf"));
}

// Stops its process right after the table file was renamed into place.
class StopAfterRenameEnv : public os::EnvWrapper {
 public:
  using os::EnvWrapper::EnvWrapper;
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    os::Status status = EnvWrapper::RenameFile(from, to);
    if (os::ExtensionOf(to) == ".dbf") kill(getpid(), SIGKILL);
    return status;
  }
};

TEST_F(CrashRecoveryTest, AnIndexRepairedAfterAPackCutShortKeepsNoOrphanPages) {
  const std::string path = folder_.File("Movs.dbf");
  CreateMovements(path, 20000);
  // Stopped with the new trees in use beside the old ones, before the old ones went back.
  ASSERT_EQ(RunInChild([&] {
              StopAfterRenameEnv env(os::Env::Default());
              std::unique_ptr<IndexedTable> table;
              if (!OpenMovements(&env, path, OpenMode::kExclusive, table).ok()) return 2;
              return table->table().Pack().ok() ? 0 : 1;
            }),
            -SIGKILL);
  ExpectRepairedCompactly(path, folder_.File("Fresh.dbf"));
}

TEST_F(CrashRecoveryTest, AnExclusiveOpenRemovesWhatACutShortOperationLeftBesideTheTable) {
  const std::string path = folder_.File("Movs.dbf");
  CreateMovements(path, 10);
  CreateMovements(folder_.File("Otra.dbf"), 10);
  // Pack and zap write "<table>.tmp" and "<memo>.tmp", a swap both, a reindex "<index>.tmp".
  const std::vector<std::string> leftovers = {"Movs.dbf.tmp", "MOVS.FPT.tmp", "Movs.cdx.tmp"};
  const std::vector<std::string> kept = {"Otra.dbf.tmp", "Movs.dbf.bak", "Movs.tmp"};
  for (const std::string& name : leftovers) dbf_testing::WriteFileBytes(folder_.File(name), "x");
  for (const std::string& name : kept) dbf_testing::WriteFileBytes(folder_.File(name), "x");
  {
    auto shared = dbf_testing::OpenTable(path, OpenMode::kShared);
    for (const std::string& name : leftovers) EXPECT_TRUE(std::filesystem::exists(folder_.File(name))) << name;
  }
  auto exclusive = dbf_testing::OpenTable(path, OpenMode::kExclusive);
  for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(folder_.File(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(folder_.File(name))) << name;
}

// Records the syncs and renames the operation makes, in order.
class SyncLogEnv : public os::EnvWrapper {
 public:
  using os::EnvWrapper::EnvWrapper;
  std::vector<std::string> log;

  class LoggedFile : public os::FileWrapper {
   public:
    LoggedFile(std::unique_ptr<os::File> file, SyncLogEnv* env) : FileWrapper(std::move(file)), env_(env) {}
    os::Status Sync() override {
      env_->log.push_back("sync " + os::FileNameOf(path()));
      return FileWrapper::Sync();
    }

   private:
    SyncLogEnv* env_;
  };

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = EnvWrapper::OpenFile(path, options, file);
    if (status.ok()) file = std::make_unique<LoggedFile>(std::move(file), this);
    return status;
  }
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    log.push_back("rename " + os::FileNameOf(to));
    return EnvWrapper::RenameFile(from, to);
  }
  os::Status SyncFolder(const std::string& path) override {
    log.push_back("sync folder");
    return EnvWrapper::SyncFolder(path);
  }

  size_t Find(const std::string& entry) const {
    return size_t(std::find(log.begin(), log.end(), entry) - log.begin());
  }
};

TEST_F(CrashRecoveryTest, PackAndZapPutTheIndexAndTheRenamedTableOnTheDiskBeforeAnswering) {
  for (const char* operation : {"pack", "zap"}) {
    SCOPED_TRACE(operation);
    const std::string path = folder_.File(std::string(operation) + ".dbf");
    CreateMovements(path, 50);
    SyncLogEnv env(os::Env::Default());
    std::unique_ptr<IndexedTable> table;
    ASSERT_TRUE(OpenMovements(&env, path, OpenMode::kExclusive, table).ok());
    ASSERT_TRUE((std::string(operation) == "pack" ? table->table().Pack() : table->table().Zap()).ok());
    const std::string table_name = os::FileNameOf(path);
    const size_t index_synced = env.Find("sync " + os::FileNameOf(Table::IndexPathFor(path)));
    const size_t table_synced = env.Find("sync " + table_name + ".tmp");
    const size_t renamed = env.Find("rename " + table_name);
    ASSERT_LT(renamed, env.log.size());
    // The index with its change mark, then the new table, then its rename, then the folder.
    EXPECT_LT(index_synced, renamed);
    EXPECT_LT(table_synced, renamed);
    ASSERT_LT(renamed + 1, env.log.size());
    EXPECT_EQ(env.log[renamed + 1], "sync folder");
  }
}

}  // namespace
}  // namespace dbf
