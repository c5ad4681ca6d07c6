#include "funds/startup.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "platform/kit/x_application.h"
#include "platform/xbase/registry.h"
#include "support/qt_application.h"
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

TEST(StartupTest, TheMainWindowLoadsTheProductsSettingsAndCreatesItsFoldersInTheHomeFolder) {
  testing_support::QtApplication app;
  testing_support::TempFolder home;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home.path());
  kit::ResetApplication();
  ResetAppData();
  RegisterSystemFunctions();
  EXPECT_EQ(PrepareSettings(), "");
  {
    auto window = std::make_shared<StartWindow>();
    window->New();
    EXPECT_EQ(AppData().Get("DIR_Datos").text(), "Datos\\");
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Datos"));
    EXPECT_EQ(window->caption(), QStringLiteral("Gesti\u00f3n Fondo Fijo"));
    EXPECT_TRUE(window->Close(true));
  }
  kit::XForm::SetMainForm(nullptr);
  kit::ResetApplication();
  ResetAppData();
  std::filesystem::current_path(previous);
}

// The [Claves] block as the README shows it starts the program with those keys; the same block
// with the comments an older copy carried on its lines is refused, naming both entries.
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
    const std::string refusal = PrepareSettings();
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

}  // namespace
}  // namespace funds
