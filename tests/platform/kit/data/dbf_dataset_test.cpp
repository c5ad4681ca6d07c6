#include "platform/kit/data/dbf_dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/table_test_support.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/xbase/error.h"
#include "support/dataset_doubles.h"
#include "support/movement_tables.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using testing_support::CountingWaiter;
using testing_support::RecordingLink;

class XDbfDataSetTest : public ::testing::Test {
 protected:
  // The shared movements with a memo field. In the order of tag CAJA (Caja+Nombre): 3 2 5 4 1 6.
  void SetUp() override {
    testing_support::MovementTableOptions options;
    options.memo = true;
    options.tags = {{"CAJA", "Caja+Nombre", "", false, false},
                    {"IMPORTE", "Importe", "", false, false},
                    {"VIVOS", "Nombre", "!Deleted()", false, false}};
    ASSERT_NO_FATAL_FAILURE(testing_support::MakeMovementTable(path_, options));
  }

  std::unique_ptr<XDbfDataSet> Open(DbfDataSetOptions options = {}) {
    options.waiter = &waiter_;
    std::unique_ptr<XDbfDataSet> dataset;
    dbf::Status status = XDbfDataSet::Open(os::Env::Default(), path_, options, dataset);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return dataset;
  }

  static std::vector<uint32_t> Walk(XDbfDataSet& dataset) {
    std::vector<uint32_t> records;
    for (dataset.GoTop(); !dataset.Eof(); dataset.Skip()) records.push_back(dataset.RecNo());
    return records;
  }
  static std::vector<uint32_t> WalkBack(XDbfDataSet& dataset) {
    std::vector<uint32_t> records;
    for (dataset.GoBottom(); !dataset.Eof(); dataset.Skip(-1)) {
      records.push_back(dataset.RecNo());
      if (dataset.Bof()) break;
    }
    // Skip(-1) from the first stays on it with Bof(): the first was read twice.
    if (records.size() >= 2 && records[records.size() - 1] == records[records.size() - 2]) records.pop_back();
    return records;
  }

  testing_support::TempFolder folder_;
  std::string path_ = folder_.File("movs.dbf");
  CountingWaiter waiter_;
};

using Records = std::vector<uint32_t>;

TEST_F(XDbfDataSetTest, OrderScopeFilterAndDeletedSwitchTogether) {
  auto dataset = Open();
  ASSERT_NE(dataset, nullptr);
  // A new dataset is in the order of the first tag created.
  EXPECT_EQ(dataset->OrdName(), "CAJA");
  EXPECT_EQ(Walk(*dataset), (Records{3, 2, 5, 4, 1, 6}));
  EXPECT_EQ(WalkBack(*dataset), (Records{6, 1, 4, 5, 2, 3}));

  dataset->SetScope(xbase::Value::Text("0001"));
  EXPECT_EQ(Walk(*dataset), (Records{3, 2, 5}));
  EXPECT_EQ(dataset->KeyCount(), 3u);
  ASSERT_TRUE(dataset->SetFilter("Importe >= 75"));
  EXPECT_EQ(Walk(*dataset), (Records{3, 2, 5}));
  dataset->SetHideDeleted(true);
  EXPECT_EQ(Walk(*dataset), (Records{2, 5}));
  EXPECT_EQ(WalkBack(*dataset), (Records{5, 2}));

  // The ends: past the last stands at the end, back past the first stays on it with Bof().
  dataset->GoBottom();
  EXPECT_EQ(dataset->KeyNo(), 2u);  // RUIZ is the second record shown (GARCIA is deleted)
  dataset->Skip();
  EXPECT_TRUE(dataset->Eof());
  EXPECT_EQ(dataset->RecNo(), 7u);
  dataset->Skip(-1);
  EXPECT_EQ(dataset->RecNo(), 5u);
  dataset->Skip(-5);
  EXPECT_TRUE(dataset->Bof());
  EXPECT_EQ(dataset->RecNo(), 2u);

  // Natural order keeps the filter; the scope belongs to the tag.
  EXPECT_EQ(dataset->OrdSetFocus(""), "CAJA");
  EXPECT_EQ(Walk(*dataset), (Records{2, 5, 6}));
  const std::string none;
  EXPECT_EQ(dataset->Filter(&none), "Importe >= 75");
  EXPECT_EQ(Walk(*dataset), (Records{1, 2, 4, 5, 6}));
  EXPECT_EQ(dataset->OrdSetFocus(2), "");
  EXPECT_EQ(Walk(*dataset), (Records{4, 1, 5, 2, 6}));

  // Nothing visible: both ends at once.
  ASSERT_TRUE(dataset->SetFilter("Importe > 1000"));
  EXPECT_TRUE(dataset->Eof());
  EXPECT_TRUE(dataset->Bof());
}

TEST_F(XDbfDataSetTest, ExclusiveOpenKeepsOthersOut) {
  DbfDataSetOptions exclusive;
  exclusive.shared = false;
  auto dataset = Open(exclusive);
  ASSERT_NE(dataset, nullptr);
  std::unique_ptr<XDbfDataSet> second;
  EXPECT_EQ(XDbfDataSet::Open(os::Env::Default(), path_, {}, second).kind(), dbf::ErrorKind::kInUseExclusive);
  EXPECT_EQ(second, nullptr);
  // No lock is needed to write an exclusive table.
  ASSERT_TRUE(dataset->Edit());
  dataset->FieldPut("IMPORTE", xbase::Value::Number(1));
  EXPECT_TRUE(dataset->Update()) << dataset->last_error();
}

TEST_F(XDbfDataSetTest, GoToReachesRecordsOutsideScopeAndFilter) {
  auto dataset = Open();
  dataset->SetScope(xbase::Value::Text("0001"));
  ASSERT_TRUE(dataset->SetFilter("Importe > 100"));
  dataset->GoTo(6);
  EXPECT_FALSE(dataset->Eof());
  EXPECT_EQ(dataset->FieldGet("NOMBRE").text(), "DIAZ      ");
  // Moves go on from its place in the order: record 6 (caja 0003) lies after the scope.
  dataset->Skip();
  EXPECT_TRUE(dataset->Eof());
  dataset->GoTo(6);
  dataset->Skip(-1);
  EXPECT_EQ(dataset->RecNo(), 5u);
  dataset->GoTo(99);
  EXPECT_TRUE(dataset->Eof());

  // A record the tag leaves out by its condition: from it, moves start at the ends.
  dataset->ClearFilter();
  dataset->OrdSetFocus("vivos");
  EXPECT_EQ(Walk(*dataset), (Records{4, 6, 2, 1, 5}));
  dataset->GoTo(3);
  EXPECT_EQ(dataset->RecNo(), 3u);
  EXPECT_TRUE(dataset->Deleted());
  dataset->Skip();
  EXPECT_EQ(dataset->RecNo(), 4u);
  dataset->GoTo(3);
  dataset->Skip(-1);
  EXPECT_EQ(dataset->RecNo(), 5u);
}

TEST_F(XDbfDataSetTest, BadFilterOrTagKeepsWhatWasInForce) {
  auto dataset = Open();
  ASSERT_TRUE(dataset->SetFilter("Importe > 100"));
  for (const char* bad : {"Importe >", "Caja + 1", "Importe", "NoSuchField = 1", "FErase('x') = 0"}) {
    EXPECT_FALSE(dataset->SetFilter(bad)) << bad;
    EXPECT_FALSE(dataset->last_error().empty()) << bad;
  }
  EXPECT_EQ(Walk(*dataset), (Records{2, 5, 6}));
  EXPECT_EQ(dataset->OrdSetFocus("NOSUCH"), "CAJA");
  EXPECT_EQ(dataset->OrdName(), "");
  EXPECT_EQ(Walk(*dataset), (Records{2, 5, 6}));
  EXPECT_FALSE(dataset->Seek(xbase::Value::Text("0001")));  // natural order has no keys
}

TEST_F(XDbfDataSetTest, SeekFoundAndNotFound) {
  struct Case {
    const char* order;
    bool hide_deleted;
    xbase::Value value;
    bool soft;
    bool last;
    bool found;
    uint32_t record;  // where it stands after; 7 is the end; the seek starts on record 4
  };
  const Case cases[] = {
      {"CAJA", false, xbase::Value::Text("0001L"), false, false, true, 2},
      {"CAJA", false, xbase::Value::Text("0001RUIZ"), false, false, true, 5},
      {"CAJA", false, xbase::Value::Text("0001"), false, false, true, 3},
      {"CAJA", false, xbase::Value::Text("0001"), false, true, true, 5},
      {"CAJA", true, xbase::Value::Text("0001"), false, false, true, 2},
      {"CAJA", true, xbase::Value::Text("0001G"), false, false, false, 4},
      {"CAJA", false, xbase::Value::Text("0004"), false, false, false, 4},
      {"CAJA", false, xbase::Value::Text("0001M"), true, false, false, 5},
      {"CAJA", false, xbase::Value::Text("0009"), true, false, false, 7},
      {"CAJA", false, xbase::Value::Text("0002"), true, true, true, 1},
      {"IMPORTE", false, xbase::Value::Number(120), false, false, true, 5},
      {"IMPORTE", false, xbase::Value::Number(100), true, false, false, 5},
      {"IMPORTE", false, xbase::Value::Number(101), false, false, false, 4},
  };
  auto dataset = Open();
  for (const Case& c : cases) {
    std::string name = std::string(c.order) + " " + (c.value.is_text() ? c.value.text() : "number") +
                       (c.soft ? " soft" : "") + (c.last ? " last" : "") + (c.hide_deleted ? " hiding" : "");
    dataset->OrdSetFocus(c.order);
    dataset->SetHideDeleted(c.hide_deleted);
    dataset->GoTo(4);
    EXPECT_EQ(dataset->Seek(c.value, c.soft, c.last), c.found) << name;
    EXPECT_EQ(dataset->RecNo(), c.record) << name;
    // The next move goes on from where the dataset stands: after record 4 comes 1 in both orders.
    if (c.record == 4) {
      dataset->Skip();
      EXPECT_EQ(dataset->RecNo(), 1u) << name;
    }
  }
  EXPECT_THROW(dataset->Seek(xbase::Value::Text("12")), xbase::Error);  // IMPORTE is numeric
}

TEST_F(XDbfDataSetTest, UpdateWritesThroughAndTheIndexFollows) {
  auto dataset = Open();
  auto other = Open();
  ASSERT_TRUE(dataset->Seek(xbase::Value::Text("0001LOPEZ")));
  ASSERT_TRUE(dataset->Edit());
  dataset->FieldPut("nombre", xbase::Value::Text("ZAPATA"));
  dataset->FieldPut("IMPORTE", xbase::Value::Number(999.5, 2));
  dataset->FieldPut("NOTA", xbase::Value::Text("pagado en efectivo"));
  EXPECT_EQ(dataset->FieldGet("NOMBRE").text(), "ZAPATA    ");
  ASSERT_TRUE(dataset->Update()) << dataset->last_error();
  EXPECT_EQ(dataset->RecNo(), 2u);
  EXPECT_EQ(Walk(*dataset), (Records{3, 5, 2, 4, 1, 6}));

  // Another open of the table finds it by its new key, with every field written.
  ASSERT_TRUE(other->Seek(xbase::Value::Text("0001ZAPATA")));
  EXPECT_EQ(other->RecNo(), 2u);
  EXPECT_EQ(other->FieldGet("IMPORTE").number(), 999.5);
  EXPECT_EQ(other->FieldGet("NOTA").text(), "pagado en efectivo");
  EXPECT_EQ(other->FieldGet("CAJA").text(), "0001");
  EXPECT_FALSE(other->Seek(xbase::Value::Text("0001LOPEZ")));

  // A new record enters every tag, filled in one append (nobody ever reads it blank); blank
  // fields stay blank.
  struct Changes final : dbf::RecordObserver {
    os::Status RecordChanged(uint32_t, std::string_view before, std::string_view after) override {
      seen.push_back((before.empty() ? "new " : "changed ") + std::string(after.substr(5, 5)));
      return os::Status::Ok();
    }
    std::vector<std::string> seen;
  } changes;
  dataset->indexed_table().table().AddObserver(&changes);
  ASSERT_TRUE(dataset->AddNew());
  dataset->FieldPut("CAJA", xbase::Value::Text("0000"));
  dataset->FieldPut("NOMBRE", xbase::Value::Text("NUEVO"));
  ASSERT_TRUE(dataset->Update()) << dataset->last_error();
  dataset->indexed_table().table().RemoveObserver(&changes);
  EXPECT_EQ(changes.seen, (std::vector<std::string>{"new NUEVO"}));
  EXPECT_EQ(dataset->RecNo(), 7u);
  EXPECT_EQ(dataset->RecCount(), 7u);
  EXPECT_EQ(Walk(*dataset), (Records{7, 3, 5, 2, 4, 1, 6}));
  other->OrdSetFocus("IMPORTE");
  ASSERT_TRUE(other->Seek(xbase::Value::Number(0)));
  EXPECT_EQ(other->RecNo(), 7u);
  EXPECT_EQ(other->FieldGet("NOTA").text(), "");
  // The record's lock was released: another open may lock it.
  EXPECT_TRUE(other->RecLock(7));
  EXPECT_TRUE(other->Unlock());

  // An independent reader sees the same records.
  dataset.reset();
  other.reset();
  int exit_code = 0;
  std::string read = dbf_testing::RunPython(folder_.path().string(),
                                            "import dbf\n"
                                            "t = dbf.Table('" + path_ + "')\n"
                                            "t.open()\n"
                                            "print(len(t), t[1].nombre.strip(), t[1].importe, t[1].nota.strip(),"
                                            " t[6].caja, t[6].nombre.strip())\n",
                                            exit_code);
  EXPECT_EQ(exit_code, 0) << read;
  EXPECT_EQ(read, "7 ZAPATA 999.5 pagado en efectivo 0000 NUEVO\n");
}

TEST_F(XDbfDataSetTest, UpdateAfterMovingAwayIsRefused) {
  auto dataset = Open();
  dataset->GoTop();
  ASSERT_TRUE(dataset->Edit());
  dataset->FieldPut("NOMBRE", xbase::Value::Text("OTRO"));
  dataset->Skip();
  EXPECT_FALSE(dataset->Update());
  EXPECT_EQ(dataset->last_error(), "Se ha modificado la fila en curso despu\xE9s de la edici\xF3n, 'Update' cancelado");
  EXPECT_FALSE(dataset->editing());
  dataset->GoTo(3);
  EXPECT_EQ(dataset->FieldGet("NOMBRE").text(), "GARCIA    ");
}

TEST_F(XDbfDataSetTest, FieldAccessErrorsRaise) {
  auto dataset = Open();
  EXPECT_THROW(dataset->FieldGet("NOSUCH"), xbase::Error);
  EXPECT_THROW(dataset->FieldPut("NOMBRE", xbase::Value::Text("X")), xbase::Error);  // not editing
  ASSERT_TRUE(dataset->Edit());
  struct Case {
    const char* field;
    xbase::Value value;
    xbase::ErrorCode code;
  };
  const Case cases[] = {
      {"NOSUCH", xbase::Value::Text("X"), xbase::ErrorCode::kNoVariable},
      {"IMPORTE", xbase::Value::Text("12"), xbase::ErrorCode::kDataType},
      {"NOMBRE", xbase::Value::Number(1), xbase::ErrorCode::kDataType},
      {"IMPORTE", xbase::Value::Number(123456789), xbase::ErrorCode::kDataWidth},
  };
  for (const Case& c : cases) {
    try {
      dataset->FieldPut(c.field, c.value);
      ADD_FAILURE() << c.field << " accepted";
    } catch (const xbase::Error& error) {
      EXPECT_EQ(error.object().general_code, c.code) << c.field;
    }
  }
  dataset->Cancel();
}

TEST_F(XDbfDataSetTest, RetryGivesUpWhenTheTimeOutRunsOut) {
  DbfDataSetOptions options;
  options.timeout_seconds = 2;
  auto dataset = Open(options);
  auto holder = Open();
  ASSERT_TRUE(holder->RecLock(2));
  dataset->GoTo(2);
  ASSERT_TRUE(dataset->Edit());
  dataset->FieldPut("NOMBRE", xbase::Value::Text("BLOQUEADO"));
  EXPECT_FALSE(dataset->Update());
  // Two seconds, taken half a second per failed try.
  EXPECT_EQ(waiter_.waited_ms, 2000);
  EXPECT_FALSE(dataset->editing());
  holder->GoTo(2);
  EXPECT_EQ(holder->FieldGet("NOMBRE").text(), "LOPEZ     ");

  // FilLock with its own time-out; a record lock elsewhere keeps the file from being locked.
  waiter_.waited_ms = 0;
  EXPECT_FALSE(dataset->FilLock(5));
  EXPECT_EQ(waiter_.waited_ms, 5000);
  ASSERT_TRUE(holder->Unlock());
  EXPECT_TRUE(dataset->FilLock(5));
}

TEST_F(XDbfDataSetTest, TimeOutZeroTriesUntilTheLockComes) {
  // Tries come every half second; the append alert waits for the first second to pass, so that
  // ordinary contention between stations shows nothing.
  struct Case {
    int waits_before_unlock;
    size_t alerts;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{5, 3}}) {
    SCOPED_TRACE(c.waits_before_unlock);
    auto dataset = Open();  // time-out 0
    auto holder = Open();
    ASSERT_TRUE(holder->FilLock());
    waiter_.waits = 0;
    waiter_.on_wait = [&](int waits) {
      if (waits == c.waits_before_unlock) {
        EXPECT_TRUE(holder->Unlock());
      }
    };
    std::vector<std::string> alerts;
    dataset->set_append_alert([&](const std::string& text, const std::string& title) {
      alerts.push_back(title + ": " + text);
    });
    const uint32_t before = dataset->RecCount();
    ASSERT_TRUE(dataset->AddNew());
    dataset->FieldPut("NOMBRE", xbase::Value::Text("ESPERA"));
    ASSERT_TRUE(dataset->Update()) << dataset->last_error();
    EXPECT_EQ(waiter_.waits, c.waits_before_unlock);
    ASSERT_EQ(alerts.size(), c.alerts);
    if (!alerts.empty()) {
      EXPECT_EQ(alerts[0],
                "Error en creaci\xF3n de nuevo registro en alias MOVS: No se pudo crear un nuevo registro, el programa "
                "no parar\xE1 hasta conseguir su realizaci\xF3n");
    }
    EXPECT_EQ(dataset->RecCount(), before + 1);
    EXPECT_EQ(dataset->FieldGet("NOMBRE").text(), "ESPERA    ");
    waiter_.on_wait = nullptr;
  }
}

TEST_F(XDbfDataSetTest, KeyPositionsCountWhatNavigationShows) {
  auto dataset = Open();
  // By IMPORTE without a filter the tag answers: 4 1 3 5 2 6.
  dataset->OrdSetFocus("IMPORTE");
  ASSERT_TRUE(dataset->KeyGoto(2));
  EXPECT_EQ(dataset->RecNo(), 1u);
  EXPECT_EQ(dataset->KeyNo(), 2u);
  EXPECT_EQ(dataset->KeyCount(), 6u);

  // By CAJA, Importe >= 75 shows 3 2 5 6; hiding deleted records, 2 5 6.
  dataset->OrdSetFocus("CAJA");
  ASSERT_TRUE(dataset->SetFilter("Importe >= 75"));
  EXPECT_EQ(dataset->KeyCount(), 4u);
  ASSERT_TRUE(dataset->KeyGoto(3));
  EXPECT_EQ(dataset->RecNo(), 5u);
  EXPECT_EQ(dataset->KeyNo(), 3u);
  EXPECT_FALSE(dataset->KeyGoto(5));
  EXPECT_FALSE(dataset->KeyGoto(0));
  EXPECT_EQ(dataset->RecNo(), 5u);
  dataset->SetHideDeleted(true);
  EXPECT_EQ(dataset->KeyCount(), 3u);
  EXPECT_EQ(dataset->KeyNo(), 2u);
  // The cursor walked to count; moving on starts from the current record all the same.
  dataset->Skip();
  EXPECT_EQ(dataset->RecNo(), 6u);
  dataset->GoTo(4);  // filtered out: no place
  EXPECT_EQ(dataset->KeyNo(), 0u);

  dataset->OrdSetFocus("");
  EXPECT_EQ(dataset->KeyCount(), 3u);
  ASSERT_TRUE(dataset->KeyGoto(2));
  EXPECT_EQ(dataset->RecNo(), 5u);
  dataset->ClearFilter();
  dataset->SetHideDeleted(false);
  ASSERT_TRUE(dataset->KeyGoto(4));
  EXPECT_EQ(dataset->RecNo(), 4u);
  EXPECT_FALSE(dataset->KeyGoto(7));
}

TEST_F(XDbfDataSetTest, LocateAndContinueInTheCurrentOrder) {
  auto dataset = Open();
  ASSERT_TRUE(dataset->Locate("Importe > 60"));
  Records found = {dataset->RecNo()};
  while (dataset->Continue()) found.push_back(dataset->RecNo());
  EXPECT_EQ(found, (Records{3, 2, 5, 6}));
  EXPECT_TRUE(dataset->Eof());

  // Within the scope and the deleted switch; nothing found stands at the end.
  dataset->SetScope(xbase::Value::Text("0001"));
  dataset->SetHideDeleted(true);
  ASSERT_TRUE(dataset->Locate("\"O'B]\" $ Nombre .Or. Importe < 100 .Or. Nombre = 'RUIZ'"));
  EXPECT_EQ(dataset->RecNo(), 5u);
  EXPECT_FALSE(dataset->Locate("Caja = '0002'"));
  EXPECT_TRUE(dataset->Eof());

  // A condition that does not compile or gives no logical moves nothing.
  dataset->GoTop();
  for (const char* bad : {"Importe >", "Importe", "NoSuchField = 1"}) {
    EXPECT_FALSE(dataset->Locate(bad)) << bad;
    EXPECT_FALSE(dataset->last_error().empty()) << bad;
    EXPECT_EQ(dataset->RecNo(), 2u) << bad;
  }
  EXPECT_FALSE(Open()->Continue());
}

TEST_F(XDbfDataSetTest, DeleteAndRecallReleaseTheLocksTheyTake) {
  auto dataset = Open();
  DbfDataSetOptions quick;
  quick.timeout_seconds = 1;
  auto other = Open(quick);
  auto deleted_on_disk = [&](uint32_t record_number) {
    auto reader = Open();
    reader->GoTo(record_number);
    return reader->Deleted();
  };

  dataset->GoTo(2);
  ASSERT_TRUE(dataset->Delete()) << dataset->last_error();
  EXPECT_TRUE(dataset->Deleted());
  EXPECT_TRUE(deleted_on_disk(2));
  ASSERT_TRUE(other->RecLock(2));  // released by Delete
  EXPECT_EQ(waiter_.waits, 0);

  // Locked elsewhere: Recall gives up after the time-out and the record stays deleted.
  DbfDataSetOptions slow;
  slow.timeout_seconds = 1;
  auto blocked = Open(slow);
  blocked->GoTo(2);
  EXPECT_FALSE(blocked->Recall());
  EXPECT_TRUE(deleted_on_disk(2));
  ASSERT_TRUE(other->Unlock());

  waiter_.waits = 0;
  EXPECT_TRUE(dataset->Recall());
  EXPECT_FALSE(deleted_on_disk(2));
  ASSERT_TRUE(other->RecLock(2));  // released by Recall, so no station waits on it
  EXPECT_EQ(waiter_.waits, 0);
  ASSERT_TRUE(other->Unlock());
  EXPECT_FALSE(dataset->Recall());  // nothing deleted here

  // With top, the top scope is lifted: GARCIA (3, 0001) is recalled from a scope on 0002,
  // and the dataset comes back to where it stood, scope in place.
  dataset->SetHideDeleted(true);
  dataset->SetScope(xbase::Value::Text("0002"));
  ASSERT_EQ(dataset->RecNo(), 4u);
  EXPECT_TRUE(dataset->Recall(true));
  EXPECT_FALSE(deleted_on_disk(3));
  EXPECT_EQ(dataset->RecNo(), 4u);
  EXPECT_EQ(Walk(*dataset), (Records{4, 1}));

  // Deleting elsewhere under a lock held here fails after the time-out, nothing written.
  ASSERT_TRUE(dataset->RecLock(4));
  other->GoTo(4);
  EXPECT_FALSE(other->Delete());
  EXPECT_FALSE(deleted_on_disk(4));
}

TEST_F(XDbfDataSetTest, LinkedControlHearsOneCodePerOperation) {
  auto dataset = Open();
  RecordingLink link;
  dataset->set_link(&link);
  const std::vector<std::pair<std::function<void()>, int>> cases = {
      {[&] { dataset->GoTop(); }, 0},
      {[&] { dataset->GoBottom(); }, 1},
      {[&] { dataset->GoTo(2); }, 2},
      {[&] { EXPECT_TRUE(dataset->KeyGoto(2)); }, 3},
      {[&] { dataset->Skip(-10); }, 4},  // runs off the top: still only the skip
      {[&] { EXPECT_TRUE(dataset->Seek(xbase::Value::Text("0002"))); }, 5},
      {[&] { EXPECT_TRUE(dataset->Locate("Importe > 60")); }, 6},
      {[&] { EXPECT_TRUE(dataset->Continue()); }, 7},
      {[&] {
         ASSERT_TRUE(dataset->AddNew());
         EXPECT_TRUE(dataset->Update());
       },
       8},
      {[&] { EXPECT_TRUE(dataset->Delete()); }, 9},
      {[&] {
         ASSERT_TRUE(dataset->Edit());
         EXPECT_TRUE(dataset->Update());
       },
       10},
      {[&] { EXPECT_TRUE(dataset->Recall()); }, 11},
      {[&] { EXPECT_TRUE(dataset->SetFilter("Importe > 0")); }, 13},  // goes to the top as well
      {[&] { dataset->SetScope(xbase::Value::Text("0001")); }, 13},
      {[&] { dataset->OrdSetFocus("IMPORTE"); }, 13},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    link.operations.clear();
    cases[i].first();
    EXPECT_EQ(link.operations, std::vector<int>{cases[i].second}) << "case " << i;
  }

  // Nothing moved, nothing told; nothing told either while linked updates are off.
  link.operations.clear();
  EXPECT_FALSE(dataset->KeyGoto(99));
  EXPECT_FALSE(dataset->Locate("Importe >"));
  dataset->set_lUpdLinked(false);
  dataset->GoTop();
  dataset->Skip();
  EXPECT_TRUE(link.operations.empty());
}

TEST(RetryLockTest, OnlyRefusalsAreRetried) {
  CountingWaiter waiter;
  int tries = 0;
  dbf::Status status = RetryLock(
      [&] {
        ++tries;
        return dbf::Status::Error(dbf::ErrorKind::kReadOnly, "t.dbf", "read-only");
      },
      5, waiter);
  EXPECT_EQ(status.kind(), dbf::ErrorKind::kReadOnly);
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(waiter.waits, 0);
}

// A waiter whose waits are given up at their second pause (as a user's "Cancelar" would), and
// which records the subjects it was asked to wait for.
class GivingUpWaiter final : public LockWaiter {
 public:
  void Wait(std::chrono::milliseconds) override {}
  std::unique_ptr<LockWait> Begin(const LockSubject& subject) override {
    subjects.push_back(subject);
    struct GivesUp final : LockWait {
      int pauses = 0;
      bool Pause(std::chrono::milliseconds) override { return ++pauses < 2; }
    };
    return std::make_unique<GivesUp>();
  }
  std::vector<LockSubject> subjects;
};

TEST(RetryLockTest, AWaitIsGivenUpOnlyWhereNothingIsWrittenYet) {
  const struct {
    bool may_give_up;
    dbf::ErrorKind answer;
    int tries;
  } cases[] = {
      {true, dbf::ErrorKind::kGivenUp, 2},  // given up at the second pause: no third try
      {false, dbf::ErrorKind::kOk, 5},      // goes on until the lock is had
  };
  for (const auto& c : cases) {
    GivingUpWaiter waiter;
    int tries = 0;
    LockSubject subject;
    subject.kind = LockSubject::Kind::kTable;
    subject.table = "CONCEPTO";
    subject.may_give_up = c.may_give_up;
    const dbf::Status status = RetryLock(
        [&] {
          return ++tries < 5 ? dbf::Status::Error(dbf::ErrorKind::kLockRefused, "t.dbf", "held") : dbf::Status::Ok();
        },
        0, waiter, subject);
    EXPECT_EQ(status.kind(), c.answer) << c.may_give_up;
    EXPECT_EQ(tries, c.tries) << c.may_give_up;
    // One wait for the whole retry, told it has no end.
    ASSERT_EQ(waiter.subjects.size(), 1u);
    EXPECT_TRUE(waiter.subjects[0].for_ever);
    EXPECT_EQ(waiter.subjects[0].table, "CONCEPTO");
  }
}

}  // namespace
}  // namespace kit
