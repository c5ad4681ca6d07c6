#include "shell/folder_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderSettingsTest, FoldersInsideTheHomeBecomeRelativeOthersAreRefused) {
  const QString home = QStringLiteral("/home/ana/FondoFijo");
  struct Case {
    const char* folder;
    std::optional<const char*> expected;
  } cases[] = {
      {"/home/ana/FondoFijo/Datos", "Datos"},
      {"/home/ana/FondoFijo/Datos/2024/", "Datos\\2024"},
      {"/home/ana/FondoFijo", ""},
      {"/home/ana/FondoFijo/../FondoFijo/Formatos", "Formatos"},
      {"/home/ana/FondoFijoViejo/Datos", std::nullopt},
      {"/mnt/servidor/FondoFijo", std::nullopt},
      {"/home/ana/FondoFijo/../Otro", std::nullopt},
      {"Datos\\", "Datos\\"},
      {"  C:\\Fondo\\Datos\\ ", "C:\\Fondo\\Datos\\"},
      {"\\Servidor\\FondoFijo", "\\Servidor\\FondoFijo"},
      {"Datos\\..\\Formatos", "Datos\\..\\Formatos"},
      {"..\\Otro", std::nullopt},
      {"C:\\Fondo\\..\\..\\etc", std::nullopt},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::optional<QString> answer = SettingsFolder(home, QString::fromUtf8(c.folder));
    if (!c.expected) {
      EXPECT_FALSE(answer.has_value()) << c.folder;
    } else {
      ASSERT_TRUE(answer.has_value()) << c.folder;
      EXPECT_EQ(*answer, QString::fromUtf8(*c.expected)) << c.folder;
    }
  }
}

TEST(FolderSettingsTest, DependentFoldersNeverDoubleTheSeparator) {
  EXPECT_EQ(DependentFolder(QStringLiteral("Red\\FondoFijo"), QStringLiteral("Datos")), QStringLiteral("Red\\FondoFijo\\Datos"));
  EXPECT_EQ(DependentFolder(QStringLiteral("Red\\FondoFijo\\"), QStringLiteral("Datos")), QStringLiteral("Red\\FondoFijo\\Datos"));
  EXPECT_EQ(DependentFolder(QString(), QStringLiteral("FondoFijo")), QStringLiteral("\\FondoFijo"));
}

}  // namespace
