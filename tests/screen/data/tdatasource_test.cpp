/*
 * Tests the folder-based data source: listing tables, looking up files, script-visible members,
 * cloning, and how a refused open is shown, logged and recorded. CountingEnv passes every call to
 * the default env and counts FileExists calls. MakeTable writes a one-field table at a path.
 * TearDown clears the alert hook because one test installs a capturing one.
 */
#include "screen/data/tdatasource.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/dbf/table.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;

using xbase::Value;

// Forwards everything to the default env and only counts FileExists, so a test can tell whether a
// lookup touched the file system.
class CountingEnv final : public os::EnvWrapper {
 public:
  CountingEnv() : EnvWrapper(os::Env::Default()) {}
  bool FileExists(const std::string& path) override {
    ++file_checks;
    return EnvWrapper::FileExists(path);
  }
  int file_checks = 0;
};

void MakeTable(const std::string& path) {
  std::vector<dbf::FieldSpec> fields = {{"NOMBRE", dbf::FieldType::kCharacter, 10, 0}};
  ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path, fields).ok()) << path;
}

class TDataSourceTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDataSourceAlert({}); }
  testing_support::TempFolder folder_;
};

// Only regular files ending in .dbf, in any case, are listed. The .txt file, the .dbf.bak file and
// the directory named viejos.dbf are skipped. Each entry has five items, beginning with the name
// and the size in bytes. One modification time is set to a known value so the date and time items
// can be checked.
TEST_F(TDataSourceTest, GetTablesFindsEveryTableWhateverTheCaseOfItsExtension) {
  MakeTable(folder_.File("Movs.DBF"));
  MakeTable(folder_.File("conceptos.dbf"));
  std::ofstream(folder_.File("notas.txt")) << "x";
  std::ofstream(folder_.File("copia.dbf.bak")) << "x";
  std::filesystem::create_directory(folder_.path() / "viejos.dbf");
  {
    QFile movs(QString::fromStdString(folder_.File("Movs.DBF")));
    ASSERT_TRUE(movs.open(QIODevice::ReadWrite));
    ASSERT_TRUE(movs.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), QFileDevice::FileModificationTime));
  }

  TCdxDataSource data_source(folder_.path().string());
  const Value tables = data_source.GetTables();
  ASSERT_EQ(tables.array().size(), 2u);
  const std::vector<std::string> names = {"Movs.DBF", "conceptos.dbf"};
  for (size_t i = 0; i < names.size(); ++i) {
    const xbase::Array& entry = tables.array()[i].array();
    ASSERT_EQ(entry.size(), 5u);
    EXPECT_EQ(entry[0].text(), names[i]);
    EXPECT_EQ(entry[1].number(), double(std::filesystem::file_size(folder_.File(names[i]))));
  }
  // The date and time of the last change, in local time.
  EXPECT_EQ(tables.array()[0].array()[2].date(), xbase::MakeDate(2024, 3, 5));
  EXPECT_EQ(tables.array()[0].array()[3].text(), "14:07:09");
  // An empty folder lists nothing; a folder that cannot be listed answers nil, so that a missing
  // or unmounted data folder never passes for an empty one.
  std::filesystem::create_directory(folder_.path() / "vacia");
  EXPECT_TRUE(TCdxDataSource((folder_.path() / "vacia").string()).GetTables().array().empty());
  EXPECT_TRUE(TCdxDataSource((folder_.path() / "falta").string()).GetTables().is_nil());
}

// An empty name answers false without consulting the env. Other names match regardless of case,
// also when called from a script through Send.
TEST_F(TDataSourceTest, FileLooksForNamedFilesOnly) {
  MakeTable(folder_.File("Movs.DBF"));
  CountingEnv env;
  TCdxDataSource data_source(folder_.path().string(), &env);
  EXPECT_FALSE(data_source.File(""));
  EXPECT_EQ(env.file_checks, 0);
  EXPECT_TRUE(data_source.File("movs.dbf"));
  EXPECT_FALSE(data_source.File("cajas.dbf"));
  EXPECT_EQ(data_source.Send("File", std::vector<Value>{Value::Text("MOVS.DBF")}).logical(), true);
}

// Members are read and set by name regardless of case and land on the kit source's fields. Setting
// lConnected from a script raises.
TEST_F(TDataSourceTest, TimeOutsAndScriptMembers) {
  TCdxDataSource data_source(folder_.path().string());
  EXPECT_EQ(data_source.Get("nTimeOut").number(), 5);
  EXPECT_EQ(data_source.Get("cConnectionName").text(), "");
  EXPECT_EQ(data_source.Get("cDriver").text(), "DBFCDX");
  EXPECT_TRUE(data_source.Get("lDisplayErrors").logical());
  data_source.Set("NTIMEOUT", Value::Integer(2));
  data_source.Set("cConnect", Value::Text("otra"));
  EXPECT_EQ(data_source.kit_source().nTimeOut, 2);
  EXPECT_EQ(data_source.kit_source().cConnect, "otra");
  EXPECT_THROW(data_source.Set("lConnected", Value::Logical(false)), xbase::Error);
}

// The clone keeps the concrete class, the folder and lDisplayErrors, but has a time-out of 0 and
// is connected. It lists a table created after cloning. A plain TDbfDataSource clones under its
// own class name.
TEST_F(TDataSourceTest, CloneKeepsClassAndFolderWithTimeOutZero) {
  auto data_source = std::make_shared<TCdxDataSource>(folder_.path().string());
  data_source->kit_source().lDisplayErrors = false;
  std::shared_ptr<TDbfDataSource> clone = data_source->Clone();
  ASSERT_NE(std::dynamic_pointer_cast<TCdxDataSource>(clone), nullptr);
  EXPECT_EQ(clone->kit_source().cConnect, folder_.path().string());
  EXPECT_EQ(clone->kit_source().nTimeOut, 0);
  EXPECT_FALSE(clone->kit_source().lDisplayErrors);
  EXPECT_TRUE(clone->kit_source().lConnected);
  MakeTable(folder_.File("movs.dbf"));
  EXPECT_EQ(clone->GetTables().array().size(), 1u);

  auto plain = std::make_shared<TDbfDataSource>(folder_.path().string());
  EXPECT_EQ(plain->vClone()->class_name(), "TDBFDATASOURCE");
}

// With lDisplayErrors on, the notice goes once to the alert hook as title|text with CRLF line
// breaks. With it off, nothing is shown and the notice goes to the debug file with LF breaks. Both
// refusals are kept in the kit source's errors.
TEST_F(TDataSourceTest, RefusalNoticeIsShownOrLoggedAndRecorded) {
  TCdxDataSource data_source(folder_.path().string());
  std::vector<std::string> shown;
  SetDataSourceAlert([&](std::string_view text, std::string_view title) {
    shown.push_back(std::string(title) + "|" + std::string(text));
  });
  const std::string path = data_source.kit_source().TablePath("Movs");
  data_source.ReportOpenRefused("Movs", dbf::Status::Error(dbf::ErrorKind::kInUseExclusive, path, "in use"),
                                {"TMain::UseDataBases", 42});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "DataControls error|Movs\r\n     " + path +
                " en uso exclusivo por otro usuario [# 0]\r\n     En procedimiento: TMain::UseDataBases l\xEDnea: 42");

  const std::string log = folder_.File("debug.txt");
  os::SetDebugFile(log);
  data_source.kit_source().lDisplayErrors = false;
  data_source.ReportOpenRefused("Movs", dbf::Status::Error(dbf::ErrorKind::kInUse, path, "in use"), {"Otra", 7});
  os::SetDebugFile("");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(ReadWholeFile(log), "DataControls error\nMovs\n     " + path +
                               " en uso por otro usuario [# 0]\n     En procedimiento: Otra l\xC3\xADnea: 7\n");
  EXPECT_EQ(data_source.kit_source().errors().size(), 2u);
}

// From takes the line of the call and a procedure name reduced to the test class and its method.
TEST_F(TDataSourceTest, PlaceOfRequestIsTheCallingRoutine) {
  const int line = __LINE__ + 1;
  const OpenRequestPlace place = OpenRequestPlace::From(std::source_location::current());
  EXPECT_EQ(place.line, line);
  EXPECT_EQ(place.procedure, "TDataSourceTest_PlaceOfRequestIsTheCallingRoutine_Test::TestBody");
}

}  // namespace
