#include "admin/format_file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "admin_test_support.h"

namespace admin {
namespace {

TEST(FormatFileTest, OnlyPlainNamesPass) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"Default", true},        {"Vale Caja.v", true},  {"Fondo.v.bak", true}, {"", false},
      {".", false},             {"..", false},          {"a..b", false},       {"../Datos/Params.dbf", false},
      {"..\\Params.dbf", false}, {"Sub/Vale.v", false}, {"Sub\\Vale.v", false}, {"/etc/passwd", false},
      {"C:Vale.v", false},      {"C:\\Vale.v", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFormatName(c.name), c.plain) << c.name;
}

TEST(FormatFileTest, AMissingFileIsCreatedEmptyInTheFormatsFolderAndAnExistingOneKept) {
  admin_testing::Home home;
  const std::filesystem::path formats = home.folder.path() / "Formatos";
  AppData().AddData("DIR_Formatos", xbase::Value::Text(formats.string() + "/"));

  const std::string created = PrepareFormatFile("Default");
  EXPECT_EQ(std::filesystem::path(created), formats / "Default");
  ASSERT_TRUE(std::filesystem::exists(formats / "Default"));
  EXPECT_EQ(std::filesystem::file_size(formats / "Default"), 0u);

  admin_testing::WriteFile((formats / "Vale.v").string(), "Imprime\r\n");
  EXPECT_EQ(std::filesystem::path(PrepareFormatFile("Vale.v")), formats / "Vale.v");
  EXPECT_EQ(admin_testing::ReadBytes((formats / "Vale.v").string()), "Imprime\r\n");

  EXPECT_EQ(PrepareFormatFile("../Fuera.v"), "");
  EXPECT_FALSE(std::filesystem::exists(home.folder.path() / "Fuera.v"));
}

// The include rule: a plain name whose real path lies inside the formats folder; a link that
// leads out, or to nothing, is refused and nothing is created through it.
TEST(FormatFileTest, LinksAreFollowedAndOnlyTheFormatsFolderPasses) {
  admin_testing::Home home;
  const std::filesystem::path formats = home.folder.path() / "Formatos";
  std::filesystem::create_directories(formats);
  AppData().AddData("DIR_Formatos", xbase::Value::Text(formats.string() + "/"));
  const std::filesystem::path outside = home.folder.path() / "FondoFijoV.Ini";
  admin_testing::WriteFile(outside.string(), "[USUARIO]\r\nClave=secreta\r\n");
  admin_testing::WriteFile((formats / "Vale.v").string(), "Imprime\r\n");
  std::filesystem::create_symlink(outside, formats / "Fuera.v");
  std::filesystem::create_symlink(home.folder.path() / "Nuevo.v", formats / "Colgante.v");
  std::filesystem::create_symlink(formats / "Vale.v", formats / "Otro.v");
  std::filesystem::create_symlink(home.folder.path(), formats / "Arriba");

  const struct {
    const char* name;
    bool passes;
  } cases[] = {
      {"Vale.v", true}, {"Otro.v", true}, {"Falta.v", true}, {"Fuera.v", false}, {"Colgante.v", false},
      {"Arriba", false}, {"../FondoFijoV.Ini", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatFilePath(c.name).empty(), !c.passes);
    EXPECT_EQ(PrepareFormatFile(c.name).empty(), !c.passes);
  }
  EXPECT_FALSE(std::filesystem::exists(home.folder.path() / "Nuevo.v"));
  EXPECT_EQ(admin_testing::ReadBytes(outside.string()), "[USUARIO]\r\nClave=secreta\r\n");
}

}  // namespace
}  // namespace admin
