/*
 * Checks how a folder path is turned into the value kept in the settings file, relative to the
 * program's home when it lies inside it. Also checks how a dependent folder is joined onto a base
 * folder.
 */
#include "shell/folder_settings.h"

#include <gtest/gtest.h>

namespace {

// Folders inside the home become relative, with backslashes and no trailing separator, and the
// home itself becomes empty. A sibling whose name merely starts like the home's stays absolute,
// with ".." resolved, doubled slashes collapsed and a slash added. Backslash and relative forms
// pass unchanged apart from trimming spaces.
TEST(FolderSettingsTest, FoldersInsideTheHomeBecomeRelativeOthersAreKept) {
  const QString home = QStringLiteral("/home/ana/FondoFijo");
  struct Case {
    const char* folder;
    std::optional<const char*> expected;
  } cases[] = {
      {"/home/ana/FondoFijo/Datos", "Datos"},
      {"/home/ana/FondoFijo/Datos/2024/", "Datos\\2024"},
      {"/home/ana/FondoFijo", ""},
      {"/home/ana/FondoFijo/../FondoFijo/Formatos", "Formatos"},
      {"/home/ana/FondoFijoViejo/Datos", "/home/ana/FondoFijoViejo/Datos/"},
      {"/mnt/servidor//FondoFijo", "/mnt/servidor/FondoFijo/"},
      {"/home/ana/FondoFijo/../Otro/", "/home/ana/Otro/"},
      {"/srv/fondo/Compañía", "/srv/fondo/Compañía/"},
      {"Datos\\", "Datos\\"},
      {"  C:\\Fondo\\Datos\\ ", "C:\\Fondo\\Datos\\"},
      {"\\Servidor\\FondoFijo", "\\Servidor\\FondoFijo"},
      {"Datos\\..\\Formatos", "Datos\\..\\Formatos"},
      {"..\\..\\compartido\\Datos\\", "..\\..\\compartido\\Datos\\"},
      {"../compartido/Datos", "../compartido/Datos"},
      {"", ""},
      // The INI is code-page 1252 text: this name would be written as another folder.
      {"/srv/fondo/\u0414\u0430\u043d\u043d\u044b\u0435", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<QString> answer = SettingsFolder(home, QString::fromUtf8(c.folder));
    // A case with no expected value must give no answer at all, not an empty folder.
    if (!c.expected) {
      EXPECT_FALSE(answer.has_value()) << c.folder;
    } else {
      ASSERT_TRUE(answer.has_value()) << c.folder;
      EXPECT_EQ(*answer, QString::fromUtf8(*c.expected)) << c.folder;
    }
  }
}

// Exactly one backslash joins the two parts, whether or not the base already ends with one. An
// empty base gives a leading backslash.
TEST(FolderSettingsTest, DependentFoldersNeverDoubleTheSeparator) {
  EXPECT_EQ(DependentFolder(QStringLiteral("Red\\FondoFijo"), QStringLiteral("Datos")), QStringLiteral("Red\\FondoFijo\\Datos"));
  EXPECT_EQ(DependentFolder(QStringLiteral("Red\\FondoFijo\\"), QStringLiteral("Datos")), QStringLiteral("Red\\FondoFijo\\Datos"));
  EXPECT_EQ(DependentFolder(QString(), QStringLiteral("FondoFijo")), QStringLiteral("\\FondoFijo"));
}

}  // namespace
