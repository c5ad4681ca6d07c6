#include "funds/startup.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QLabel>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "helpers/vindex.h"
#include "funds/fondofijo.h"
#include "platform/kit/qt_text.h"
#include "platform/xbase/call_by_name.h"
#include "screen/tdbfdataset.h"
#include "screen/vdbuse.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "platform/xbase/registry.h"
#include "support/temp_folder.h"

namespace funds {
namespace {

TEST(StartupTest, ScriptsReachTheHelpersButNotTheFunctionsWithEffects) {
  RegisterSystemFunctions();
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {
      {"VSTR", true},         {"VNTOSTR", true},      {"Deleted", true},  {"RecNo", true},
      {"DATAFROMINI", false}, {"INITSYSTEM", false},  {"MYRUN", false},   {"VERASE", false},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(xbase::FullRegistry().Has(c.name)) << c.name;
    EXPECT_EQ(xbase::SafeRegistry().Has(c.name), c.safe) << c.name;
  }
}

TEST(StartupTest, PreparedSettingsCreateTheFoldersInTheHomeFolder) {
  testing_support::TempFolder home;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home.path());
  RegisterSystemFunctions();
  PrepareSettings();
  const std::string data_folder = AppData().Get("DIR_Datos").text();
  EXPECT_EQ(data_folder, "Datos\\");
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Datos"));
  ResetAppData();
  std::filesystem::current_path(previous);
}

// The first start on an empty home: the dictionary is copied into the drivers folder and the
// product's tables are installed unattended, with their seed rows and tags; the second start
// installs nothing.
TEST(StartupTest, FirstStartInstallsTheProductTablesOnce) {
  testing_support::QtApplication app;
  testing_support::TempFolder home;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home.path());
  RegisterSystemFunctions();
  static int first_user_calls = 0;
  if (!xbase::IsLinked("VUSERFIRST")) {
    xbase::RegisterFunction("VUSERFIRST", 1, xbase::Safety::kFullOnly, [](xbase::Call&) { ++first_user_calls; });
  }
  PrepareSettings();
  std::vector<std::string> said;
  auto record = [&](QWidget* box) {
    std::string text;
    for (auto* label : box->findChildren<QLabel*>()) text += kit::ToCp1252(label->text());
    said.push_back(text);
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  };
  auto is_window = [](QWidget* box) { return box->windowTitle() == QStringLiteral("Instalación de Datos"); };
  {
    testing_support::BoxDriver boxes(record, is_window);
    OpenFirstData(FONDO_SOURCE_DIR "/share/Instalar.Velko");
  }
  EXPECT_EQ(said, std::vector<std::string>{"Instalaci\xF3n Finalizada"});
  EXPECT_EQ(first_user_calls, 1);
  EXPECT_TRUE(std::filesystem::exists(home.path() / "Drivers" / "Instalar.Velko"));

  auto source = std::dynamic_pointer_cast<TDataSource>(AppData().Get("oDataSource").object_ref());
  ASSERT_TRUE(source);
  std::shared_ptr<TDBFDataSet> params = VDBUSE(nullptr, "Params", true, source, true);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->engine().RecCount(), 1u);
  params.reset();
  size_t tags = 0;
  const xbase::Value declarations = CARGAINDICES();
  for (const xbase::Value& entry : declarations.array()) {
    const std::string table = entry.object().Get("cDBF").text();
    SCOPED_TRACE(table);
    std::shared_ptr<TDBFDataSet> dataset = VDBUSE(nullptr, table, true, source, true);
    ASSERT_TRUE(dataset);
    EXPECT_EQ(dataset->OrdName(), entry.object().Get("aTagsName").array()[0].text());
    tags += entry.object().Get("aTagsName").array().size();
  }
  EXPECT_EQ(tags, 6u);

  std::set<std::string> before;
  for (const auto& file : std::filesystem::directory_iterator(home.path() / "Datos")) {
    before.insert(file.path().filename().string() + std::to_string(std::filesystem::file_size(file.path())));
  }
  EXPECT_EQ(before.size(), 11u);  // five tables, FondFMov's memo file, four index files
  said.clear();
  {
    testing_support::BoxDriver boxes(record, is_window);
    OpenFirstData(FONDO_SOURCE_DIR "/share/Instalar.Velko");
  }
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(first_user_calls, 1);
  ResetAppData();
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace funds
