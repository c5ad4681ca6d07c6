#include "helpers/vdatabases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "platform/kit/data/data_source.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// A table object that records the messages it gets.
class TableProbe : public xbase::Object {
 public:
  TableProbe(std::string alias, std::vector<std::string>& log) : Object(Class()), log_(log) {
    Set("cAlias", Value::Text(alias));
  }
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    static const auto info =
        xbase::ClassBuilder<TableProbe>("TABLEPROBE")
            .Data("cAlias", xbase::MemberType::kText, Value::Text(""))
            .Method("Open", [](xbase::Object& self,
                               std::span<const Value>) { return static_cast<TableProbe&>(self).Note("Open"); })
            .Method("End", [](xbase::Object& self,
                              std::span<const Value>) { return static_cast<TableProbe&>(self).Note("End"); })
            .Build();
    return info;
  }

 private:
  Value Note(const std::string& message) {
    log_.push_back(message + " " + Get("cAlias").text());
    return Value::Logical(true);
  }
  std::vector<std::string>& log_;
};

class ProbeClient final : public kit::DataSourceClient {
 public:
  ProbeClient(kit::XDataSource& source, std::vector<std::string>& log, std::string name)
      : source_(source), log_(log), name_(std::move(name)) {
    source_.AddDataSet(this);
  }
  void CloseFromSource() override {
    log_.push_back(name_);
    source_.RemoveDataSet(this);
  }

 private:
  kit::XDataSource& source_;
  std::vector<std::string>& log_;
  std::string name_;
};

class VDatabasesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAppData(); }
  void TearDown() override { ResetAppData(); }
  testing_support::TempFolder folder_;
};

TEST_F(VDatabasesTest, OpenAndCloseGoToEveryTableObjectInListOrder) {
  std::vector<std::string> log;
  Value list = Value::NewArray();
  list.array() = {Value::FromObject(std::make_shared<TableProbe>("CONCEPTOS", log)), Value::Text("no es tabla"),
                  Value::FromObject(std::make_shared<TableProbe>("FONDOS", log))};
  AppData().Set("oDBF", list);

  const std::string debug = folder_.File("debug.txt");
  os::SetDebugFile(debug);
  VOPENDATABASES("Datos");
  os::SetDebugFile("");
  VCLOSEDATABASES();
  EXPECT_EQ(log, (std::vector<std::string>{"Open CONCEPTOS", "Open FONDOS", "End CONCEPTOS", "End FONDOS"}));
  std::ifstream in(debug, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "Abriendo...CONCEPTOS Datos\nAbriendo...FONDOS Datos\n");
  EXPECT_EQ(AppData().Get("oDBF").array().size(), 3u);  // the list stays for the next open
}

TEST_F(VDatabasesTest, CloseAllClosesDataSourcesLastCreatedFirst) {
  VDATASOURCECLOSEALL();  // none: nothing happens
  std::vector<std::string> log;
  kit::XCdxDataSource data(os::Env::Default(), folder_.path().string());
  kit::XCdxDataSource system(os::Env::Default(), folder_.path().string());
  ProbeClient movs(data, log, "movs"), params(data, log, "params"), users(system, log, "users");

  VDATASOURCECLOSEALL();
  EXPECT_EQ(log, (std::vector<std::string>{"users", "params", "movs"}));
  EXPECT_TRUE(kit::DataSources().empty());
  EXPECT_FALSE(data.lConnected);
  EXPECT_FALSE(system.lConnected);
}

TEST_F(VDatabasesTest, RegisteredInTheFullRegistryOnly) {
  RegisterDatabaseFunctions();
  for (const char* name : {"VOPENDATABASES", "VCLOSEDATABASES", "VDATASOURCECLOSEALL"}) {
    EXPECT_TRUE(xbase::FullRegistry().Has(name)) << name;
    EXPECT_FALSE(xbase::SafeRegistry().Has(name)) << name;
  }
}

}  // namespace
