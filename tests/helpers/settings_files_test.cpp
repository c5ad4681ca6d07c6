#include "helpers/settings_files.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/object.h"
#include "support/logged_user.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

class SettingsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(home_.path());
    ResetAppData();
  }
  void TearDown() override {
    ResetAppData();
    std::filesystem::current_path(saved_);
  }
  testing_support::TempFolder home_;
  std::filesystem::path saved_;
};

TEST_F(SettingsFilesTest, TheApplicationIniIsTheHomeFoldersWhateverTheSystemFolder) {
  EXPECT_EQ(helpers::SettingsFilePath(helpers::SettingsFile::kApplication), std::nullopt);
  AppData().AddData("cFileIni", Value::Text("FondoFijoV.Ini"));
  for (const char* system : {"", "\\", "Sistema\\"}) {
    AppData().AddData("DIR_Sistema", Value::Text(system));
    const auto path = helpers::SettingsFilePath(helpers::SettingsFile::kApplication);
    ASSERT_TRUE(path.has_value()) << system;
    EXPECT_EQ(std::filesystem::weakly_canonical(*path), home_.path() / "FondoFijoV.Ini") << system;
  }
  AppData().AddData("DIR_Sistema", Value::Text(""));
  EXPECT_EQ(std::filesystem::weakly_canonical(helpers::SystemFolderPath()), std::filesystem::weakly_canonical(home_.path()));
}

TEST_F(SettingsFilesTest, AUserNameNamesAFileOnlyWhenItIsNoPath) {
  AppData().AddData("DIR_Usuarios", Value::Text("Usuarios\\"));
  EXPECT_EQ(helpers::SettingsFilePath(helpers::SettingsFile::kUser), std::nullopt);  // nobody logged in
  testing_support::LogInAs("  Ana  ");
  const auto path = helpers::SettingsFilePath(helpers::SettingsFile::kUser);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(std::filesystem::weakly_canonical(*path), home_.path() / "Usuarios" / "Ana.cfg");
  for (const char* name : {"", "   ", "../x", "..", "a/b", "a\\b", "C:x", "a\tb", "a\nb"}) {
    testing_support::LogInAs(name);
    EXPECT_EQ(helpers::SettingsFilePath(helpers::SettingsFile::kUser), std::nullopt) << name;
  }
}

}  // namespace
