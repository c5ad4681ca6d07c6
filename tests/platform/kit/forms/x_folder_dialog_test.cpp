/*
 * Tests XBrowseForFolderDlg. In the first run, BoxDriver answers the file dialog that Execute
 * opens: it records the title and start folder, chooses a folder and accepts. The second run is
 * cancelled with Esc. Execute answers true with folder() set, or false when cancelled.
 */
#include "platform/kit/forms/x_folder_dialog.h"

#include <filesystem>

#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

TEST(XBrowseForFolderDlgTest, AnswersTheChosenFolderOrNothingOnCancel) {
  testing_support::QtApplication app;
  testing_support::TempFolder temp;
  const std::filesystem::path chosen = temp.path() / "Datos";
  std::filesystem::create_directories(chosen);
  auto dialog = std::make_shared<XBrowseForFolderDlg>();
  dialog->SetTitle(QStringLiteral("Búsqueda:"));
  dialog->SetText(QStringLiteral("Directorio de Datos"));
  dialog->SetStartFolder(QString::fromStdString(temp.path().string()));

  QString title, start;
  {
    // This driver lives only inside the braces, so it is destroyed before the cancelling one is
    // made.
    testing_support::BoxDriver choose([&](QWidget* box) {
    // The box handed over is expected to be a QFileDialog.
    auto* files = qobject_cast<QFileDialog*>(box);
    ASSERT_NE(files, nullptr);
    title = files->windowTitle();
    start = files->directory().absolutePath();
    files->selectFile(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(files)->accept();  // QFileDialog::accept, reached through the public base
  });
    ASSERT_TRUE(dialog->Execute(nullptr));
  }
  EXPECT_EQ(title, QStringLiteral("Búsqueda:"));
  // The start folder is compared as an absolute path.
  EXPECT_EQ(start, QDir(QString::fromStdString(temp.path().string())).absolutePath());
  // folder() answers the chosen path cleaned as QDir::cleanPath cleans it.
  EXPECT_EQ(dialog->folder(), QDir::cleanPath(QString::fromStdString(chosen.string())));

  // Esc dismisses the box, so Execute answers false.
  testing_support::BoxDriver cancel([](QWidget* box) { testing_support::PressEsc(box); });
  EXPECT_FALSE(dialog->Execute(nullptr));
}

}  // namespace
}  // namespace kit
