/*
 * Checks how format file names become files of the formats folder. IsPlainFormatName accepts a
 * bare file name and refuses empty, dot, parent, separator and drive forms. PrepareFormatFile
 * joins an accepted name onto the folder held in DIR_Formatos, creates a missing file with zero
 * bytes, keeps an existing file's bytes, and returns an empty string for a refused name.
 * FormatFilePath and OpenFormatFile are then run against links, a pipe and a folder so that only a
 * regular file of the folder opens for reading. Each test sets DIR_Formatos itself, ending in a
 * slash, inside a fresh Home.
 */
#include "admin/format_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "admin_test_support.h"

namespace admin {
namespace {

// Dots inside a name are accepted ("Vale Caja.v", "Fondo.v.bak"), while "a..b" is refused.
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
  // The name is streamed into the failure message so a failing row can be told from the others.
  for (const auto& c : cases) EXPECT_EQ(IsPlainFormatName(c.name), c.plain) << c.name;
}

TEST(FormatFileTest, AMissingFileIsCreatedEmptyInTheFormatsFolderAndAnExistingOneKept) {
  admin_testing::Home home;
  const std::filesystem::path formats = home.folder.path() / "Formatos";
  // The folder value ends in a slash, and the expected paths below show the name appended straight
  // after it.
  AppData().AddData("DIR_Formatos", xbase::Value::Text(formats.string() + "/"));

  // No file exists yet, so this call must return the full path and leave a file of size zero
  // behind.
  const std::string created = PrepareFormatFile("Default");
  EXPECT_EQ(std::filesystem::path(created), formats / "Default");
  ASSERT_TRUE(std::filesystem::exists(formats / "Default"));
  EXPECT_EQ(std::filesystem::file_size(formats / "Default"), 0u);

  // An existing file must come back with the same path and with its bytes, CRLF included,
  // unchanged.
  admin_testing::WriteFile((formats / "Vale.v").string(), "Imprime\r\n");
  EXPECT_EQ(std::filesystem::path(PrepareFormatFile("Vale.v")), formats / "Vale.v");
  EXPECT_EQ(admin_testing::ReadBytes((formats / "Vale.v").string()), "Imprime\r\n");

  // A name that climbs out of the folder gives an empty string, and nothing is created beside the
  // folder.
  EXPECT_EQ(PrepareFormatFile("../Fuera.v"), "");
  EXPECT_FALSE(std::filesystem::exists(home.folder.path() / "Fuera.v"));
}

// A format file is judged on what is opened: a plain file of the formats folder opens; a link
// (even one to another format of the folder), a pipe or a folder is refused at once, and nothing
// is created through a link.
TEST(FormatFileTest, OnlyPlainFilesOpenAndNothingIsCreatedThroughALink) {
  admin_testing::Home home;
  const std::filesystem::path formats = home.folder.path() / "Formatos";
  std::filesystem::create_directories(formats / "Carpeta.v");
  AppData().AddData("DIR_Formatos", xbase::Value::Text(formats.string() + "/"));
  const std::filesystem::path outside = home.folder.path() / "FondoFijoV.Ini";
  admin_testing::WriteFile(outside.string(), "[USUARIO]\r\nClave=secreta\r\n");
  admin_testing::WriteFile((formats / "Vale.v").string(), "Imprime\r\n");
  std::filesystem::create_symlink(outside, formats / "Fuera.v");
  std::filesystem::create_symlink(home.folder.path() / "Nuevo.v", formats / "Colgante.v");
  std::filesystem::create_symlink(formats / "Vale.v", formats / "Otro.v");
  std::filesystem::create_symlink(home.folder.path(), formats / "Arriba");
  // mkfifo returns 0 on success. A plain blocking open of a pipe for reading waits for a writer,
  // so this case requires the pipe to be refused without such a wait.
  ASSERT_EQ(mkfifo((formats / "Tubo.v").c_str(), 0600), 0);

  const struct {
    const char* name;
    bool reads;     // opens for reading as it stands
    bool prepared;  // PrepareFormatFile hands it to the editor
  } cases[] = {
      {"Vale.v", true, true},      {"Falta.v", false, true},     {"Otro.v", false, false},
      {"Fuera.v", false, false},   {"Colgante.v", false, false}, {"Arriba", false, false},
      {"Tubo.v", false, false},    {"Carpeta.v", false, false},  {"../FondoFijoV.Ini", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = FormatFilePath(c.name);
    std::unique_ptr<os::File> file;
    // reads is tried only when FormatFilePath gives a path, so a refused name counts as
    // unreadable. The open comes before PrepareFormatFile in each pass, so Falta.v fails to open
    // with kOpenExisting and is created only afterwards.
    EXPECT_EQ(!path.empty() && OpenFormatFile(path, os::Create::kOpenExisting, file).ok(), c.reads);
    EXPECT_EQ(PrepareFormatFile(c.name).empty(), !c.prepared);
  }
  // Of all the cases only Falta.v was created, and it is empty. The dangling link Colgante.v is
  // still a link, its target Nuevo.v was never made, and the file outside the folder kept its
  // bytes.
  EXPECT_EQ(std::filesystem::file_size(formats / "Falta.v"), 0u);
  EXPECT_FALSE(std::filesystem::exists(home.folder.path() / "Nuevo.v"));
  EXPECT_TRUE(std::filesystem::is_symlink(formats / "Colgante.v"));
  EXPECT_EQ(admin_testing::ReadBytes(outside.string()), "[USUARIO]\r\nClave=secreta\r\n");
}

}  // namespace
}  // namespace admin
