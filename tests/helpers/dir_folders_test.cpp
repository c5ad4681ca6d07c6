#include "helpers/dir_folders.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vtoolsdisk.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kHome = "/home/ana/FondoFijo";

TEST(DirFoldersTest, AnAbsoluteFolderIsUsedAsWrittenARelativeOneIsTakenFromTheHome) {
  struct Case {
    const char* entry;
    const char* folder;
  } cases[] = {
      {"Datos\\", "/home/ana/FondoFijo/Datos"},
      {"Datos/2024/", "/home/ana/FondoFijo/Datos/2024"},
      {"", "/home/ana/FondoFijo"},
      {"/srv/fondo/Datos/", "/srv/fondo/Datos"},
      {"/srv/fondo/../otro//Datos", "/srv/otro/Datos"},
      {"..\\..\\compartido\\Datos\\", "/home/compartido/Datos"},
      {"../compartido/Datos/", "/home/ana/compartido/Datos"},
      {"..\\FondoFijo\\.\\Formatos\\", "/home/ana/FondoFijo/Formatos"},
      {"..\\..\\..\\..\\raiz", "/raiz"},
      {"C:\\Fondo\\Datos\\", "/home/ana/FondoFijo/Fondo/Datos"},
      {"\\Formatos\\", "/home/ana/FondoFijo/Formatos"},
      {"Compa\xF1\xED" "a\\", "/home/ana/FondoFijo/Compa\xC3\xB1\xC3\xAD" "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(helpers::DirFolderPath(kHome, c.entry), c.folder) << c.entry;
}

TEST(DirFoldersTest, OnlyEntriesThatClimbAreRewrittenForThePathLayer) {
  struct Case {
    const char* entry;
    const char* setting;
  } cases[] = {
      {"Datos\\", "Datos\\"},
      {"C:\\Fondo\\Datos\\", "C:\\Fondo\\Datos\\"},
      {"/srv/fondo/Datos", "/srv/fondo/Datos"},
      {"/srv/fondo/../Datos/", "/srv/fondo/../Datos/"},
      {"..\\..\\compartido\\Datos\\", "/home/compartido/Datos/"},
      {"../compartido/Datos", "/home/ana/compartido/Datos/"},
      {"Datos\\..\\Otros\\", "Otros\\"},
      {"..\\FondoFijo\\Usuarios", "Usuarios\\"},
      {"..\\FondoFijo\\", ""},
      {"..\\..\\..\\..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(helpers::DirSettingText(kHome, c.entry), c.setting) << c.entry;
}

// The setting is code-page 1252 text; the folder on disk is named in UTF-8. Every module resolves
// the setting with NativeFileName, which must reach the folder whatever letters its path holds.
TEST(DirFoldersTest, ASettledFolderOutsideTheHomeIsReachedWhateverItsLetters) {
  testing_support::TempFolder root;
  const std::filesystem::path home = root.path() / "Jos\xC3\xA9" / "FondoFijo";
  const std::filesystem::path shared = root.path() / "Jos\xC3\xA9" / "Compa\xC3\xB1\xC3\xAD" "a" / "Datos";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(shared);
  const std::string setting = helpers::DirSettingText(home.string(), "..\\Compa\xF1\xED" "a\\Datos\\");
  ASSERT_EQ(setting.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(helpers::NativeFileName(setting), shared)) << setting;
}

}  // namespace
