// Key counts and positions under a filter, with the count and ranks a dataset keeps between
// calls: they must answer what a walk shows, and follow every change another station makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/data/dbf_dataset.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "support/killing_env.h"
#include "support/movement_tables.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

// 1,500 movements: enough for several kept ranks (one every 256 entries of the order).
std::vector<testing_support::ExtraMovement> ManyMovements() {
  std::vector<testing_support::ExtraMovement> movements;
  for (int i = 0; i < 1500; ++i) {
    testing_support::ExtraMovement movement;
    movement.caja = std::string("000") + char('1' + i % 7);
    movement.nombre = "N" + std::to_string((i * 7919) % 1500);
    movement.importe = (i * 37) % 1000;
    movement.deleted = i % 11 == 0;
    movements.push_back(movement);
  }
  return movements;
}

// Stands for a file system whose time stamps are whole seconds (some network shares): every
// time of a file's stamp is rounded down to its second.
class WholeSecondStampsEnv final : public os::EnvWrapper {
 public:
  WholeSecondStampsEnv() : EnvWrapper(os::Env::Default()) {}
  os::Status GetFileStamp(const std::string& path, os::FileStamp& stamp) override {
    os::Status status = EnvWrapper::GetFileStamp(path, stamp);
    stamp.modified_ns -= stamp.modified_ns % kNsPerSecond;
    stamp.status_changed_ns -= stamp.status_changed_ns % kNsPerSecond;
    return status;
  }
  static constexpr int64_t kNsPerSecond = 1'000'000'000;
};

// Sets a file's times back to the start of `second`, as such a file system would have kept them.
bool SetTimesTo(const std::string& path, time_t second) {
  const timespec times[2] = {{second, 0}, {second, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

class DataSetPositionsTest : public ::testing::Test {
 protected:
  void MakeTable(std::vector<dbf::TagDefinition> tags, bool memo = false) {
    testing_support::MovementTableOptions options;
    options.memo = memo;
    options.records = 0;
    options.extra = ManyMovements();
    options.tags = std::move(tags);
    ASSERT_NO_FATAL_FAILURE(testing_support::MakeMovementTable(path_, options));
  }

  std::unique_ptr<XDbfDataSet> Open(bool shared = true, os::Env* env = os::Env::Default()) {
    DbfDataSetOptions options;
    options.shared = shared;
    std::unique_ptr<XDbfDataSet> dataset;
    dbf::Status status = XDbfDataSet::Open(env, path_, options, dataset);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return dataset;
  }

  static std::vector<uint32_t> Walk(XDbfDataSet& dataset) {
    std::vector<uint32_t> records;
    for (dataset.GoTop(); !dataset.Eof(); dataset.Skip()) records.push_back(dataset.RecNo());
    return records;
  }

  testing_support::TempFolder folder_;
  std::string path_ = folder_.File("movs.dbf");
};

// KeyCount, KeyGoto and KeyNo against a plain walk, for orders, scopes, filters and the deleted
// switch, asked twice (the second time from what the first kept) and in both open modes.
TEST_F(DataSetPositionsTest, PositionsAgreeWithAWalk) {
  ASSERT_NO_FATAL_FAILURE(MakeTable({{"CAJA", "Caja+Nombre", "", false, false},
                                     {"IMPORTE", "Importe", "", true, false},
                                     {"VIVOS", "Nombre", "!Deleted()", false, false}}));
  struct Case {
    const char* order;
    std::optional<std::string> scope;
    const char* filter;
    bool hide_deleted;
  };
  const Case cases[] = {
      {"CAJA", std::nullopt, "Importe > 300", false},
      {"CAJA", "0003", "Importe > 300 .AND. Upper(Left(Nombre, 2)) == 'N1'", true},
      {"IMPORTE", std::nullopt, "Caja $ '0002 0005'", true},
      {"VIVOS", std::nullopt, "Importe < 500", false},
      {"", std::nullopt, "Importe >= 900", true},
      {"CAJA", std::nullopt, "", true},
      // A filter that reads more than the record is judged afresh every time.
      {"CAJA", std::nullopt, "Importe > 300 .AND. Date() > CtoD('')", false},
  };
  for (bool shared : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.order) + " / " + c.filter + (shared ? " shared" : " exclusive"));
      auto dataset = Open(shared);
      ASSERT_NE(dataset, nullptr);
      dataset->OrdSetFocus(std::string_view(c.order));
      if (c.scope) dataset->SetScope(xbase::Value::Text(*c.scope));
      dataset->SetHideDeleted(c.hide_deleted);
      ASSERT_TRUE(dataset->SetFilter(c.filter));
      const std::vector<uint32_t> walk = Walk(*dataset);
      ASSERT_GT(walk.size(), 20u);
      for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(dataset->KeyCount(), walk.size());
        for (size_t place : {size_t{1}, size_t{2}, walk.size() / 3, walk.size() / 2 + 1, walk.size() - 1, walk.size()}) {
          ASSERT_TRUE(dataset->KeyGoto(place)) << place;
          EXPECT_EQ(dataset->RecNo(), walk[place - 1]) << place;
          EXPECT_EQ(dataset->KeyNo(), place) << place;
        }
        EXPECT_FALSE(dataset->KeyGoto(walk.size() + 1));
        dataset->GoBottom();
        EXPECT_EQ(dataset->KeyNo(), walk.size());
      }
    }
  }
}

// Another station's append, delete and edit of a field no key holds: the count and the place
// at the bottom follow at once.
TEST_F(DataSetPositionsTest, KeptCountFollowsAnotherStationsWrites) {
  ASSERT_NO_FATAL_FAILURE(MakeTable({{"CAJA", "Caja+Nombre", "", false, false}}));
  auto mine = Open();
  auto other = Open();
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(other, nullptr);
  mine->SetHideDeleted(true);
  ASSERT_TRUE(mine->SetFilter("Importe > 900"));
  const uint64_t count = mine->KeyCount();
  const std::vector<uint32_t> walk = Walk(*mine);
  ASSERT_EQ(count, walk.size());
  ASSERT_GT(count, 0u);
  mine->GoBottom();
  ASSERT_EQ(mine->KeyNo(), count);
  auto expect_count = [&](uint64_t expected) {
    EXPECT_EQ(mine->KeyCount(), expected);
    mine->GoBottom();
    EXPECT_EQ(mine->KeyNo(), expected);
    EXPECT_EQ(Walk(*mine).size(), expected);
  };

  ASSERT_TRUE(other->AddNew());
  other->FieldPut("CAJA", xbase::Value::Text("0009"));
  other->FieldPut("IMPORTE", xbase::Value::Number(950, 2));
  ASSERT_TRUE(other->Update());
  expect_count(count + 1);

  other->GoTo(walk.front());
  ASSERT_TRUE(other->Delete());
  expect_count(count);

  // Importe is in no key: only the record-write counter tells of it.
  other->GoTo(2);
  ASSERT_LE(other->FieldGet("IMPORTE").number(), 900);
  ASSERT_FALSE(other->Deleted());
  ASSERT_TRUE(other->Edit(true));
  other->FieldPut("IMPORTE", xbase::Value::Number(999, 2));
  ASSERT_TRUE(other->Update());
  expect_count(count + 1);
}

// Another engine, which moves none of our index counters, writes a field no key holds and deletes
// a record under a tag without a condition, from another process: the open dataset's count and
// places are then those of a fresh open.
TEST_F(DataSetPositionsTest, KeptCountFollowsAnotherEnginesWrites) {
  ASSERT_NO_FATAL_FAILURE(MakeTable({{"CAJA", "Caja+Nombre", "", false, false}}));
  auto mine = Open();
  ASSERT_NE(mine, nullptr);
  mine->SetHideDeleted(true);
  ASSERT_TRUE(mine->SetFilter("Importe > 900"));
  const std::vector<uint32_t> walk = Walk(*mine);
  ASSERT_EQ(mine->KeyCount(), walk.size());
  mine->GoBottom();
  ASSERT_EQ(mine->KeyNo(), walk.size());
  const uint32_t dropped = walk.front();
  std::vector<uint32_t> raised;
  for (uint32_t number = 1; raised.size() < 2; ++number) {
    mine->GoTo(number);
    if (!mine->Deleted() && mine->FieldGet("IMPORTE").number() <= 900) raised.push_back(number);
  }

  const int result = testing_support::RunInChild([&] {
    std::unique_ptr<dbf::Table> table;
    if (!dbf::Table::Open(os::Env::Default(), path_, {dbf::OpenMode::kShared, false}, table).ok()) return 1;
    for (uint32_t number : raised) {
      if (!table->LockRecord(number).ok() || !table->WriteField(number, 2, "    999.00").ok()) return 2;
    }
    return table->LockRecord(dropped).ok() && table->Delete(dropped).ok() ? 0 : 3;
  });
  ASSERT_EQ(result, 0);

  auto fresh = Open();
  ASSERT_NE(fresh, nullptr);
  fresh->SetHideDeleted(true);
  ASSERT_TRUE(fresh->SetFilter("Importe > 900"));
  const uint64_t count = fresh->KeyCount();
  ASSERT_EQ(count, walk.size() + 1);
  EXPECT_EQ(mine->KeyCount(), count);
  for (uint32_t number : {raised[0], raised[1], walk.back()}) {
    mine->GoTo(number);
    fresh->GoTo(number);
    EXPECT_EQ(mine->KeyNo(), fresh->KeyNo()) << number;
  }
  mine->GoBottom();
  EXPECT_EQ(mine->KeyNo(), count);
  ASSERT_TRUE(mine->KeyGoto(count / 2));
  ASSERT_TRUE(fresh->KeyGoto(count / 2));
  EXPECT_EQ(mine->RecNo(), fresh->RecNo());
}

// Another engine writes a field no key holds twice within one second and rewrites a memo where
// it stands, on a file system that keeps whole seconds (the times set back to the same second):
// after each change the open dataset's count and places are those of a fresh open, every time.
TEST_F(DataSetPositionsTest, KeptCountFollowsChangesWithinOneSecond) {
  ASSERT_NO_FATAL_FAILURE(MakeTable({{"CAJA", "Caja+Nombre", "", false, false}}, /*memo=*/true));
  {
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), path_, {dbf::OpenMode::kExclusive, false}, table).ok());
    uint32_t count = 0;
    ASSERT_TRUE(table->RecordCount(count).ok());
    for (uint32_t number = 1; number <= count; ++number)
      ASSERT_TRUE(table->WriteMemo(number, 3, number % 3 == 0 ? "DEBIDO" : "PAGADO").ok());
  }
  const std::string memo_path = dbf::Table::MemoPathFor(path_);
  const char* const kFilter = "Importe > 900 .OR. 'PAGADO' $ Nota";
  WholeSecondStampsEnv whole_seconds;
  auto open_filtered = [&](os::Env* env) {
    auto dataset = Open(true, env);
    if (dataset != nullptr) {
      dataset->SetHideDeleted(true);
      EXPECT_TRUE(dataset->SetFilter(kFilter));
    }
    return dataset;
  };
  auto mine = open_filtered(&whole_seconds);
  ASSERT_NE(mine, nullptr);

  // Each change takes one record out of the filter: an amount above 900 beside a debt set to
  // 5, or a paid note under 901 rewritten, in place, as a debt.
  std::vector<uint32_t> amounts, notes;
  for (uint32_t number = 1; number <= mine->RecCount(); ++number) {
    mine->GoTo(number);
    if (mine->Deleted()) continue;
    const bool paid = mine->FieldGet("NOTA").text() == "PAGADO";
    const bool above = mine->FieldGet("IMPORTE").number() > 900;
    if (above && !paid) amounts.push_back(number);
    if (!above && paid) notes.push_back(number);
  }
  constexpr int kTrials = 3;
  ASSERT_GE(amounts.size(), size_t{2 * kTrials});
  ASSERT_GE(notes.size(), size_t{kTrials});

  auto expect_as_fresh = [&](const std::string& step) {
    SCOPED_TRACE(step);
    auto fresh = open_filtered(os::Env::Default());
    ASSERT_NE(fresh, nullptr);
    const std::vector<uint32_t> walk = Walk(*fresh);
    EXPECT_EQ(mine->KeyCount(), walk.size());
    for (uint32_t number : {amounts.back(), notes.back(), walk[walk.size() / 2], walk.back()}) {
      mine->GoTo(number);
      fresh->GoTo(number);
      EXPECT_EQ(mine->KeyNo(), fresh->KeyNo()) << number;
    }
    for (size_t place : {walk.size() / 3, walk.size() - 1}) {
      ASSERT_TRUE(mine->KeyGoto(place)) << place;
      EXPECT_EQ(mine->RecNo(), walk[place - 1]) << place;
    }
  };
  expect_as_fresh("before");

  // Another engine's writes, which move none of our counters; each sets the file's times back
  // to `second`.
  auto lower_amount = [&](uint32_t number, time_t second) {
    return testing_support::RunInChild([&] {
      std::unique_ptr<dbf::Table> table;
      if (!dbf::Table::Open(os::Env::Default(), path_, {dbf::OpenMode::kShared, false}, table).ok()) return 1;
      if (!table->LockRecord(number).ok() || !table->WriteField(number, 2, "      5.00").ok()) return 2;
      table.reset();
      return SetTimesTo(path_, second) ? 0 : 3;
    });
  };
  auto rewrite_note = [&](uint32_t number, time_t second) {
    std::unique_ptr<dbf::Table> table;
    std::string record;
    uint32_t block = 0;
    if (!dbf::Table::Open(os::Env::Default(), path_, {dbf::OpenMode::kShared, false}, table).ok() ||
        !table->ReadRecord(number, record).ok() || !dbf::ReadMemoBlock(table->fields()[3], record, block).ok())
      return -1;
    return testing_support::RunInChild([&] {
      const int memo = ::open(memo_path.c_str(), O_RDWR);
      unsigned char header[8];
      if (memo < 0 || ::pread(memo, header, sizeof header, 0) != ssize_t(sizeof header)) return 1;
      // The text after the block's type and length (big-endian), in blocks of header bytes 6-7.
      const off_t at = off_t(block) * ((header[6] << 8) | header[7]) + 8;
      if (::pwrite(memo, "DEBIDO", 6, at) != 6 || ::close(memo) != 0) return 2;
      return SetTimesTo(memo_path, second) ? 0 : 3;
    });
  };

  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const time_t second = std::time(nullptr);
    ASSERT_EQ(lower_amount(amounts[2 * trial], second), 0);
    expect_as_fresh("first amount");
    ASSERT_EQ(lower_amount(amounts[2 * trial + 1], second), 0);
    expect_as_fresh("second amount in the same second");
    ASSERT_EQ(rewrite_note(notes[trial], second), 0);
    expect_as_fresh("note rewritten in place");
  }
}

// An exclusive open's own writes drop what it kept.
TEST_F(DataSetPositionsTest, KeptCountFollowsOwnWrites) {
  ASSERT_NO_FATAL_FAILURE(MakeTable({{"CAJA", "Caja+Nombre", "", false, false}}));
  auto dataset = Open(false);
  ASSERT_NE(dataset, nullptr);
  dataset->SetHideDeleted(true);
  ASSERT_TRUE(dataset->SetFilter("Importe > 900"));
  const uint64_t count = dataset->KeyCount();
  ASSERT_TRUE(dataset->KeyGoto(count));
  ASSERT_TRUE(dataset->Delete());
  EXPECT_EQ(dataset->KeyCount(), count - 1);
  ASSERT_TRUE(dataset->KeyGoto(1));
  ASSERT_TRUE(dataset->Edit());
  dataset->FieldPut("IMPORTE", xbase::Value::Number(5, 2));
  ASSERT_TRUE(dataset->Update());
  EXPECT_EQ(dataset->KeyCount(), count - 2);
  dataset->GoBottom();
  EXPECT_EQ(dataset->KeyNo(), count - 2);
}

}  // namespace
}  // namespace kit
