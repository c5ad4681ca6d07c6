// XDbfDataSet: fast mode between two handles, tags and index files, maintenance, relations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table_test_support.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/kit/data/dbf_dataset.h"
#include "support/dataset_doubles.h"
#include "support/movement_tables.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using testing_support::CountingWaiter;
using testing_support::RecordingLink;
using Records = std::vector<uint32_t>;

class DbfDataSetMaintenanceTest : public ::testing::Test {
 protected:
  // The movements (and `extra` more records named Xnnnn), with tag CAJA in the production index.
  void MakeMovements(int extra = 0) {
    testing_support::MovementTableOptions options;
    options.memo = true;
    for (int i = 0; i < extra; ++i) options.extra.push_back({"0009", "X" + std::to_string(10000 + i), double(i)});
    options.tags = {{"CAJA", "Caja+Nombre", "", false, false}};
    testing_support::MakeMovementTable(path_, options);
  }

  std::unique_ptr<XDbfDataSet> Open(bool shared = true, int timeout_seconds = 0, const std::string& path = "") {
    DbfDataSetOptions options;
    options.shared = shared;
    options.timeout_seconds = timeout_seconds;
    options.waiter = &waiter_;
    options.temp_folder = temp_folder_;
    std::unique_ptr<XDbfDataSet> dataset;
    dbf::Status status = XDbfDataSet::Open(os::Env::Default(), path.empty() ? path_ : path, options, dataset);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return dataset;
  }

  static Records Walk(XDataSet& dataset) {
    Records records;
    for (dataset.GoTop(); !dataset.Eof(); dataset.Skip()) records.push_back(dataset.RecNo());
    return records;
  }

  std::vector<std::string> FolderFiles(const std::string& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? std::filesystem::path(folder_.path()) : std::filesystem::path(folder))) {
      if (entry.is_directory()) continue;
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempFolder folder_;
  std::string path_ = folder_.File("movs.dbf");
  // Where temporary tags go: never the data folder.
  std::string temp_folder_ = [this] {
    const std::string folder = folder_.File("tmp");
    std::filesystem::create_directory(folder);
    return folder;
  }();
  CountingWaiter waiter_;
};

TEST_F(DbfDataSetMaintenanceTest, FastModeHoldsTheRecordLockUntilFastUpdate) {
  MakeMovements();
  auto writer = Open(true, 1);
  auto other = Open(true, 1);

  writer->GoTo(2);
  ASSERT_TRUE(writer->FastEdit()) << writer->last_error();
  writer->FieldPut("NOMBRE", xbase::Value::Text("RAPIDO"));
  other->GoTo(2);
  EXPECT_EQ(other->FieldGet("NOMBRE").text(), "RAPIDO    ");  // on disk before FastUpdate
  EXPECT_FALSE(other->RecLock(2));
  other->GoTo(2);
  EXPECT_FALSE(other->FastEdit());  // locked elsewhere: no fast mode
  EXPECT_FALSE(other->fast());
  ASSERT_TRUE(writer->FastUpdate());
  ASSERT_TRUE(other->RecLock(2));
  ASSERT_TRUE(other->Unlock());

  // The new record is there at once, locked, and takes a memo.
  ASSERT_TRUE(writer->FastAddNew());
  EXPECT_EQ(other->RecCount(), 7u);
  EXPECT_EQ(writer->RecNo(), 7u);
  writer->FieldPut("NOTA", xbase::Value::Text("texto largo"));
  writer->FieldPut("CAJA", xbase::Value::Text("0004"));
  EXPECT_FALSE(other->RecLock(7));
  ASSERT_TRUE(writer->FastUpdate());
  other->GoTo(7);
  EXPECT_EQ(other->FieldGet("NOTA").text(), "texto largo");
  ASSERT_TRUE(other->RecLock(7));
  ASSERT_TRUE(other->Unlock());
  // The index followed the fast writes.
  EXPECT_TRUE(other->Seek(xbase::Value::Text("0004")));
  EXPECT_EQ(other->RecNo(), 7u);

  // No append while another station holds the file lock: the time-out runs out.
  ASSERT_TRUE(other->FilLock());
  EXPECT_FALSE(writer->FastAddNew());
  EXPECT_EQ(writer->last_error(), "Error en creaci\xF3n de nuevo registro en alias MOVS");
  EXPECT_FALSE(writer->fast());
  EXPECT_EQ(other->RecCount(), 7u);
}

TEST_F(DbfDataSetMaintenanceTest, CancelReleasesTheLockEditTook) {
  MakeMovements();
  auto editor = Open(true, 1);
  auto other = Open(true, 1);
  editor->GoTo(2);
  ASSERT_TRUE(editor->Edit(true));
  EXPECT_FALSE(other->RecLock(2));
  ASSERT_TRUE(editor->Cancel());
  EXPECT_TRUE(other->RecLock(2));
  ASSERT_TRUE(other->Unlock());

  // A lock held before the edit stays held.
  ASSERT_TRUE(editor->RecLock(2));
  ASSERT_TRUE(editor->Edit(true));
  ASSERT_TRUE(editor->Cancel());
  EXPECT_FALSE(other->RecLock(2));
}

TEST_F(DbfDataSetMaintenanceTest, AddTagAdvancesTheBarAndEndsItFull) {
  struct Case {
    int extra;             // records beyond the six movements
    uint32_t maximum;      // of the bar
    size_t most_reports;   // calls after the first
  };
  // 6 records: a bar of 6, every record. 256: a bar of 100, every Round(2.56 + 0.5) = 3 records.
  const Case cases[] = {{0, 6, 6}, {250, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    testing_support::TempFolder folder;
    path_ = folder.File("movs.dbf");
    MakeMovements(c.extra);
    auto dataset = Open();
    std::vector<std::pair<uint32_t, uint32_t>> reports;
    TagOptions options;
    options.progress = [&](uint32_t value, uint32_t maximum) { reports.emplace_back(value, maximum); };
    ASSERT_TRUE(dataset->AddTag("NOMBRE", "Nombre", options)) << dataset->last_error();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), std::make_pair(0u, c.maximum));
    EXPECT_EQ(reports.back(), std::make_pair(c.maximum, c.maximum));
    EXPECT_LE(reports.size() - 1, c.most_reports);
    for (size_t i = 1; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].second, c.maximum);
      EXPECT_GT(reports[i].first, reports[i - 1].first);
    }
    if (c.extra == 0) {
      EXPECT_EQ(reports.size(), 7u);  // 0, 1, ..., 6
    }
    EXPECT_EQ(dataset->OrdName(), "NOMBRE");
  }
}

TEST_F(DbfDataSetMaintenanceTest, AddTagConditionsOrderAndUniqueness) {
  MakeMovements();
  {
    auto dataset = Open();
    TagOptions live_descending;
    live_descending.for_expression = "!Deleted()";
    live_descending.descending = true;
    ASSERT_TRUE(dataset->AddTag("VIVOS", "Nombre", live_descending)) << dataset->last_error();
    EXPECT_EQ(Walk(*dataset), (Records{5, 1, 2, 6, 4}));  // RUIZ PEREZ LOPEZ DIAZ ALONSO
    TagOptions unique;
    unique.unique = true;
    ASSERT_TRUE(dataset->AddTag("CAJAS", "Caja", unique));
    EXPECT_EQ(Walk(*dataset), (Records{2, 1, 6}));  // the first record of each key

    // A key that does not compile, a name no tag can have, a file that cannot be made: false,
    // the order stays.
    TagOptions nowhere;
    nowhere.index_file = folder_.File("no/such/folder/x.cdx");
    const std::vector<std::pair<std::string, TagOptions>> bad = {
        {"MALA", {}}, {"NOMBRE_LARGO_DE_MAS", {}}, {"OTRA", nowhere}};
    for (const auto& [name, options] : bad) {
      EXPECT_FALSE(dataset->AddTag(name, name == "MALA" ? "Nombre +" : "Nombre", options)) << name;
      EXPECT_FALSE(dataset->last_error().empty()) << name;
      EXPECT_EQ(dataset->OrdName(), "CAJAS") << name;
    }
    EXPECT_EQ(Walk(*dataset), (Records{2, 1, 6}));
    TagOptions other_file;
    other_file.index_file = "otro";
    EXPECT_FALSE(dataset->AddTag("MALA", "Nombre +", other_file));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("otro.cdx")));
    EXPECT_TRUE(dataset->IndexFiles().empty());
  }
  // The tags are in the production index: a new open finds them, the first still first.
  auto reopened = Open();
  EXPECT_EQ(reopened->OrdName(), "CAJA");
  const std::vector<dbf::TagDefinition> tags = reopened->GetTags();
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[1].name, "VIVOS");
  EXPECT_EQ(tags[1].for_expression, "!Deleted()");
  EXPECT_TRUE(tags[1].descending);
  EXPECT_TRUE(tags[2].unique);
  EXPECT_EQ(reopened->IndexKey(), "Caja+Nombre");
  EXPECT_EQ(reopened->IndexKey(2), "Nombre");
  EXPECT_EQ(reopened->IndexKey(9), "");
}

TEST_F(DbfDataSetMaintenanceTest, FurtherAndTemporaryIndexFiles) {
  MakeMovements();
  auto dataset = Open();
  TagOptions other_file;
  other_file.index_file = "extra";
  ASSERT_TRUE(dataset->AddTag("POR_IMP", "Importe", other_file)) << dataset->last_error();
  EXPECT_EQ(dataset->OrdNumber(), 2u);  // after the production index's tag
  EXPECT_EQ(Walk(*dataset), (Records{4, 1, 3, 5, 2, 6}));
  ASSERT_EQ(dataset->IndexFiles().size(), 1u);
  EXPECT_EQ(std::filesystem::path(dataset->IndexFiles()[0]).filename(), "extra.cdx");

  // A copy opens the same files; what it writes keeps this one's further index right.
  std::unique_ptr<XDbfDataSet> copy;
  ASSERT_TRUE(dataset->OpenAgain(copy).ok());
  EXPECT_EQ(copy->OrdSetFocus("POR_IMP", "movs"), "CAJA");  // not in the production index
  EXPECT_EQ(copy->OrdName(), "");
  EXPECT_EQ(copy->OrdSetFocus("por_imp", "EXTRA"), "");
  ASSERT_TRUE(copy->AddNew());
  copy->FieldPut("IMPORTE", xbase::Value::Number(1));
  ASSERT_TRUE(copy->Update());
  EXPECT_EQ(Walk(*dataset), (Records{7, 4, 1, 3, 5, 2, 6}));
  EXPECT_EQ(Walk(*copy), (Records{7, 4, 1, 3, 5, 2, 6}));
  copy->GoTo(7);
  dataset->GoTo(5);
  EXPECT_EQ(copy->RecNo(), 7u);  // the copy does not move with it

  // Without index files: natural order; the files come back by name.
  dataset->ClearIndex();
  EXPECT_EQ(dataset->OrdName(), "");
  EXPECT_TRUE(dataset->GetTags().empty());
  EXPECT_EQ(Walk(*dataset), (Records{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(dataset->OrdSetFocus("CAJA"), "");
  EXPECT_FALSE(dataset->last_error().empty());
  ASSERT_TRUE(dataset->OpenIndex("EXTRA.CDX"));
  ASSERT_TRUE(dataset->OpenIndex("movs"));
  EXPECT_EQ(dataset->GetTags().size(), 2u);
  EXPECT_EQ(dataset->GetTags()[0].name, "CAJA");  // production first again
  EXPECT_FALSE(dataset->OpenIndex("nada"));

  // A temporary tag lives in a file of its own in the temporary folder while the dataset is
  // open; a second one on the same key is the same tag.
  const std::vector<std::string> before = FolderFiles();
  TagOptions temporary;
  temporary.temporary = true;
  ASSERT_TRUE(dataset->AddTag("TMP", "Nombre", temporary)) << dataset->last_error();
  EXPECT_EQ(FolderFiles(), before);
  EXPECT_EQ(FolderFiles(temp_folder_).size(), 1u);
  EXPECT_TRUE(dataset->IndexFiles().size() == 1u);
  const size_t tags = dataset->GetTags().size();
  const size_t order = dataset->OrdNumber();
  dataset->OrdSetFocus("CAJA");
  ASSERT_TRUE(dataset->AddTag("TMP2", "Nombre", temporary)) << dataset->last_error();
  EXPECT_EQ(dataset->OrdNumber(), order);
  EXPECT_EQ(dataset->GetTags().size(), tags);
  EXPECT_EQ(FolderFiles(temp_folder_).size(), 1u);
  temporary.descending = true;  // another order: a tag of its own
  ASSERT_TRUE(dataset->AddTag("TMP3", "Nombre", temporary)) << dataset->last_error();
  EXPECT_EQ(FolderFiles(temp_folder_).size(), 2u);
  dataset.reset();
  copy.reset();
  EXPECT_EQ(FolderFiles(), before);
  EXPECT_TRUE(FolderFiles(temp_folder_).empty());
  auto reopened = Open();
  EXPECT_EQ(reopened->GetTags().size(), 1u);  // only the production index opens by itself
}

TEST_F(DbfDataSetMaintenanceTest, PackZapAndReindexRebuildTheTags) {
  MakeMovements();
  {
    auto shared = Open();
    EXPECT_FALSE(shared->Pack());  // needs the table exclusively
    EXPECT_FALSE(shared->last_error().empty());
    EXPECT_EQ(shared->RecCount(), 6u);
  }
  auto dataset = Open(false);
  ASSERT_TRUE(dataset->Pack()) << dataset->last_error();
  EXPECT_EQ(dataset->RecCount(), 5u);
  // GARCIA (3) is gone; the records after it moved up one: by CAJA, LOPEZ RUIZ ALONSO PEREZ DIAZ.
  EXPECT_EQ(Walk(*dataset), (Records{2, 4, 3, 1, 5}));
  ASSERT_TRUE(dataset->Reindex());
  EXPECT_EQ(Walk(*dataset), (Records{2, 4, 3, 1, 5}));
  ASSERT_TRUE(dataset->Commit());
  ASSERT_TRUE(dataset->Zap());
  EXPECT_EQ(dataset->RecCount(), 0u);
  EXPECT_TRUE(dataset->Eof());
  EXPECT_EQ(dataset->KeyCount(), 0u);
}

TEST_F(DbfDataSetMaintenanceTest, SortWritesTheRecordsShownIntoANewTable) {
  MakeMovements();
  auto dataset = Open();
  dataset->GoTo(5);
  ASSERT_TRUE(dataset->FastEdit());
  dataset->FieldPut("NOTA", xbase::Value::Text("nota de ruiz"));
  ASSERT_TRUE(dataset->FastUpdate());
  dataset->SetHideDeleted(true);
  ASSERT_TRUE(dataset->SetFilter("Importe > 20"));
  dataset->GoTo(2);
  RecordingLink grid;
  dataset->set_link(&grid);
  const std::string sorted = folder_.File("sorted.dbf");
  ASSERT_TRUE(dataset->Sort(sorted, {"Caja", "Importe"}, true)) << dataset->last_error();
  EXPECT_EQ(dataset->RecNo(), 2u);
  EXPECT_TRUE(grid.operations.empty());
  EXPECT_FALSE(dataset->Sort(sorted, {"Caja"}));  // never over an existing file
  EXPECT_FALSE(dataset->Sort(folder_.File("otro.dbf"), {"Nada"}));

  // An independent reader sees the records shown, by Caja then Importe, both falling.
  int exit_code = 0;
  const std::string output = dbf_testing::RunPython(folder_.path().string(), R"(
import dbf
t = dbf.Table(')" + sorted + R"(')
t.open(dbf.READ_ONLY)
for r in t:
    print(r.caja, r.nombre.rstrip(), r.importe, repr(r.nota))
t.close()
)",
                                                    exit_code);
  ASSERT_EQ(exit_code, 0) << output;
  EXPECT_EQ(output,
            "0003 DIAZ 300.0 ''\n"
            "0002 PEREZ 50.0 ''\n"
            "0001 LOPEZ 200.0 ''\n"
            "0001 RUIZ 120.0 'nota de ruiz'\n");
}

TEST_F(DbfDataSetMaintenanceTest, RelatedChildFollowsTheParent) {
  MakeMovements();
  const std::string cajas_path = folder_.File("cajas.dbf");
  ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), cajas_path, {{"CAJA", dbf::FieldType::kCharacter, 4, 0}}).ok());
  auto cajas = Open(true, 0, cajas_path);
  for (const char* caja : {"0001", "0002", "0004"}) {
    ASSERT_TRUE(cajas->FastAddNew());
    cajas->FieldPut("CAJA", xbase::Value::Text(caja));
    ASSERT_TRUE(cajas->FastUpdate());
  }
  auto movs = Open();
  auto scoped = Open();

  EXPECT_FALSE(cajas->SetRelation(*movs, "Caja +"));
  ASSERT_TRUE(cajas->SetRelation(*movs, "Caja"));
  ASSERT_TRUE(cajas->SetRelation(*scoped, "Caja", true));
  EXPECT_EQ(cajas->relations().size(), 2u);
  auto children = [&] { return std::make_pair(movs->Eof() ? 0u : movs->RecNo(), Walk(*scoped)); };

  cajas->GoTop();
  EXPECT_EQ(children(), std::make_pair(3u, Records{3, 2, 5}));
  cajas->Skip();
  EXPECT_EQ(children(), std::make_pair(4u, Records{4, 1}));
  cajas->Skip();  // 0004: no movements
  EXPECT_EQ(children(), std::make_pair(0u, Records{}));
  cajas->Skip(-2);
  EXPECT_EQ(children(), std::make_pair(3u, Records{3, 2, 5}));
  cajas->GoBottom();
  cajas->Skip();  // past the end: the seeking child goes to its end too
  EXPECT_TRUE(movs->Eof());

  cajas->ClearRelations();
  cajas->GoTop();
  EXPECT_TRUE(movs->Eof());
}

}  // namespace
}  // namespace kit
