#include "funds/startup.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QLabel>

#include <gtest/gtest.h>

#include "funds/fondofijo.h"
#include "funds/tfondofijomain.h"
#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vindex.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/data/data_source.h"
#include "platform/kit/forms/x_form.h"
#include "platform/xbase/registry.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace funds {
namespace {

// Runs a start in `home` as the current folder, from a fresh application and settings, and goes
// back (resetting both again) however the test ends, so that a failed check leaves no state and
// no vanished current folder to the tests that follow.
class StartInHome {
 public:
  explicit StartInHome(const std::filesystem::path& home) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(home);
    kit::ResetApplication();
    ResetAppData();
  }
  ~StartInHome() {
    kit::XForm::SetMainForm(nullptr);
    kit::ResetApplication();
    ResetAppData();
    std::filesystem::current_path(previous_);
  }
  StartInHome(const StartInHome&) = delete;
  StartInHome& operator=(const StartInHome&) = delete;

 private:
  std::filesystem::path previous_;
};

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

TEST(StartupTest, TheMainWindowLoadsTheProductsSettingsAndCreatesItsFoldersInTheHomeFolder) {
  testing_support::QtApplication app;
  testing_support::TempFolder home;
  StartInHome in_home(home.path());
  RegisterSystemFunctions();
  PrepareSettings();
  // The frame loads the INI and makes the folders, once, while it is built.
  EXPECT_TRUE(OptionalSetting("DIR_Datos").is_nil());
  // A data folder that holds a table already: the start installs nothing; each product table
  // it lacks is offered to the normalisation, which the user closes here.
  std::filesystem::create_directories(home.path() / "Datos");
  std::ofstream(home.path() / "Datos" / "Otra.dbf") << "x";
  {
    auto window = std::make_shared<TFondoFijoMain>();
    {
      int offered = 0;
      testing_support::BoxDriver boxes([&](QWidget* box) {
        const bool normalisation = testing_support::Button(box, QStringLiteral("&Cerrar")) != nullptr;
        offered += normalisation ? 1 : 0;
        testing_support::Click(box, normalisation ? QStringLiteral("&Cerrar") : QStringLiteral("&Aceptar"));
      });
      window->New();
      EXPECT_EQ(offered, 5);
    }
    EXPECT_TRUE(AppData().Get("oDBF").array().empty());
    EXPECT_EQ(AppData().Get("DIR_Datos").text(), "Datos\\");
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Datos"));
    EXPECT_EQ(window->caption(), QStringLiteral("Gesti\u00f3n Fondo Fijo"));
    EXPECT_TRUE(window->Close(true));
  }
}

// The [Claves] block as the README shows it starts the program with those keys; the same block
// with the comments an older copy carried on its lines is refused, naming both entries: by the
// settings of the user tool, and by the main window before it shows anything.
TEST(StartupTest, CipherKeysOfTheIniAreCheckedAtStart) {
  std::ifstream readme(FONDO_SOURCE_DIR "/README.md");
  std::string block;
  for (std::string line; std::getline(readme, line);) {
    if (line == "    [Claves]") block = "[Claves]\r\n";
    else if (!block.empty() && line.starts_with("    ")) block += line.substr(4) + "\r\n";
    else if (!block.empty()) break;
  }
  ASSERT_NE(block.find("Empresa="), std::string::npos) << "the README shows no [Claves] block";
  const std::string commented = "[Claves]\r\nEmpresa=Fj7#Kq     ; company key, six characters\r\n"
                                "Usuarios=Vz9       ; user-file key, three characters\r\n";
  testing_support::TempFolder home;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home.path());
  RegisterSystemFunctions();
  for (const std::string& ini : {block, commented}) {
    std::ofstream(home.File("FondoFijoV.Ini"), std::ios::binary) << ini;
    ResetAppData();
    const std::string refusal = PrepareToolSettings();
    if (ini != block) {
      testing_support::QtApplication app;
      ResetAppData();
      PrepareSettings();
      std::string window_refusal;
      EXPECT_EQ(RunMainWindow(window_refusal), 1);
      EXPECT_EQ(window_refusal, refusal);
      EXPECT_TRUE(kit::DataSources().empty());
      kit::XForm::SetMainForm(nullptr);
      kit::ResetApplication();
    }
    if (ini == block) {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(CompanyKey().size(), 6u);
      EXPECT_EQ(UserFileKey().size(), 3u);
    } else {
      EXPECT_NE(refusal.find("Empresa de la secci\xF3n [Claves] debe tener 6 caracteres"), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("Usuarios de la secci\xF3n [Claves] debe tener 3 caracteres"), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("el programa no puede iniciar"), std::string::npos) << refusal;
    }
  }
  ResetAppData();
  std::filesystem::current_path(previous);
}

// The first start on an empty home: the main window's table opening copies the dictionary into
// the drivers folder, installs the product's tables unattended, with their seed rows and tags,
// and opens every one of them; the second start installs nothing.
TEST(StartupTest, FirstStartInstallsTheProductTablesOnce) {
  testing_support::QtApplication app;
  testing_support::TempFolder home;
  StartInHome in_home(home.path());
  RegisterSystemFunctions();
  int first_user_calls = 0;
  PrepareSettings();
  std::vector<std::string> said;
  auto record = [&](QWidget* box) {
    // The first-user question that ends a first installation: left with "&Salir".
    if (box->windowTitle() == QStringLiteral("Primer Usuario del Sistema")) {
      ++first_user_calls;
      testing_support::Click(box, QStringLiteral("&Salir"));
      return;
    }
    std::string text;
    for (auto* label : box->findChildren<QLabel*>()) text += kit::ToCp1252(label->text());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    said.push_back(text);
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  };
  auto is_window = [](QWidget* box) { return box->windowTitle() == QStringLiteral("Instalación de Datos"); };
  auto start = [&] {
    testing_support::BoxDriver boxes(record, is_window);
    auto window = std::make_shared<TFondoFijoMain>();
    window->set_shipped_dictionary(FONDO_SOURCE_DIR "/share/Instalar.Velko");
    window->New();
    return window;
  };
  auto window = start();
  EXPECT_EQ(said, std::vector<std::string>{"Instalaci\xF3n Finalizada"});
  EXPECT_EQ(first_user_calls, 1);
  EXPECT_TRUE(std::filesystem::exists(home.path() / "Drivers" / "Instalar.Velko"));
  EXPECT_EQ(AppData().Get("oDBF").array().size(), 5u);
  EXPECT_TRUE(AppData().Get("lConected").logical());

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
    EXPECT_EQ(xbase::UpperName(dataset->OrdName()), xbase::UpperName(entry.object().Get("aTagsName").array()[0].text()));
    tags += entry.object().Get("aTagsName").array().size();
  }
  EXPECT_EQ(tags, 6u);

  std::set<std::string> before;
  for (const auto& file : std::filesystem::directory_iterator(home.path() / "Datos")) {
    before.insert(file.path().filename().string() + std::to_string(std::filesystem::file_size(file.path())));
  }
  std::string listed;
  for (const std::string& file : before) listed += file + " ";
  EXPECT_EQ(before.size(), 10u) << listed;  // five tables, FondFMov's memo file, four index files
  EXPECT_TRUE(window->Close(true));
  said.clear();
  window = start();
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(first_user_calls, 1);
  EXPECT_EQ(AppData().Get("oDBF").array().size(), 10u);  // the closed tables of the first start, and five more
  EXPECT_TRUE(window->Close(true));
}

}  // namespace
}  // namespace funds
