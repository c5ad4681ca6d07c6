// A PDF file written page by page: read back with poppler's pdftotext and pdfinfo, and an older
// file kept byte for byte when the system refuses the new one's bytes.
#include "platform/kit/print/pdf_file.h"

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/qt_application.h"
#include "support/refusing_env.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What poppler's `tool` prints for `file`.
QString Poppler(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString TextOf(const fs::path& file) {
  return Poppler(QStringLiteral("pdftotext"), {QString::fromStdString(file.string()), QStringLiteral("-")});
}

// A page of letter paper with one line of text.
std::shared_ptr<kit::XRecordedPage> Page(const QString& text) {
  auto page = std::make_shared<kit::XRecordedPage>();
  page->SetSheet(QSizeF(8.5 * kit::kLayoutDpi, 11 * kit::kLayoutDpi), QPointF(0, 0));
  kit::XRecordedPage::Text run;
  run.baseline = QPointF(600, 600);
  run.text = text;
  run.font = QFont(QStringLiteral("DejaVu Sans"), 12);
  run.color = Qt::black;
  page->Add(run);
  return page;
}

// Writes `pages` pages saying `text` into `target` through `env`; the reason of a failure, or "".
QString WritePdf(os::Env* env, const fs::path& target, const QString& text, int pages) {
  kit::PdfFile file(env);
  if (!file.Open(QString::fromStdString(target.string()), QStringLiteral("Vale"))) return file.reason();
  for (int page = 1; page <= pages; ++page) {
    if (!file.Add(*Page(text + QStringLiteral(" hoja ") + QString::number(page)))) return file.reason();
  }
  return file.Commit() ? QString() : file.reason();
}

TEST(PdfFileTest, ARefusedWriteKeepsTheOlderPdfWholeAndSaysWhy) {
  testing_support::QtApplication app;
  testing_support::TempFolder folder;
  const fs::path target = folder.path() / "Vale.PDF";
  ASSERT_EQ(WritePdf(os::Env::Default(), target, QStringLiteral("Vale anterior"), 1), QString());
  const std::string older = testing_support::ReadWholeFile(target.string());
  ASSERT_TRUE(TextOf(target).contains(QStringLiteral("Vale anterior hoja 1")));

  struct Case {
    int error;
    QString said;
  };
  const Case cases[] = {
      {ENOSPC, QStringLiteral("No hay espacio suficiente en el disco")},
      {EFBIG, QStringLiteral("El archivo excede el tamaño permitido")},
      {EIO, qt_error_string(EIO)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    testing_support::RefusingEnv env(c.error, 0);
    EXPECT_EQ(WritePdf(&env, target, QStringLiteral("Vale nuevo"), 3), c.said);
    EXPECT_EQ(testing_support::ReadWholeFile(target.string()), older);
    EXPECT_TRUE(TextOf(target).contains(QStringLiteral("Vale anterior hoja 1")));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
  }

  // Through the real system the new file takes the place whole.
  ASSERT_EQ(WritePdf(os::Env::Default(), target, QStringLiteral("Vale nuevo"), 3), QString());
  EXPECT_TRUE(Poppler(QStringLiteral("pdfinfo"), {QString::fromStdString(target.string())})
                  .contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
  EXPECT_TRUE(TextOf(target).contains(QStringLiteral("Vale nuevo hoja 3")));
}

}  // namespace
