// The behaviour every dataset engine promises, run against a DBF table and an in-memory dataset
// holding the same records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/data/x_dataset.h"
#include "platform/kit/data/x_mem_dataset.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "support/dataset_doubles.h"
#include "support/movement_tables.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using testing_support::kMovements;
using testing_support::Movement;
using testing_support::RecordingLink;

// Fills any engine with the shared movements through its own fast append, so that both hold the
// same records.
void Fill(XDataSet& dataset) {
  // Each movement is appended in fast mode and written with FastUpdate before the next FastAddNew.
  // A deleted movement is marked only after its write, so it stays in the table and counts in
  // RecCount. ASSERT in a void helper returns only from Fill, but the failure is still recorded
  // for the test.
  for (const Movement& movement : kMovements) {
    ASSERT_TRUE(dataset.FastAddNew()) << dataset.last_error();
    dataset.FieldPut("CAJA", xbase::Value::Text(movement.caja));
    dataset.FieldPut("NOMBRE", xbase::Value::Text(movement.nombre));
    dataset.FieldPut("IMPORTE", xbase::Value::Number(movement.importe));
    ASSERT_TRUE(dataset.FastUpdate());
    if (movement.deleted) {
      ASSERT_TRUE(dataset.Delete());
    }
  }
  // Every test then starts on the first record of the order, whichever engine it runs on.
  dataset.GoTop();
}

// Creates an empty DBF with the shared field layout in the test's own temp folder, then opens it.
// EXPECT records a failure without stopping, and SetUp then asserts that the returned pointer is
// not null.
std::unique_ptr<XDataSet> MakeDbf(const testing_support::TempFolder& folder) {
  const std::string path = folder.File("movs.dbf");
  EXPECT_TRUE(dbf::Table::Create(os::Env::Default(), path, testing_support::MovementFields()).ok());
  std::unique_ptr<XDbfDataSet> dataset;
  EXPECT_TRUE(XDbfDataSet::Open(os::Env::Default(), path, {}, dataset).ok());
  // The XDbfDataSet pointer converts implicitly to the base-class unique_ptr on return.
  return dataset;
}

// Builds the same three columns by hand, named in mixed case; DescribesItsFields expects
// FieldNames to report them upper-cased. The folder goes unused because this engine keeps no file.
std::unique_ptr<XDataSet> MakeMem(const testing_support::TempFolder&) {
  auto dataset = std::make_unique<XMemDataSet>("MOVS");
  EXPECT_TRUE(dataset->AddField("Caja", 'C', 4));
  EXPECT_TRUE(dataset->AddField("Nombre", 'C', 10));
  EXPECT_TRUE(dataset->AddField("Importe", 'N', 10, 2));
  return dataset;
}

// Pairs a printable name with a factory; the name becomes the instance suffix and what PrintTo
// shows.
struct Engine {
  const char* name;
  std::function<std::unique_ptr<XDataSet>(const testing_support::TempFolder&)> make;
};

// gtest finds this PrintTo by argument-dependent lookup, so failure messages show the engine's
// name instead of raw bytes.
void PrintTo(const Engine& engine, std::ostream* out) { *out << engine.name; }

class DataSetEnginesTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Each test gets a fresh dataset in its own temp folder holding the same movements, so no test
  // sees another's edits.
  void SetUp() override {
    dataset_ = GetParam().make(folder_);
    ASSERT_NE(dataset_, nullptr);
    Fill(*dataset_);
  }
  // Collects record numbers in the current order, honouring any filter, and leaves the cursor at
  // Eof.
  std::vector<uint32_t> Walk() {
    std::vector<uint32_t> records;
    for (dataset_->GoTop(); !dataset_->Eof(); dataset_->Skip()) records.push_back(dataset_->RecNo());
    return records;
  }

  // Declared before dataset_, so it is destroyed after it and the table is closed before the
  // folder goes.
  testing_support::TempFolder folder_;
  std::unique_ptr<XDataSet> dataset_;
};

using Records = std::vector<uint32_t>;

// Lookups ignore case ("importe", "Nombre" and "nombre" all match), and positions are 1-based. An
// unknown name gives position 0, type 0 and a null field.
TEST_P(DataSetEnginesTest, DescribesItsFields) {
  XDataSet& dataset = *dataset_;
  EXPECT_EQ(dataset.FieldNames(), (std::vector<std::string>{"CAJA", "NOMBRE", "IMPORTE"}));
  EXPECT_EQ(dataset.FieldPos("importe"), 3);
  EXPECT_EQ(dataset.FieldPos("nada"), 0);
  EXPECT_EQ(dataset.FieldType("Nombre"), 'C');
  EXPECT_EQ(dataset.FieldType("nada"), 0);
  const std::vector<FieldInfo> fields = dataset.Struct();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[2].type, 'N');
  EXPECT_EQ(fields[2].len, 10u);
  EXPECT_EQ(fields[2].dec, 2u);
  XField* nombre = dataset.FieldByName("nombre");
  ASSERT_NE(nombre, nullptr);
  EXPECT_EQ(nombre->Value().text(), "PEREZ     ");  // padded to the field's width
  EXPECT_EQ(dataset.FieldByName("nada"), nullptr);
  // Six movements were appended, and the deleted ones still count.
  EXPECT_EQ(dataset.RecCount(), 6u);
}

// With no filter the walk shows all six records, deleted ones included. The filter then leaves
// records 2, 5 and 6.
TEST_P(DataSetEnginesTest, FilterDeletedSwitchAndKeyPositions) {
  XDataSet& dataset = *dataset_;
  EXPECT_EQ(Walk(), (Records{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(dataset.SetFilter("Importe >= 75 .And. !Deleted()"));
  EXPECT_EQ(Walk(), (Records{2, 5, 6}));
  EXPECT_EQ(dataset.KeyCount(), 3u);
  // KeyNo is the rank within the filtered set: record 5 is the second of {2, 5, 6}, and KeyGoto(3)
  // lands on record 6.
  dataset.GoTo(5);
  EXPECT_EQ(dataset.KeyNo(), 2u);
  ASSERT_TRUE(dataset.KeyGoto(3));
  EXPECT_EQ(dataset.RecNo(), 6u);
  // Skipping past the last filtered record sets Eof and puts RecNo at RecCount + 1, which is 7.
  // Skip(-10) from there stops on the first filtered record, 2, with Bof set.
  dataset.Skip();
  EXPECT_TRUE(dataset.Eof());
  EXPECT_EQ(dataset.RecNo(), 7u);
  dataset.Skip(-10);
  EXPECT_TRUE(dataset.Bof());
  EXPECT_EQ(dataset.RecNo(), 2u);

  // Filter(&before) installs the new text and returns the former one. The new filter matches no
  // record, so Eof and Bof are both true.
  std::string before = "Caja = 'XXXX'";
  EXPECT_EQ(dataset.Filter(&before), "Importe >= 75 .And. !Deleted()");
  EXPECT_TRUE(dataset.Eof());
  EXPECT_TRUE(dataset.Bof());
  // A refused filter returns false and leaves the current one in place, whether the text is
  // malformed or not logical.
  EXPECT_FALSE(dataset.SetFilter("Importe +"));  // malformed: the former stays
  EXPECT_FALSE(dataset.SetFilter("Importe"));    // no logical
  EXPECT_EQ(dataset.FilterText(), "Caja = 'XXXX'");
  dataset.ClearFilter();
  // Locate searches from the top and stops at record 4; Continue goes on to 5, and the next
  // Continue finds nothing.
  ASSERT_TRUE(dataset.Locate("Nombre = 'RUIZ' .Or. Importe < 20"));
  EXPECT_EQ(dataset.RecNo(), 4u);
  ASSERT_TRUE(dataset.Continue());
  EXPECT_EQ(dataset.RecNo(), 5u);
  EXPECT_FALSE(dataset.Continue());
}

TEST_P(DataSetEnginesTest, CalculatedFieldsReachFieldGetFiltersAndLocate) {
  XDataSet& dataset = *dataset_;
  ASSERT_TRUE(dataset.AddCalcField("Doble", [](XDataSet& d) {
    return xbase::Value::Number(d.FieldGet("IMPORTE").number() * 2);
  }));
  EXPECT_FALSE(dataset.AddCalcField("Caja", [](XDataSet&) { return xbase::Value::Logical(true); }));
  dataset.GoTo(2);
  // Record 2 holds IMPORTE 200, which doubles to 400.
  EXPECT_EQ(dataset.FieldGet("doble").number(), 400);
  // The getter reads the record the filter is judging, not the one stood on.
  ASSERT_TRUE(dataset.SetFilter("Doble > 200")) << dataset.last_error();
  // Doble > 200 keeps the records whose IMPORTE is above 100.
  EXPECT_EQ(Walk(), (Records{2, 5, 6}));
  // Doble = 240 means IMPORTE 120, which is record 5.
  ASSERT_TRUE(dataset.Locate("doble = 240"));
  EXPECT_EQ(dataset.RecNo(), 5u);
  ASSERT_TRUE(dataset.Edit());
  // Writing a calculated field and reading an unknown name both throw xbase::Error rather than
  // returning false.
  EXPECT_THROW(dataset.FieldPut("Doble", xbase::Value::Number(1)), xbase::Error);
  EXPECT_THROW(dataset.FieldGet("Triple"), xbase::Error);
  ASSERT_TRUE(dataset.Cancel());
  // The filter is still set, so only three rows come back, one for each of records 2, 5 and 6. Row
  // 2 is record 6: IMPORTE 300, DOBLE 600.
  const auto rows = dataset.SaveToArray({"NOMBRE", "DOBLE"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0].text(), "DIAZ      ");
  EXPECT_EQ(rows[2][1].number(), 600);
}

// While editing, FieldGet shows the buffered value before Update writes it.
TEST_P(DataSetEnginesTest, EditBufferAndUpdateRefusedAfterAMove) {
  XDataSet& dataset = *dataset_;
  dataset.GoTo(2);
  ASSERT_TRUE(dataset.Edit());
  dataset.FieldPut("IMPORTE", xbase::Value::Number(210));
  EXPECT_EQ(dataset.FieldGet("IMPORTE").number(), 210);
  ASSERT_TRUE(dataset.Update()) << dataset.last_error();
  EXPECT_EQ(dataset.FieldGet("IMPORTE").number(), 210);

  // Moving after Edit makes Update fail and end the edit. The buffered 999 is dropped, so record 2
  // keeps 210.
  ASSERT_TRUE(dataset.Edit());
  dataset.FieldPut("IMPORTE", xbase::Value::Number(999));
  dataset.Skip();
  EXPECT_FALSE(dataset.Update());
  EXPECT_EQ(dataset.last_error(), "Se ha modificado la fila en curso despu\xE9s de la edici\xF3n, 'Update' cancelado");
  EXPECT_FALSE(dataset.editing());
  dataset.GoTo(2);
  EXPECT_EQ(dataset.FieldGet("IMPORTE").number(), 210);

  // AddNew then Update appends record 7 and stays on it. Text is padded to the field's width of
  // 10.
  ASSERT_TRUE(dataset.AddNew());
  dataset.FieldPut("NOMBRE", xbase::Value::Text("NUEVO"));
  ASSERT_TRUE(dataset.Update());
  EXPECT_EQ(dataset.RecNo(), 7u);
  EXPECT_EQ(dataset.FieldGet("NOMBRE").text(), "NUEVO     ");
  // Cancel discards the buffered "OTRO".
  ASSERT_TRUE(dataset.Edit());
  dataset.FieldPut("NOMBRE", xbase::Value::Text("OTRO"));
  ASSERT_TRUE(dataset.Cancel());
  EXPECT_EQ(dataset.FieldGet("NOMBRE").text(), "NUEVO     ");

  // 1e12 cannot fit in a numeric field 10 wide with 2 decimals, and Text cannot go into a numeric
  // field.
  EXPECT_THROW(dataset.FieldPut("NOMBRE", xbase::Value::Text("X")), xbase::Error);  // no edit
  ASSERT_TRUE(dataset.Edit());
  EXPECT_THROW(dataset.FieldPut("IMPORTE", xbase::Value::Text("X")), xbase::Error);
  EXPECT_THROW(dataset.FieldPut("IMPORTE", xbase::Value::Number(1e12)), xbase::Error);
}

TEST_P(DataSetEnginesTest, VetoesChangeNothingAndEventsComeInOrder) {
  XDataSet& dataset = *dataset_;
  std::vector<std::string> heard;
  bool allow = false;
  // Each handler captures allow by reference and reads it at call time, so flipping allow changes
  // the outcome of later calls.
  auto veto = [&](const char* name) {
    return [&heard, &allow, name](XDataSet&) {
      heard.push_back(std::string("before ") + name);
      return allow;
    };
  };
  auto after = [&](const char* name) {
    return [&heard, name](XDataSet&) { heard.push_back(std::string("after ") + name); };
  };
  dataset.OnBeforeInsert = veto("insert");
  dataset.OnBeforeEdit = veto("edit");
  dataset.OnBeforePost = veto("post");
  dataset.OnBeforeDelete = veto("delete");
  dataset.OnBeforeCancel = veto("cancel");
  dataset.OnAfterInsert = after("insert");
  dataset.OnAfterEdit = after("edit");
  dataset.OnAfterPost = after("post");
  dataset.OnAfterDelete = after("delete");
  dataset.OnAfterCancel = after("cancel");
  dataset.OnBeforeScroll = [&](XDataSet&) { heard.push_back("scrolling"); };
  dataset.OnAfterScroll = after("scroll");

  // GoTo raises both scroll events. Each before-handler vetoes, so no after-handler runs and
  // nothing changes.
  dataset.GoTo(1);
  EXPECT_FALSE(dataset.AddNew());
  EXPECT_FALSE(dataset.editing());
  EXPECT_FALSE(dataset.Edit());
  EXPECT_FALSE(dataset.Delete());
  EXPECT_FALSE(dataset.Deleted());
  EXPECT_EQ(heard, (std::vector<std::string>{"scrolling", "after scroll", "before insert", "before edit",
                                             "before delete"}));
  heard.clear();
  allow = true;
  // The vetoed Update and the vetoed Cancel both leave the edit open; only "before cancel" is
  // heard, with no "after cancel".
  ASSERT_TRUE(dataset.Edit());
  dataset.FieldPut("NOMBRE", xbase::Value::Text("X"));
  allow = false;
  EXPECT_FALSE(dataset.Update());  // vetoed: the edit goes on
  EXPECT_TRUE(dataset.editing());
  EXPECT_FALSE(dataset.Cancel());
  EXPECT_TRUE(dataset.editing());
  allow = true;
  ASSERT_TRUE(dataset.Update());
  EXPECT_EQ(heard, (std::vector<std::string>{"before edit", "after edit", "before post", "before cancel",
                                             "before post", "after post"}));

  // Fast mode raises no events; filters and counts move nothing the events hear of.
  heard.clear();
  // No fast operation, KeyCount or SaveToArray adds anything to heard.
  ASSERT_TRUE(dataset.FastEdit());
  dataset.FieldPut("NOMBRE", xbase::Value::Text("Y"));
  ASSERT_TRUE(dataset.FastUpdate());
  ASSERT_TRUE(dataset.FastAddNew());
  ASSERT_TRUE(dataset.FastUpdate());
  (void)dataset.KeyCount();
  (void)dataset.SaveToArray();
  EXPECT_TRUE(heard.empty());
}

TEST_P(DataSetEnginesTest, RaisingScrollHandlerReachesTheErrorHandler) {
  XDataSet& dataset = *dataset_;
  std::vector<std::string> handled;
  // SetErrorHandler returns the former handler, which is restored before the expectations run.
  ErrorHandler previous = SetErrorHandler([&](const xbase::ErrorRef& error) { handled.push_back(error->description); });
  dataset.OnBeforeScroll = [](XDataSet&) { xbase::Raise(xbase::ErrorCode::kArgument, "antes"); };
  dataset.OnAfterScroll = [](XDataSet&) { xbase::Raise(xbase::ErrorCode::kArgument, "despues"); };
  RecordingLink grid;
  dataset.set_link(&grid);
  // An exception raised in a scroll handler goes to the handler and does not stop the move:
  // GoTo(3) and Skip each report both texts, the cursor ends on 4, and the grid still records both
  // moves.
  dataset.GoTo(3);
  dataset.Skip();
  SetErrorHandler(previous);
  EXPECT_EQ(handled, (std::vector<std::string>{"antes", "despues", "antes", "despues"}));
  EXPECT_EQ(dataset.RecNo(), 4u);
  EXPECT_EQ(grid.operations, (std::vector<int>{2, 4}));
}

TEST_P(DataSetEnginesTest, GridAndFollowersHearEveryOperation) {
  XDataSet& dataset = *dataset_;
  RecordingLink grid, edit, label;
  dataset.set_link(&grid);
  dataset.AddLink(&edit);
  dataset.AddLink(&label);
  // The duplicate AddLink is ignored, so label hears each operation only once.
  dataset.AddLink(&label);  // once only
  // A follower that leaves while it is told is not told again, and the others still are.
  edit.on_navigate = [&] { dataset.RemoveLink(&edit); };
  dataset.GoBottom();
  dataset.GoTo(2);
  EXPECT_EQ(grid.operations, (std::vector<int>{1, 2}));
  EXPECT_EQ(edit.operations, (std::vector<int>{1}));
  EXPECT_EQ(label.operations, (std::vector<int>{1, 2}));

  grid.operations.clear();
  label.operations.clear();
  ASSERT_TRUE(dataset.FastAddNew());
  ASSERT_TRUE(dataset.FastUpdate());
  ASSERT_TRUE(dataset.FastEdit());
  ASSERT_TRUE(dataset.FastUpdate());
  ASSERT_TRUE(dataset.Delete());
  (void)dataset.SaveToArray();
  EXPECT_EQ(grid.operations, (std::vector<int>{8, 10, 9}));
  // The followers hear exactly the operations the grid hears, fast ones and Delete included.
  EXPECT_EQ(label.operations, grid.operations);

  // With this switch off, followers are not told: GoTop adds nothing to label's three operations.
  dataset.set_lUpdLinked(false);
  dataset.GoTop();
  EXPECT_EQ(label.operations.size(), 3u);

  // Destroyed first, the dataset tells the followers still linked to let go of it.
  dataset_.reset();
  EXPECT_TRUE(label.gone);
  EXPECT_FALSE(edit.gone);
}

// In fast mode FieldPut writes straight to the record, without the editing state.
TEST_P(DataSetEnginesTest, FastModeWritesStraightToTheRecord) {
  XDataSet& dataset = *dataset_;
  dataset.GoTo(4);
  ASSERT_TRUE(dataset.FastEdit());
  dataset.FieldPut("IMPORTE", xbase::Value::Number(11));
  EXPECT_EQ(dataset.FieldGet("IMPORTE").number(), 11);  // no Update needed
  EXPECT_FALSE(dataset.editing());
  ASSERT_TRUE(dataset.FastUpdate());
  // The second FastUpdate fails because fast mode has already ended, and a later FieldPut throws.
  EXPECT_FALSE(dataset.FastUpdate());
  EXPECT_THROW(dataset.FieldPut("IMPORTE", xbase::Value::Number(12)), xbase::Error);
  // With no filter, row 3 is record 4.
  EXPECT_EQ(dataset.SaveToArray({"IMPORTE"})[3][0].number(), 11);

  // Away from the record it locked, fast mode refuses to write (the record read and shown is
  // another one); back on it, it writes again, until FastUpdate.
  dataset.GoTo(1);
  // Fast mode is tied to record 1. After Skip, a write throws kUnlocked, yet fast() stays true,
  // and back on record 1 writing works again.
  ASSERT_TRUE(dataset.FastEdit());
  dataset.Skip();
  try {
    dataset.FieldPut("IMPORTE", xbase::Value::Number(20));
    ADD_FAILURE() << "a fast write away from the fast record was taken";
  } catch (const xbase::Error& error) {
    EXPECT_EQ(error.object().general_code, xbase::ErrorCode::kUnlocked);
  }
  EXPECT_TRUE(dataset.fast());
  dataset.GoTo(1);
  dataset.FieldPut("IMPORTE", xbase::Value::Number(21));
  ASSERT_TRUE(dataset.FastUpdate());
  const auto importes = dataset.SaveToArray({"IMPORTE"});
  EXPECT_EQ(importes[0][0].number(), 21);
  // Record 2 still holds 200, so the refused write changed nothing.
  EXPECT_EQ(importes[1][0].number(), 200);
}

TEST_P(DataSetEnginesTest, MovesTellTheirParametersAndSkipAnswersTheRecordsMoved) {
  XDataSet& dataset = *dataset_;
  RecordingLink grid;
  dataset.set_link(&grid);
  // Each case holds a move, what it should return, the last operation the grid should record, and
  // the two values the grid should receive with it.
  struct Case {
    const char* name;
    std::function<int64_t()> move;
    int64_t moved;
    int op;
    xbase::Value param1, param2;
  };
  using xbase::Value;
  const Case cases[] = {
      {"forward", [&] { dataset.GoTop(); return dataset.Skip(2); }, 2, 4, Value::Integer(2), Value::Integer(2)},
      {"onto the end", [&] { dataset.GoTo(5); return dataset.Skip(3); }, 1, 4, Value::Integer(3), Value::Integer(1)},
      {"past the top", [&] { dataset.GoTo(2); return dataset.Skip(-4); }, -1, 4, Value::Integer(-4), Value::Integer(-1)},
      {"from the end", [&] { dataset.GoBottom(); dataset.Skip(); return dataset.Skip(-2); }, -2, 4, Value::Integer(-2),
       Value::Integer(-2)},
      // The grid's skipper never stays at the end.
      {"nSkip past the last", [&] { dataset.GoTo(5); return dataset.nSkip(3); }, 1, 4, Value::Integer(3),
       Value::Integer(1)},
      {"key position", [&] { return int64_t(dataset.KeyGoto(4)); }, 1, 3, Value::Integer(4), Value()},
      {"locate", [&] { return int64_t(dataset.Locate("Importe > 250")); }, 1, 6, Value::Text("Importe > 250"),
       Value::Logical(true)},
      {"continue", [&] { return int64_t(dataset.Continue()); }, 0, 7, Value::Logical(false), Value()},
  };
  // The cases share one cursor in sequence: continue searches on from where locate stopped, and
  // returns 0 because nothing else matches.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t moved = c.move();
    EXPECT_EQ(moved, c.moved);
    ASSERT_FALSE(grid.operations.empty());
    EXPECT_EQ(grid.operations.back(), c.op);
    EXPECT_TRUE(grid.params.back().first.Identical(c.param1)) << xbase::TextForm(grid.params.back().first);
    EXPECT_TRUE(grid.params.back().second.Identical(c.param2)) << xbase::TextForm(grid.params.back().second);
  }
  // From record 5, nSkip(3) moves one record and stays on the last one, 6, where Skip would have
  // reached Eof.
  dataset.GoTo(5);
  EXPECT_EQ(dataset.nSkip(3), 1);
  EXPECT_FALSE(dataset.Eof());
  EXPECT_EQ(dataset.RecNo(), 6u);
}

TEST_P(DataSetEnginesTest, QuietMovesAndRefusedFiltersTellNobody) {
  XDataSet& dataset = *dataset_;
  RecordingLink grid, follower;
  dataset.set_link(&grid);
  dataset.AddLink(&follower);
  int scrolls = 0;
  dataset.OnBeforeScroll = [&](XDataSet&) { ++scrolls; };
  dataset.OnAfterScroll = [&](XDataSet&) { ++scrolls; };
  // A grid steps the dataset from inside its own notification, quietly, and comes back.
  grid.on_navigate = [&] {
    // The grid's own moves happen under QuietMoves, so the early return keeps it from re-entering
    // itself.
    if (dataset.quiet()) return;
    XDataSet::QuietMoves quiet(dataset);
    const uint32_t record = dataset.RecNo();
    dataset.Skip(-1);
    dataset.GoTo(record);
  };
  // Each listener and each scroll event registers the GoTo once, and the quiet round trip leaves
  // the cursor on 4.
  dataset.GoTo(4);
  EXPECT_EQ(grid.operations, (std::vector<int>{2}));
  EXPECT_EQ(follower.operations, (std::vector<int>{2}));
  EXPECT_EQ(scrolls, 2);
  EXPECT_EQ(dataset.RecNo(), 4u);
  grid.on_navigate = nullptr;

  // A refused filter neither moves the cursor nor tells the grid.
  EXPECT_FALSE(dataset.SetFilter("IMPORTE >"));
  EXPECT_EQ(grid.operations, (std::vector<int>{2}));
  EXPECT_EQ(dataset.RecNo(), 4u);
  // The follower is unlinked before it goes out of scope, while the fixture's dataset lives on
  // until teardown.
  dataset.RemoveLink(&follower);
}

TEST_P(DataSetEnginesTest, AGridDestroyedFirstIsNeverToldAgain) {
  XDataSet& dataset = *dataset_;
  auto grid = std::make_unique<RecordingLink>();
  dataset.set_link(grid.get());
  dataset.GoTop();
  // Destroying the grid clears the dataset's link, so the next move has nothing to reach.
  grid.reset();
  EXPECT_EQ(dataset.link(), nullptr);
  dataset.GoBottom();  // would reach freed memory under the sanitizer
  RecordingLink other;
  dataset.set_link(&other);
  dataset.GoTop();
  // The new grid records only its own operation.
  EXPECT_EQ(other.operations, (std::vector<int>{0}));
}

// The lambda names each instance after its engine, giving Engines/DataSetEnginesTest.Name/Dbf and
// /Mem.
INSTANTIATE_TEST_SUITE_P(Engines, DataSetEnginesTest,
                         ::testing::Values(Engine{"Dbf", MakeDbf}, Engine{"Mem", MakeMem}),
                         [](const ::testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kit
