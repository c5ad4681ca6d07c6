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

}  // namespace
}  // namespace admin
