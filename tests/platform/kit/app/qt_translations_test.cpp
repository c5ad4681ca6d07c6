#include "platform/kit/app/qt_translations.h"

#include <filesystem>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/qt_application.h"

namespace kit {
namespace {

// The texts of a dialog's buttons and labels, mnemonics left out.
QStringList ShownTexts(const QWidget& dialog) {
  QStringList texts;
  for (const auto* button : dialog.findChildren<QPushButton*>()) {
    if (button->isVisibleTo(&dialog)) texts << button->text().remove(QLatin1Char('&'));
  }
  for (const auto* label : dialog.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&dialog)) texts << label->text().remove(QLatin1Char('&'));
  }
  return texts;
}

// Qt's own file dialog, as "Guardar PDF" opens it, speaks Spanish once the translations are in.
TEST(QtTranslationsTest, QtsFileDialogSpeaksSpanish) {
  testing_support::QtApplication application;
  ASSERT_TRUE(LoadQtTranslations());
  EXPECT_TRUE(LoadQtTranslations());  // a second call keeps the one translator
  QFileDialog dialog(nullptr, QStringLiteral("Fondo Fijo"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList texts = ShownTexts(dialog);
  for (const char* spanish : {"Guardar", "Cancelar", "Ver en:", "Nombre de fichero:"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(spanish)))
        << spanish << ": " << texts.join(QLatin1Char('|')).toStdString();
  }
  for (const char* english : {"Save", "Cancel", "Look in:", "File name:"}) {
    EXPECT_FALSE(texts.contains(QLatin1String(english))) << english;
  }
  // As the user sees it: <build>/screenshots/qt_file_dialog.png.
  dialog.resize(700, 420);
  dialog.show();
  QApplication::processEvents();
  std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
  EXPECT_TRUE(dialog.grab().save(FONDO_BINARY_DIR "/screenshots/qt_file_dialog.png"));
}

}  // namespace
}  // namespace kit
