// A table and its structural index never disagree: a change that fails is whole or nothing, a
// process stopped anywhere in a change leaves a mark that the next open repairs, and indexes
// written by other engines (a free list ended by 0) are taken as they are.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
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

// Where the pages of a .cdx file are, read from its bytes alone as another engine would read them:
// the trees' pages (the file header, the tag directory, each tag's header and tree) and the free
// list's. Answers what is wrong: a page used twice, or both used and free.
std::vector<std::string> PagesInTwoPlaces(const std::string& cdx_path) {
  std::ifstream in(cdx_path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](uint64_t at) {
    return at + 2 <= bytes.size() ? uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 : 0u;
  };
  auto u32 = [&](uint64_t at) { return at + 4 <= bytes.size() ? u16(at) | u16(at + 2) << 16 : 0xFFFFFFFFu; };
  auto be32 = [&](uint64_t at) {
    uint32_t value = 0;
    for (uint64_t i = 0; i < 4 && at + i < bytes.size(); ++i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
  };
  std::vector<std::string> problems;
  std::map<uint32_t, std::string> used;
  auto use = [&](uint32_t page, const std::string& what) {
    if (page % 512 != 0 || uint64_t(page) + 512 > bytes.size()) {
      problems.push_back(what + " at " + std::to_string(page) + " is not a page of the file");
      return false;
    }
    auto [at, added] = used.emplace(page, what);
    if (!added) problems.push_back("page " + std::to_string(page) + " is " + at->second + " and " + what);
    return added;
  };
  // A tree from its header: its pages, and the record numbers of its leaves.
  auto walk = [&](uint32_t header, const std::string& name, std::vector<uint32_t>* records) {
    const uint32_t key_length = u16(header + 12);
    std::vector<uint32_t> pending = {u32(header)};
    while (!pending.empty()) {
      const uint32_t node = pending.back();
      pending.pop_back();
      if (!use(node, name + " node")) continue;
      const uint32_t count = u16(node + 2);
      if ((u16(node) & 2) == 0) {
        for (uint32_t i = 0; i < count && 12 + (i + 1) * (key_length + 8) <= 512; ++i) {
          pending.push_back(be32(node + 12 + i * (key_length + 8) + key_length + 4));
        }
      } else if (records != nullptr) {
        const uint32_t mask = u32(node + 14);
        const uint32_t entry_bytes = uint8_t(bytes[node + 23]);
        for (uint32_t i = 0; i < count && 24 + (i + 1) * entry_bytes <= 512; ++i) {
          uint64_t value = 0;
          for (uint32_t b = entry_bytes; b-- > 0;) value = value << 8 | uint8_t(bytes[node + 24 + i * entry_bytes + b]);
          records->push_back(uint32_t(value) & mask);
        }
      }
    }
  };
  if (bytes.size() < 1024) return {"the file is shorter than its header"};
  use(0, "the file header");
  use(512, "the file header");
  std::vector<uint32_t> tag_headers;
  walk(0, "directory", &tag_headers);
  for (uint32_t header : tag_headers) {
    const std::string name = "tag at " + std::to_string(header);
    if (use(header, name + " header") && use(header + 512, name + " header")) walk(header, name, nullptr);
  }
  std::set<uint32_t> free;
  for (uint32_t page = u32(4); page != 0xFFFFFFFFu && page != 0; page = u32(page)) {
    if (!free.insert(page).second) {
      problems.push_back("the free list holds page " + std::to_string(page) + " twice");
      break;
    }
    if (auto at = used.find(page); at != used.end()) {
      problems.push_back("page " + std::to_string(page) + " is free and " + at->second);
    }
  }
  return problems;
}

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
      // As another engine finds it, before our next open repairs anything.
      EXPECT_EQ(PagesInTwoPlaces(Table::IndexPathFor(path)), std::vector<std::string>{}) << trace;
      const uint32_t count = ExpectInStep(path, trace);
      EXPECT_GE(count, std::string(operation.name) == "zap" ? 0u : kLiveRows) << trace;
      if (result == 0) break;
      ASSERT_LT(kill_at, 400) << operation.name << " never finished";
    }
  }
}

// Runs a check of the index file before each write to it: what a process stopped right there
// leaves on disk (every write before it is in the file, none after).
class CheckBeforeIndexWritesEnv : public os::EnvWrapper {
 public:
  explicit CheckBeforeIndexWritesEnv(std::function<void()> check)
      : EnvWrapper(os::Env::Default()), check_(std::move(check)) {}

  class File : public os::FileWrapper {
   public:
    File(std::unique_ptr<os::File> file, CheckBeforeIndexWritesEnv* env) : FileWrapper(std::move(file)), env_(env) {}
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      if (path().ends_with(".cdx")) {
        ++env_->writes_;
        env_->check_();
      }
      return FileWrapper::WriteAt(offset, data);
    }

   private:
    CheckBeforeIndexWritesEnv* env_;
  };

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok()) file = std::make_unique<File>(std::move(file), this);
    return status;
  }
  int writes() const { return writes_; }

 private:
  std::function<void()> check_;
  int writes_ = 0;
};

// The number of pages on an index file's free list.
size_t FreeListLength(const std::string& cdx_path) {
  std::ifstream in(cdx_path, std::ios::binary);
  auto u32_at = [&](uint32_t offset) {
    unsigned char bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    in.clear();
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  };
  size_t length = 0;
  for (uint32_t page = u32_at(4); page != 0xFFFFFFFFu && page != 0 && length < 100000; page = u32_at(page)) ++length;
  return length;
}

// Appends and key changes that split and empty leaves, taking pages off the free list and giving
// them back, stopped before any write to the index: the index file as it lies on disk, before any
// open repairs it, has no page in two places. Another engine, which knows nothing of our change
// mark, would otherwise hand out a page a tree still uses.
TEST_F(IndexConsistencyTest, ChangesStoppedAtAnyIndexWriteLeaveNoPageInTwoPlaces) {
  constexpr int kChanges = 130;
  for (OpenMode mode : {OpenMode::kShared, OpenMode::kExclusive}) {
    SCOPED_TRACE(mode == OpenMode::kShared ? "shared" : "exclusive");
    const std::string path = NextTable();
    const std::string cdx_path = Table::IndexPathFor(path);
    {
      // Each tag built again: the old trees' pages go to the free list.
      std::unique_ptr<IndexedTable> table;
      ASSERT_TRUE(OpenIndexed(os::Env::Default(), path, OpenMode::kExclusive, table).ok());
      for (const TagDefinition& tag : kProductTags) ASSERT_TRUE(table->AddTag(tag).ok());
    }
    const size_t first_free = FreeListLength(cdx_path);
    ASSERT_GT(first_free, 0u);
    size_t fewest_free = first_free;
    int stopped_at = 0;
    CheckBeforeIndexWritesEnv env([&] {
      ++stopped_at;
      fewest_free = std::min(fewest_free, FreeListLength(cdx_path));
      const std::vector<std::string> problems = PagesInTwoPlaces(cdx_path);
      EXPECT_TRUE(problems.empty()) << "stopped before index write " << stopped_at << ": " << problems.front();
    });
    std::unique_ptr<IndexedTable> table;
    ASSERT_TRUE(OpenIndexed(&env, path, mode, table).ok());
    Table& dbf = table->table();
    for (int i = 0; i < kChanges; ++i) {
      ASSERT_TRUE(AppendOne(*table).ok()) << i;
      const uint32_t moved = 1 + uint32_t(i * 37) % kRows;
      ASSERT_TRUE(dbf.LockRecord(moved).ok());
      ASSERT_TRUE(dbf.WriteField(moved, 0, i % 2 ? "20200101" : "20301231").ok()) << i;
      ASSERT_TRUE(dbf.UnlockAll().ok());
    }
    table.reset();
    EXPECT_LT(fewest_free, first_free) << "no page left the free list";
    EXPECT_EQ(PagesInTwoPlaces(cdx_path), std::vector<std::string>{});
    EXPECT_EQ(ExpectInStep(path, "after the changes"), kRows + kChanges);
  }
}


// Appends to a table of a few thousand rows, whose trees have interior levels full enough to split:
// the index file as it lies on disk, read raw before any open of ours, never names a page from two
// places, wherever the process stops. Every write to the index is checked in this process (each
// is a point where the file can be left); a sample of the stop points, and those where interior
// pages split, is run for real in a killed child.
TEST_F(IndexConsistencyTest, AppendsStoppedAnywhereLeaveNoPageLinkedTwice) {
  constexpr size_t kLargeRows = 3000;
  constexpr int kAppends = 40;
  const std::string model = folder_.File("Large.dbf");
  CreateIndexedTable(model, kLargeRows);
  auto copy = [&](const std::string& name) {
    const std::string path = folder_.File(name);
    std::filesystem::copy_file(model, path);
    std::filesystem::copy_file(Table::IndexPathFor(model), Table::IndexPathFor(path));
    return path;
  };
  const std::vector<Movement> rows = dbf_testing::RandomMovements(kLargeRows + kAppends);
  auto append_all = [&](os::Env* env, const std::string& path) {
    std::unique_ptr<IndexedTable> table;
    if (!OpenIndexed(env, path, OpenMode::kShared, table).ok()) return 2;
    for (int i = 0; i < kAppends; ++i) {
      uint32_t number = 0;
      if (!table->table().AppendRecord(RecordBytes(rows[kLargeRows + size_t(i)]), number).ok()) return 1;
      if (!table->table().UnlockAll().ok()) return 1;
    }
    return 0;
  };

  {
    const std::string path = copy("Checked.dbf");
    const std::string cdx_path = Table::IndexPathFor(path);
    int checked = 0;
    std::vector<int> linked_twice;
    CheckBeforeIndexWritesEnv env([&] {
      ++checked;
      if (!PagesInTwoPlaces(cdx_path).empty()) linked_twice.push_back(checked);
    });
    ASSERT_EQ(append_all(&env, path), 0);
    EXPECT_EQ(linked_twice, std::vector<int>{}) << "index writes";
    EXPECT_EQ(PagesInTwoPlaces(cdx_path), std::vector<std::string>{});
    EXPECT_EQ(ExpectInStep(path, "after the appends"), kLargeRows + kAppends);
  }

  KillingEnv recorder(os::Env::Default(), 0);
  ASSERT_EQ(append_all(&recorder, copy("Recorded.dbf")), 0);
  // Step 518 stops the appends between the split of an interior page and the write of the level
  // above it.
  std::set<int> stops = {518};
  for (int kill_at = 1; kill_at <= recorder.steps(); kill_at += 8 * CrashPointStride()) stops.insert(kill_at);
  ASSERT_LT(518, recorder.steps());
  std::vector<int> stopped_with_damage;
  for (const int kill_at : stops) {
    const std::string path = copy("K" + std::to_string(kill_at) + ".dbf");
    const int result = RunInChild([&] {
      KillingEnv env(os::Env::Default(), kill_at);
      return append_all(&env, path);
    });
    ASSERT_EQ(result, -SIGKILL) << kill_at;
    if (!PagesInTwoPlaces(Table::IndexPathFor(path)).empty()) stopped_with_damage.push_back(kill_at);
  }
  EXPECT_EQ(stopped_with_damage, std::vector<int>{});
}

}  // namespace
}  // namespace dbf
